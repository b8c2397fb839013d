# Installation: the public header, the shared library with its SONAME links, the static
# library, gifdec (when it is built) with its manual page, the licence, a pkg-config file and a
# CMake package, so that consumers find the library with
#   pkg-config --cflags --libs lib_gif_dec_arm11_elinux
# or
#   find_package(lib_gif_dec_arm11_elinux 0.3 REQUIRED)  ->  targets gifdec::gif_dec and
#                                                            gifdec::gif_dec_static
# and the C++ host layer (see the end of this file) with
#   pkg-config --cflags --libs lib_gif_dec_arm11_elinux_host  ->  target gifdec::gifhost
#
# Everything a compiler reads lives in the package's own folder, include/lib_gif_dec_arm11_elinux/
# (gif_dec.h, gifhost/*.h), which the .pc files and the CMake targets put on the include path:
# consumers write #include <gif_dec.h> and #include <gifhost/gif_host.h>. The one file at the
# top of include/ is the compatible path, gif_dec.h forwarding to the package's, for a build that
# only has the sysroot's include/ on its path.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GIFDEC_PACKAGE lib_gif_dec_arm11_elinux)
set(GIFDEC_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${GIFDEC_PACKAGE})
set(GIFDEC_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${GIFDEC_PACKAGE})

install(TARGETS gif_dec EXPORT gifdec_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${GIFDEC_INCLUDE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/gif_dec.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/${GIFDEC_PACKAGE}/gif_dec.h
  DESTINATION ${GIFDEC_INCLUDE_DIR})
if(TARGET gifdec)
  install(TARGETS gifdec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The static library beside the shared one (gifdec::gif_dec_static), the licence, and the
# manual page of gifdec. `cmake --install BUILD --strip` strips the libraries and gifdec.
install(TARGETS gif_dec_static EXPORT gifdec_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${GIFDEC_INCLUDE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The toolchain file with which consumers cross-build for an ARM11 device against its sysroot.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/arm11-device-toolchain.cmake
  DESTINATION ${CMAKE_INSTALL_DATADIR}/${GIFDEC_PACKAGE})
if(TARGET gifdec)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/gifdec.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The framebuffer player, and the C API's manual page.
install(TARGETS gifplay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/gif_dec.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

install(EXPORT gifdec_targets NAMESPACE gifdec:: FILE ${GIFDEC_PACKAGE}Targets.cmake
  DESTINATION ${GIFDEC_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/package-config.cmake.in
  ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}Config.cmake INSTALL_DESTINATION ${GIFDEC_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}Config.cmake
  ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}ConfigVersion.cmake DESTINATION ${GIFDEC_PACKAGE_DIR})

# The .pc file finds its prefix from its own place, so the tree may be installed with any
# --prefix (or moved) after configuring.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  set(GIFDEC_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(GIFDEC_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(GIFDEC_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR}/${GIFDEC_PACKAGE})
else()
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(GIFDEC_PC_PREFIX "\${pcfiledir}/${up}")
  set(GIFDEC_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(GIFDEC_PC_INCLUDEDIR "\${prefix}/${GIFDEC_INCLUDE_DIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/${GIFDEC_PACKAGE}.pc.in
  ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- The C++ host layer --------------------------------------------------------------------
# A static library over the shared one (lib_gif_dec_arm11_elinux_host.a), its headers in
# include/lib_gif_dec_arm11_elinux/gifhost/, in the same CMake package (target gifdec::gifhost)
# and with a pkg-config file of its own that requires the C library's.
install(TARGETS gif_dec_host EXPORT gifdec_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${GIFDEC_INCLUDE_DIR}/gifhost
  INCLUDES DESTINATION ${GIFDEC_INCLUDE_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/${GIFDEC_PACKAGE}_host.pc.in
  ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}_host.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}_host.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# `cmake --install BUILD --strip` strips executables and shared libraries only: the archives'
# debug sections go here (their symbol tables stay, the linker needs them).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    set(gifdec_libdir \"${CMAKE_INSTALL_LIBDIR}\")
    if(NOT IS_ABSOLUTE \"\${gifdec_libdir}\")
      set(gifdec_libdir \"\${CMAKE_INSTALL_PREFIX}/\${gifdec_libdir}\")
    endif()
    foreach(archive $<TARGET_FILE_NAME:gif_dec_static> $<TARGET_FILE_NAME:gif_dec_host>)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${gifdec_libdir}/\${archive}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"${CMAKE_STRIP} --strip-debug \${archive} failed\")
      endif()
    endforeach()
  endif()")

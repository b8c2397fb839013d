# Installation: the public header, the shared library with its SONAME links, the static
# library, gifdec (when it is built) with its manual page, the licence, a pkg-config file and a
# CMake package, so that consumers find the library with
#   pkg-config --cflags --libs lib_gif_dec_arm11_elinux
# or
#   find_package(lib_gif_dec_arm11_elinux 0.3 REQUIRED)  ->  targets gifdec::gif_dec and
#                                                            gifdec::gif_dec_static
# and the C++ host layer (see the end of this file) with
#   pkg-config --cflags --libs lib_gif_dec_arm11_elinux_host  ->  target gifdec::gifhost
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(GIFDEC_PACKAGE lib_gif_dec_arm11_elinux)
set(GIFDEC_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${GIFDEC_PACKAGE})

install(TARGETS gif_dec EXPORT gifdec_targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/gif_dec.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/lib_gif_dec_arm11_elinux/gif_dec.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lib_gif_dec_arm11_elinux)
if(TARGET gifdec)
  install(TARGETS gifdec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The static library beside the shared one (gifdec::gif_dec_static), the licence, and the
# manual page of gifdec. `cmake --install BUILD --strip` strips the libraries and gifdec.
install(TARGETS gif_dec_archive EXPORT gifdec_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET gifdec)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/gifdec.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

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
  set(GIFDEC_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(GIFDEC_PC_PREFIX "\${pcfiledir}/${up}")
  set(GIFDEC_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(GIFDEC_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/${GIFDEC_PACKAGE}.pc.in
  ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- The C++ host layer --------------------------------------------------------------------
# A static library over the shared one, its headers in include/gifhost/, in the same CMake
# package (target gifdec::gifhost) and with a pkg-config file of its own that requires the C
# library's.
if(TARGET gifhost_library)
  install(TARGETS gifhost_library EXPORT gifdec_targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gifhost
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${GIFDEC_PACKAGE}_host.pc.in
    ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}_host.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${GIFDEC_PACKAGE}_host.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

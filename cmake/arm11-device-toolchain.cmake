# Cross build of a program for an ARM11 (ARM1176JZF-S, ARMv6) device, against the device's own
# system: for consumers of the installed library (it is installed beside the CMake package, in
# share/lib_gif_dec_arm11_elinux/). Settings, as -D options or environment variables:
#
#   ARM11_SYSROOT           a copy of the device's root file system (Raspberry Pi OS, say); the
#                           compiler then takes the C library, the start files and every other
#                           library from there. Empty: the compiler's own target libraries
#                           (Debian's /usr/arm-linux-gnueabihf or /usr/arm-linux-gnueabi).
#   ARM11_FLOAT_ABI         hard (the default: armhf, VFP registers) or soft (armel).
#   ARM11_TOOLCHAIN_PREFIX  what precedes gcc, g++ and readelf in the compiler's names, with its
#                           folder if it is not on PATH (default arm-linux-gnueabihf- or
#                           arm-linux-gnueabi-).
#
#   cmake -S app -B build-app --toolchain .../arm11-device-toolchain.cmake \
#     -DARM11_SYSROOT=/srv/pi-root -DCMAKE_PREFIX_PATH=/srv/pi-root/usr/local
#
# An installed tree named by CMAKE_PREFIX_PATH (or CMAKE_FIND_ROOT_PATH) is searched as it is,
# beside the sysroot, so find_package(lib_gif_dec_arm11_elinux) finds a prefix outside it too.
#
# What runs on an ARMv6 device is decided by the runtime linked into every program: the start
# files and C library of the sysroot, and libgcc and libstdc++ of the compiler. Debian's armhf
# ones are ARMv7 code (a program built with them dies with SIGILL on an ARM1176); Debian's
# armel ones are ARMv5TE and run there. This file reads the architecture of those files and
# warns when a program would not run on ARMv6 (ARM11_PROGRAMS_RUN_ON_ARMV6 is then OFF).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

foreach(setting ARM11_SYSROOT ARM11_FLOAT_ABI ARM11_TOOLCHAIN_PREFIX)
  if(NOT DEFINED ${setting} AND DEFINED ENV{${setting}})
    set(${setting} "$ENV{${setting}}")
  endif()
endforeach()
if(NOT ARM11_FLOAT_ABI)
  set(ARM11_FLOAT_ABI hard)
endif()
if(ARM11_FLOAT_ABI STREQUAL "hard")
  set(arm11_triple arm-linux-gnueabihf)
  set(arm11_flags "-mcpu=arm1176jzf-s -mfpu=vfp -mfloat-abi=hard -marm")
elseif(ARM11_FLOAT_ABI STREQUAL "soft")
  set(arm11_triple arm-linux-gnueabi)
  set(arm11_flags "-mcpu=arm1176jzf-s -marm")
else()
  message(FATAL_ERROR "ARM11_FLOAT_ABI is hard or soft, not '${ARM11_FLOAT_ABI}'")
endif()
if(NOT ARM11_TOOLCHAIN_PREFIX)
  set(ARM11_TOOLCHAIN_PREFIX ${arm11_triple}-)
endif()
# try_compile projects read this file again: they get the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARM11_SYSROOT ARM11_FLOAT_ABI
  ARM11_TOOLCHAIN_PREFIX)

set(CMAKE_C_COMPILER ${ARM11_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${ARM11_TOOLCHAIN_PREFIX}g++)
set(CMAKE_C_FLAGS_INIT "${arm11_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arm11_flags}")

if(ARM11_SYSROOT)
  set(CMAKE_SYSROOT ${ARM11_SYSROOT})
  set(arm11_root ${ARM11_SYSROOT})
else()
  set(arm11_root /usr/${arm11_triple})
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${arm11_root} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime every program links: the C library's start file and the compiler's libgcc.
set(ARM11_PROGRAMS_RUN_ON_ARMV6 ON)
set(arm11_sysroot_flag)
if(ARM11_SYSROOT)
  set(arm11_sysroot_flag --sysroot=${ARM11_SYSROOT})
endif()
separate_arguments(arm11_flag_list UNIX_COMMAND "${arm11_flags}")
set(arm11_v7_files)
foreach(query -print-file-name=crt1.o -print-libgcc-file-name)
  execute_process(COMMAND ${CMAKE_C_COMPILER} ${arm11_flag_list} ${arm11_sysroot_flag} ${query}
    OUTPUT_VARIABLE arm11_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE arm11_failed)
  if(arm11_failed OR NOT IS_ABSOLUTE "${arm11_file}" OR NOT EXISTS "${arm11_file}")
    continue()
  endif()
  execute_process(COMMAND ${ARM11_TOOLCHAIN_PREFIX}readelf -A ${arm11_file}
    OUTPUT_VARIABLE arm11_attributes ERROR_QUIET)
  if(arm11_attributes MATCHES "Tag_CPU_arch: v7")
    list(APPEND arm11_v7_files ${arm11_file})
  endif()
endforeach()
if(arm11_v7_files)
  set(ARM11_PROGRAMS_RUN_ON_ARMV6 OFF)
  # Once per configure: CMake reads a toolchain file more than once.
  get_property(arm11_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
  get_property(arm11_warned GLOBAL PROPERTY ARM11_DEVICE_TOOLCHAIN_WARNED)
  if(NOT arm11_in_try_compile AND NOT arm11_warned)
    set_property(GLOBAL PROPERTY ARM11_DEVICE_TOOLCHAIN_WARNED ON)
    list(JOIN arm11_v7_files ", " arm11_v7_text)
    message(WARNING "arm11-device-toolchain: programs built here link ARMv7 code (${arm11_v7_text}): "
      "they stop with an illegal instruction on an ARMv6 (ARM1176) system. Give the device's "
      "root file system (-DARM11_SYSROOT) with a compiler whose own libgcc is ARMv6 "
      "(-DARM11_TOOLCHAIN_PREFIX), build on the device, or use the soft-float toolchain "
      "(-DARM11_FLOAT_ABI=soft) for a soft-float system. The library itself is ARMv6 either way.")
  endif()
endif()

# Programs and tests run under qemu user-mode emulation, on an ARM1176 where the runtime allows,
# otherwise on the first ARMv7-A core (which runs the ARMv6 code unchanged).
find_program(ARM11_QEMU qemu-arm)
if(ARM11_QEMU)
  if(ARM11_PROGRAMS_RUN_ON_ARMV6)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ARM11_QEMU} -cpu arm1176 -L ${arm11_root})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ARM11_QEMU} -cpu cortex-a8 -L ${arm11_root})
  endif()
endif()

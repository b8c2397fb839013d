# Cross build for ARM11 (ARM1176JZF-S) systems with a hard-float userland (armhf: ARMv6 code,
# VFPv2, floating-point arguments in VFP registers) with Debian's arm-linux-gnueabihf toolchain.
#
# The library and the tests are ARMv6 code. Debian's own armhf C library (which the tests link)
# is built for ARMv7-A with Thumb-2 and VFPv3-D16, so the tests run under qemu as a Cortex-A8:
# the first ARMv7-A core, the nearest of qemu's models to that baseline, and one that runs the
# ARMv6 code unchanged. With -cpu arm1176 or arm11mpcore the C library's start-up code dies on an
# ARMv7 instruction (SIGILL). An ARMv6 device runs the library with its own distribution's ARMv6
# C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(arm11hf_flags "-mcpu=arm1176jzf-s -mfpu=vfp -mfloat-abi=hard -marm")
set(CMAKE_C_FLAGS_INIT "${arm11hf_flags}")
set(CMAKE_CXX_FLAGS_INIT "${arm11hf_flags}")

# Searches stay inside the target's roots: the toolchain's own, any given with
# -DCMAKE_FIND_ROOT_PATH, and the prefixes of -DCMAKE_PREFIX_PATH (an installed tree named there
# is the target's, and is found without re-rooting it under the toolchain's).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu cortex-a8 -L /usr/arm-linux-gnueabihf)
# What the build-attribute check expects of the shipped library.
set(GIFDEC_ARM_FLOAT_ABI hard)

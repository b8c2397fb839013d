# Cross build for ARM11 (ARM1176JZF-S, 32-bit, little-endian) embedded Linux with Debian's
# arm-linux-gnueabi toolchain; executables run under qemu user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-mcpu=arm1176jzf-s -marm")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm1176jzf-s -marm")

# Searches stay inside the target's roots: the toolchain's own, any given with
# -DCMAKE_FIND_ROOT_PATH, and the prefixes of -DCMAKE_PREFIX_PATH (an installed tree named there
# is the target's, and is found without re-rooting it under the toolchain's).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi)
# What the build-attribute check expects of the shipped library.
set(GIFDEC_ARM_FLOAT_ABI soft)

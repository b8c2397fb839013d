# Cross build for s390x (IBM Z, 64-bit, big-endian) Linux with Debian's s390x-linux-gnu
# toolchain; executables run under qemu user-mode emulation. Not a target of the library: the
# build proves that the portable forms are right on a big-endian machine with 64-bit words.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Libraries, headers and packages come from the target's root: Debian's s390x tree, any root
# given with -DCMAKE_FIND_ROOT_PATH, and the prefixes of -DCMAKE_PREFIX_PATH (an installed tree
# named there is the target's, and is found without re-rooting it under the toolchain's).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)

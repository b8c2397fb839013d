# The hard-float ARM11 library must be ARMv6 code throughout, and Debian's armhf toolchain
# builds its own runtime pieces for ARMv7 in Thumb-2: the start files (crti.o, crtbeginS.o, ...)
# and the integer division helpers of libgcc (__aeabi_uidiv and friends, which the library
# needs because ARM11 has no divide instruction). Linked in, they would stop the library on an
# ARM1176 with an illegal instruction, though qemu's ARMv7 CPU runs them.
# - The start files are left out: the library has no constructors or destructors.
# - The helpers come from the soft-float toolchain's libgcc: ARMv5TE code in ARM state. They take
#   and return integers only, so the float ABI does not touch them; the linker's attribute
#   merge, which cannot know that, is told not to refuse the mix.
# tests/shared_library/check_arm_attributes.sh checks the result (readelf -A: v6KZ, Thumb-1).
execute_process(COMMAND arm-linux-gnueabi-gcc -print-libgcc-file-name
  OUTPUT_VARIABLE GIFDEC_ARMV6_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${GIFDEC_ARMV6_LIBGCC}")
  message(FATAL_ERROR "the armhf build takes its ARMv6 division helpers from arm-linux-gnueabi-gcc's "
    "libgcc: install g++-arm-linux-gnueabi (make deps)")
endif()
target_link_options(gif_dec PRIVATE -nostartfiles -Wl,--no-warn-mismatch)
target_link_libraries(gif_dec PRIVATE ${GIFDEC_ARMV6_LIBGCC})

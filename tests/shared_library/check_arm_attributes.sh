#!/bin/sh
# Checks the ARM build attributes of the shipped library: ARMv6 code (what an ARM1176 runs; a
# v7 tag would mean code from an ARMv7 toolchain part, such as a runtime helper, slipped in) for
# the expected float ABI: "hard" passes floating-point arguments in VFP registers (armhf),
# "soft" in core registers (armel). Prints the attributes it read.
# usage: check_arm_attributes.sh READELF LIBRARY hard|soft
set -eu
readelf=$1 lib=$2 abi=$3
attrs=$("$readelf" -A "$lib")
echo "$attrs" | grep -E 'Tag_CPU_name|Tag_CPU_arch|Tag_ARM_ISA_use|Tag_THUMB_ISA_use|Tag_FP_arch|Tag_ABI_VFP_args|Tag_ABI_HardFP_use' || true
fail() { echo "FAIL: $*"; exit 1; }
arch=$(echo "$attrs" | sed -n 's/^ *Tag_CPU_arch: *//p')
case $arch in
  v6KZ | v6 | v6K | v6T2) ;;
  *) fail "Tag_CPU_arch is '$arch', not ARMv6" ;;
esac
echo "$attrs" | grep -q 'Tag_THUMB_ISA_use: Thumb-2' && fail "Thumb-2 code (ARMv7): an ARM1176 has Thumb-1 only"
if echo "$attrs" | grep -q 'Tag_ABI_VFP_args: VFP registers'; then vfp_args=yes; else vfp_args=no; fi
case $abi in
  hard)
    [ $vfp_args = yes ] || fail "floating-point arguments are not passed in VFP registers"
    echo "$attrs" | grep -q 'Tag_FP_arch: VFPv2' || fail "Tag_FP_arch is not VFPv2" ;;
  soft)
    [ $vfp_args = no ] || fail "a soft-float library that passes arguments in VFP registers" ;;
  *) fail "unknown float ABI '$abi'" ;;
esac
echo "PASS: ARMv6 ($arch), $abi-float ABI"

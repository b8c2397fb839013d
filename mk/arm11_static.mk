# make test-arm11-static (part of make test): the arm11-static preset's programs, statically
# linked ARMv6 code, checked object by object and run under qemu-arm -cpu arm1176 with no system
# root against the native build's programs, and a program of one's own linked the ways
# docs/device.md gives (tests/static/check_static_programs.sh). Only what the check runs is
# built: the preset's two programs and, natively, gifplay, decode_file, make_sample and the
# archive (for the README's C block).
.PHONY: test-arm11-static
test-arm11-static:
	@$(MAKE) deps DEPS_FOR=device
	cmake --preset arm11-static >/dev/null
	cmake --build --preset arm11-static -j$(JOBS)
	cmake --preset native >/dev/null
	cmake --build --preset native -j$(JOBS) --target gifplay decode_file make_sample gif_dec_static
	JOBS=$(JOBS) sh tests/static/check_static_programs.sh . build/native/bin

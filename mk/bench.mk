# make bench: this library against giflib and stb_image on the bench files (the generated
# samples and the largest corpus files): the timing table, then instructions per pixel under
# callgrind with the hottest library functions. make bench-quick: fewer and shorter samples,
# callgrind for giflib, stb and the library's RGB888 only. BENCH_ARGS go to gif_bench (for
# example BENCH_ARGS="--rounds 30" or a list of files).
#
# GIFDEC_CORPUS (environment or make variable) names the corpus whose files are measured, as for
# the tests.
#
# make bench-arm: the same files decoded by the ARM11 build (arm1176jzf-s, armel) of the library
# in RGB888, RGB565 and a fit to half size (the configurations kLibConfigs marks for it), by
# giflib (Debian's armel package, unpacked into build/arm-sysroot) and by stb_image, each under
# qemu-arm with the project's TCG plugin counting the instructions of one decode and feeding its
# data accesses through a model of the ARM1176's L1 data cache: instructions, stores and misses
# per frame pixel (write-allocate off, as the ARM1176, and on), shares of giflib's, geometric
# means, two cycle estimates, the library's hottest functions and where its misses go; it
# takes about half a minute, so it has no short form. ARM_BENCH_ARGS go to gif_bench_arm --list
# (e.g. --corpus-files 2, or a list of files).
# make bench-arm-selftest (part of make test): the plugin counts a loop of known length exactly.
# make bench-arm-cache-selftest (part of make test): the cache model counts the accesses and
# misses of known patterns exactly.
BENCH_DIR := build/bench
# Builds and the callgrind runs use JOBS (the Makefile's: every core unless given).
BENCH_JOBS ?= $(JOBS)
BENCH_ARGS ?=
BENCH_BIN := $(BENCH_DIR)/bench/gif_bench

BENCH_SAMPLES := $(BENCH_DIR)/bench-samples

.PHONY: bench bench-quick bench-build bench-configure bench-samples

bench-configure:
	@sh scripts/deps.sh bench
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DGIFDEC_HOST_TOOLS=ON $(if $(GIFDEC_CORPUS),-DGIFDEC_CORPUS=$(GIFDEC_CORPUS)) >/dev/null

# The generated samples, written by the host build (the same bytes on any machine).
bench-samples: bench-configure
	@cmake --build $(BENCH_DIR) -j$(BENCH_JOBS) --target gif_bench_samples \
	  >$(BENCH_DIR)/build-samples.log 2>&1 || { cat $(BENCH_DIR)/build-samples.log; exit 1; }
	@mkdir -p $(BENCH_SAMPLES)
	$(BENCH_DIR)/bench/gif_bench_samples $(BENCH_SAMPLES)

# Optimised as shipped (-O2), with debug information for callgrind_annotate.
bench-build: bench-samples
	@cmake --build $(BENCH_DIR) -j$(BENCH_JOBS) --target gif_bench \
	  >$(BENCH_DIR)/build.log 2>&1 || { cat $(BENCH_DIR)/build.log; exit 1; }

bench: bench-build
	$(BENCH_BIN) $(BENCH_ARGS)
	JOBS=$(BENCH_JOBS) sh bench/callgrind_table.sh $(BENCH_BIN) $(BENCH_DIR)/callgrind $(BENCH_ARGS)

bench-quick: bench-build
	$(BENCH_BIN) --quick $(BENCH_ARGS)
	JOBS=$(BENCH_JOBS) DECODERS="giflib stb lib" sh bench/callgrind_table.sh $(BENCH_BIN) \
	  $(BENCH_DIR)/callgrind-quick $(BENCH_ARGS)

# ---- ARM11 under qemu-arm: instruction counts ----------------------------------------------
ARM_BENCH_DIR := build/bench-arm
ARM_SYSROOT := build/arm-sysroot
ARM_BENCH_ARGS ?=
ARM_BENCH_BIN := $(ARM_BENCH_DIR)/bench/arm/gif_bench_arm
ARM_PLUGIN := $(ARM_BENCH_DIR)/insn_count_plugin.so
ARM_CORPUS := $(abspath $(or $(GIFDEC_CORPUS),../shared/corpus)/valid)

.PHONY: bench-arm bench-arm-build bench-arm-selftest bench-arm-cache-selftest

# The plugin is loaded by the host's qemu, so it is built by the host's compiler.
$(ARM_PLUGIN): bench/arm/insn_count_plugin.c
	@mkdir -p $(@D)
	gcc -shared -fPIC -O2 -std=c11 -Wall -Wextra -Werror -o $@ $<

# The library as the ARM11 build ships it (-O2, -mcpu=arm1176jzf-s -marm), linked statically
# with giflib, stb_image and the C library into one program.
bench-arm-build: bench-samples $(ARM_PLUGIN)
	@sh bench/arm/arm_sysroot.sh $(ARM_SYSROOT)
	@cmake -S . -B $(ARM_BENCH_DIR) --toolchain $(abspath cmake/arm11-toolchain.cmake) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DGIFDEC_HOST_TOOLS=OFF \
	  -DGIF_BENCH_ARM_SYSROOT=$(abspath $(ARM_SYSROOT)) >/dev/null
	@cmake --build $(ARM_BENCH_DIR) -j$(BENCH_JOBS) --target gif_bench_arm \
	  >$(ARM_BENCH_DIR)/build.log 2>&1 || { cat $(ARM_BENCH_DIR)/build.log; exit 1; }

bench-arm: bench-arm-build bench-arm-selftest bench-arm-cache-selftest
	JOBS=$(BENCH_JOBS) sh bench/arm/arm_bench_table.sh $(ARM_PLUGIN) $(ARM_BENCH_BIN) \
	  $(ARM_BENCH_DIR)/counts --samples $(abspath $(BENCH_SAMPLES)) --corpus $(ARM_CORPUS) \
	  $(ARM_BENCH_ARGS)

# N and 2N turns of a three-instruction loop: the windows must differ by 3N, and be credited to
# the function holding the loop.
ARM_SELFTEST := $(ARM_BENCH_DIR)/plugin_selftest
ARM_SELFTEST_TURNS := 100000
$(ARM_SELFTEST): bench/arm/plugin_selftest.c
	@mkdir -p $(@D)
	arm-linux-gnueabi-gcc -mcpu=arm1176jzf-s -marm -O2 -std=c99 -Wall -Wextra -Werror -o $@ $<

bench-arm-selftest: $(ARM_PLUGIN) $(ARM_SELFTEST)
	@rm -f $(ARM_SELFTEST).counts
	@qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi \
	  -plugin $(ARM_PLUGIN),out=$(ARM_SELFTEST).counts,syms=1 $(ARM_SELFTEST) $(ARM_SELFTEST_TURNS) >/dev/null
	@awk -v n=$(ARM_SELFTEST_TURNS) ' \
	  $$1 == "window" { w[$$2] = $$4 } $$1 == "sym" { s[++k] = $$3 } \
	  END { d = w[2] - w[1]; ok = d == 3 * n && s[1] == "count_turns" && s[2] == "count_turns"; \
	        printf "bench-arm-selftest: windows of %d and %d turns differ by %d instructions (want %d), " \
	               "hottest %s: %s\n", n, 2 * n, d, 3 * n, s[1], ok ? "ok" : "FAILED"; exit !ok }' \
	  $(ARM_SELFTEST).counts

# Patterns with known misses (the program prints what it expects): every expected count must be
# the plugin's, exactly.
ARM_CACHE_SELFTEST := $(ARM_BENCH_DIR)/cache_selftest
$(ARM_CACHE_SELFTEST): bench/arm/cache_selftest.c
	@mkdir -p $(@D)
	arm-linux-gnueabi-gcc -mcpu=arm1176jzf-s -marm -O2 -std=c99 -Wall -Wextra -Werror -o $@ $<

bench-arm-cache-selftest: $(ARM_PLUGIN) $(ARM_CACHE_SELFTEST)
	@rm -f $(ARM_CACHE_SELFTEST).counts
	@qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi \
	  -plugin $(ARM_PLUGIN),out=$(ARM_CACHE_SELFTEST).counts,syms=1,msyms=1 $(ARM_CACHE_SELFTEST) \
	  >$(ARM_CACHE_SELFTEST).expect
	@awk ' \
	  FNR == NR { if ($$1 == "window") w = $$2; \
	    else if ($$1 == "access") { v[w, "loads"] = $$3; v[w, "stores"] = $$5; v[w, "store_bytes"] = $$7 } \
	    else if ($$1 == "cache") { p = substr($$2, 3); v[w, "lm" p] = $$4; v[w, "sm" p] = $$6; v[w, "sl" p] = $$8 } \
	    else if ($$1 == "imsym") v[w, "imsym " $$3] = $$2; \
	    else if ($$1 == "region") { k = "region " $$2 " " $$3; v[w, k " loads"] = $$4; v[w, k " stores"] = $$5; \
	      v[w, k " lm0"] = $$6; v[w, k " sm0"] = $$7; v[w, k " lm1"] = $$8; v[w, k " sm1"] = $$9 } \
	    next } \
	  $$1 == "expect" { want = $$NF; label = $$2; key = $$3; for (i = 4; i < NF; ++i) key = key " " $$i; \
	    got = v[label, key] + 0; ++n; \
	    if (got != want) { ++bad; printf "bench-arm-cache-selftest: window %s %s: %s, want %s\n", label, key, got, want } } \
	  END { printf "bench-arm-cache-selftest: %d counts of 11 access patterns %s\n", n, \
	          bad || !n ? "FAILED" : "as expected (16 KiB, 4 ways, 32-byte lines, LRU; write-allocate off and on; the instruction cache LRU)"; \
	        exit bad || !n }' $(ARM_CACHE_SELFTEST).counts $(ARM_CACHE_SELFTEST).expect

EXTRA_TEST_TARGETS += bench-arm-selftest bench-arm-cache-selftest

# make bench: this library against giflib and stb_image on the bench files (the generated
# samples and the largest corpus files): the timing table, then instructions per pixel under
# callgrind with the hottest library functions. make bench-quick: fewer and shorter samples,
# callgrind for giflib, stb and the library's RGB888 only. BENCH_ARGS go to gif_bench (for
# example BENCH_ARGS="--rounds 30" or a list of files).
BENCH_DIR := build/bench
BENCH_JOBS := $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
BENCH_ARGS ?=
BENCH_BIN := $(BENCH_DIR)/bench/gif_bench

.PHONY: bench bench-quick bench-build

# Optimised as shipped (-O2), with debug information for callgrind_annotate.
bench-build:
	@sh scripts/deps.sh
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGIFDEC_TESTS=OFF \
	  -DGIFDEC_HOST_TOOLS=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j$(BENCH_JOBS) --target gif_bench gif_bench_samples \
	  >$(BENCH_DIR)/build.log 2>&1 || { cat $(BENCH_DIR)/build.log; exit 1; }
	@mkdir -p $(BENCH_DIR)/bench-samples
	$(BENCH_DIR)/bench/gif_bench_samples $(BENCH_DIR)/bench-samples

bench: bench-build
	$(BENCH_BIN) $(BENCH_ARGS)
	JOBS=$(BENCH_JOBS) sh bench/callgrind_table.sh $(BENCH_BIN) $(BENCH_DIR)/callgrind $(BENCH_ARGS)

bench-quick: bench-build
	$(BENCH_BIN) --quick $(BENCH_ARGS)
	JOBS=$(BENCH_JOBS) DECODERS="giflib stb lib" sh bench/callgrind_table.sh $(BENCH_BIN) \
	  $(BENCH_DIR)/callgrind-quick $(BENCH_ARGS)

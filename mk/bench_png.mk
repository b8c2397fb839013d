# make bench-png: gifdec's PNG output timed on the horses file (bench/png_output.sh), beside
# the same decode writing raw bytes; `make bench` runs it too. PNG_BASELINE=path/to/gifdec
# times an older build of the tool on the same file for comparison.
PNG_BASELINE ?=

.PHONY: bench-png
bench-png: bench-build
	@cmake --build $(BENCH_DIR) -j$(BENCH_JOBS) --target gifdec >>$(BENCH_DIR)/build.log 2>&1 \
	  || { cat $(BENCH_DIR)/build.log; exit 1; }
	BASELINE=$(PNG_BASELINE) sh bench/png_output.sh $(BENCH_DIR)/bin/gifdec

bench: bench-png

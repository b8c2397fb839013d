# make bench-shapes: instructions per input byte, under callgrind, for stream shapes whose cost
# could outgrow their input (many empty or tiny frames, tall frames holding one pixel, reduced
# frames barely decoded, runs of clear codes, long strings with nowhere to go), beside a normal
# file's figure. SHAPES picks some of them (the normal file is always measured).
SHAPES_DIR := build/bench
SHAPES ?=

.PHONY: bench-shapes

bench-shapes:
	@sh scripts/deps.sh bench
	@cmake -S . -B $(SHAPES_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
	  -DGIFDEC_HOST_TOOLS=ON >/dev/null
	@mkdir -p $(SHAPES_DIR)
	@cmake --build $(SHAPES_DIR) -j$(BENCH_JOBS) --target gif_input_shapes \
	  >$(SHAPES_DIR)/shapes-build.log 2>&1 || { cat $(SHAPES_DIR)/shapes-build.log; exit 1; }
	JOBS=$(BENCH_JOBS) sh bench/input_shapes.sh $(SHAPES_DIR)/bench/gif_input_shapes $(SHAPES_DIR)/shapes $(SHAPES)

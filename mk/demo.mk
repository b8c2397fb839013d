# make demo: installs what is missing for it alone (scripts/deps.sh demo: compilers, CMake,
# libpng), builds only the tool and the sample generator in a build of its own without the tests
# (build/demo), makes the project's sample animation and runs gifdec info, decode and sheet on
# it; everything lands in out/.
DEMO_OUT ?= out
DEMO_DIR ?= build/demo
DEMO_CONFIGURE ?= cmake -S . -B $(DEMO_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
DEMO_BUILD ?= cmake --build $(DEMO_DIR) -j$(JOBS) --target gifdec make_sample
DEMO_BIN ?= $(DEMO_DIR)/bin

# This file is included before the Makefile's own targets: keep whatever default goal is set.
demo_saved_goal := $(.DEFAULT_GOAL)
.PHONY: demo
demo:
	@sh scripts/deps.sh demo
	$(DEMO_CONFIGURE) >/dev/null
	$(DEMO_BUILD)
	@mkdir -p $(DEMO_OUT)
	@rm -rf $(DEMO_OUT)/frames $(DEMO_OUT)/frames-browser $(DEMO_OUT)/frames-alpha
	$(DEMO_BIN)/make_sample $(DEMO_OUT)/sample.gif
	$(DEMO_BIN)/gifdec info $(DEMO_OUT)/sample.gif | tee $(DEMO_OUT)/sample-info.txt
	$(DEMO_BIN)/gifdec info --json $(DEMO_OUT)/sample.gif > $(DEMO_OUT)/sample-info.json
	$(DEMO_BIN)/gifdec decode $(DEMO_OUT)/sample.gif -o $(DEMO_OUT)/frames
	$(DEMO_BIN)/gifdec decode $(DEMO_OUT)/sample.gif -o $(DEMO_OUT)/frames-browser --browser
	$(DEMO_BIN)/gifdec decode $(DEMO_OUT)/sample.gif -o $(DEMO_OUT)/frames-alpha --browser --alpha
	$(DEMO_BIN)/gifdec sheet $(DEMO_OUT)/sample.gif -o $(DEMO_OUT)/sheet.png
	$(DEMO_BIN)/gifdec sheet $(DEMO_OUT)/sample.gif -o $(DEMO_OUT)/sheet-browser.png --browser
	@echo
	@echo "demo: the files are in $(abspath $(DEMO_OUT)):"
	@echo "  sample.gif                the sample animation (6 frames, made by make_sample)"
	@echo "  sample-info.txt/.json     gifdec info, as text and as JSON"
	@echo "  frames/frame-NNN.png      gifdec decode: the picture after each frame"
	@echo "  frames-browser/           the same with --browser (disposal \"previous\" restored)"
	@echo "  frames-alpha/             with --browser --alpha: what a web browser shows"
	@echo "  sheet.png                 gifdec sheet: all frames side by side"
	@echo "  sheet-browser.png         the same with --browser"
	@echo "  try: $(DEMO_BIN)/gifdec --help"
.DEFAULT_GOAL := $(demo_saved_goal)

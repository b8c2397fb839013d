# Front door of the project. `make deps` installs what is missing (DEPS_FOR picks a purpose),
# `make` builds the host library and tools, `make test` installs what is missing for the tests
# and runs everything CI runs, then prints one line per build of the tests it ran and skipped
# (scripts/test_summary.py).
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= -j$(JOBS)
EXTRA_TEST_TARGETS :=
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := all
include mk/*.mk

.PHONY: all deps build install test test-native test-asan test-portable test-arm11 test-arm11-small test-arm11hf test-s390x clean
all: build

# DEPS_FOR: what to install for (scripts/deps.sh: demo, build, format, test, bench, all).
DEPS_FOR ?= all
deps:
	@sh scripts/deps.sh $(DEPS_FOR)

build:
	cmake --preset native >/dev/null
	cmake --build --preset native -j$(JOBS)

# Each ctest run leaves a JUnit file that the summary reads (build/test-summary/<build>.xml);
# the summary line of the build is printed even when a test fails.
TEST_SUMMARY_DIR := build/test-summary
SUMMARY := python3 scripts/test_summary.py
define build_and_test
	cmake --preset $(1) -DBUILD_TESTING=ON >/dev/null
	cmake --build --preset $(1) -j$(JOBS)
	@mkdir -p $(TEST_SUMMARY_DIR)
	@rm -f $(TEST_SUMMARY_DIR)/$(1).xml
	@ctest --preset $(1) $(CTEST_FLAGS) --output-junit $(abspath $(TEST_SUMMARY_DIR))/$(1).xml; \
	  status=$$?; $(SUMMARY) line $(1) build/$(1) $(TEST_SUMMARY_DIR)/$(1).xml; exit $$status
endef

test-native:
	$(call build_and_test,native)

test-asan:
	$(call build_and_test,asan)

# The portable forms of the decoding loops (src/target_forms.h) on this machine.
test-portable:
	$(call build_and_test,portable)

test-arm11:
	$(call build_and_test,arm11)

# The size-first configuration (GIFDEC_SMALL: portable forms, no per-format or per-width
# copies, -Os) on its target.
test-arm11-small:
	$(call build_and_test,arm11-small)

test-arm11hf:
	$(call build_and_test,arm11hf)

# Big-endian with 64-bit words: the portable forms, under qemu-s390x.
test-s390x:
	$(call build_and_test,s390x)

# The builds run one after the other, each using every core. The summary at the end gives one
# line per build that ran (every build whose ctest run goes through build_and_test, and the
# ThreadSanitizer one) and says loudly when the corpus was absent.
test: format-check
	@sh scripts/deps.sh test
	@rm -rf $(TEST_SUMMARY_DIR)
	$(MAKE) test-native
	$(MAKE) test-asan
	$(MAKE) test-portable
	$(MAKE) test-arm11
	$(MAKE) test-arm11-small
	$(MAKE) test-arm11hf
	$(MAKE) test-arm11-static
	$(MAKE) test-s390x
	@for t in $(EXTRA_TEST_TARGETS); do $(MAKE) $$t || exit 1; done
	@echo "make test: all builds passed"
	@$(SUMMARY) report $(TEST_SUMMARY_DIR)

clean:
	rm -rf build out

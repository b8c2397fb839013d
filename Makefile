# Front door of the project. `make deps` installs what is missing, `make` builds the host
# library and tools, `make test` installs what is missing and runs everything CI runs.
JOBS ?= $(shell nproc)
CTEST_FLAGS ?= -j$(JOBS)
EXTRA_TEST_TARGETS :=
MAKEFLAGS += --no-print-directory
.DEFAULT_GOAL := all
-include mk/*.mk

.PHONY: all deps build test test-native test-asan test-portable test-arm11 test-arm11hf test-s390x clean
all: build

deps:
	@sh scripts/deps.sh

build:
	cmake --preset native >/dev/null
	cmake --build --preset native -j$(JOBS)

define build_and_test
	cmake --preset $(1) >/dev/null
	cmake --build --preset $(1) -j$(JOBS)
	ctest --preset $(1) $(CTEST_FLAGS)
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

test-arm11hf:
	$(call build_and_test,arm11hf)

# Big-endian with 64-bit words: the portable forms, under qemu-s390x.
test-s390x:
	$(call build_and_test,s390x)

# The builds run one after the other, each using every core.
test: deps
	$(MAKE) test-native
	$(MAKE) test-asan
	$(MAKE) test-portable
	$(MAKE) test-arm11
	$(MAKE) test-arm11hf
	$(MAKE) test-s390x
	@for t in $(EXTRA_TEST_TARGETS); do $(MAKE) $$t || exit 1; done
	@echo "make test: all builds passed"

clean:
	rm -rf build out

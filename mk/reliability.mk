# Reliability checks: the fuzzers (clang + libFuzzer, a build of their own under build/fuzz) and
# the thread test under ThreadSanitizer (build/tsan).
#
#   make fuzz                 both fuzzers at once, FUZZ_SECONDS each (FUZZ_WORKERS processes each)
#   make fuzz-smoke           the same for FUZZ_SMOKE_SECONDS: part of `make test`
#   make test-tsan            the thread test built with -fsanitize=thread: part of `make test`
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 45
FUZZ_WORKERS ?= 1

.PHONY: fuzz fuzz-smoke test-tsan

fuzz:
	JOBS=$(JOBS) sh fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_WORKERS)

fuzz-smoke:
	JOBS=$(JOBS) sh fuzz/run.sh $(FUZZ_SMOKE_SECONDS) 1

TSAN_FLAGS := -fsanitize=thread
test-tsan:
	cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DGIFDEC_HOST_TOOLS=OFF \
	  -DCMAKE_CXX_FLAGS=$(TSAN_FLAGS) -DCMAKE_C_FLAGS=$(TSAN_FLAGS) \
	  -DCMAKE_EXE_LINKER_FLAGS=$(TSAN_FLAGS) -DCMAKE_SHARED_LINKER_FLAGS=$(TSAN_FLAGS) >/dev/null
	cmake --build build/tsan -j$(JOBS) --target test_threads
	@mkdir -p $(TEST_SUMMARY_DIR)
	@cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L threads --output-on-failure \
	  --output-junit $(abspath $(TEST_SUMMARY_DIR))/tsan.xml; \
	  status=$$?; cd ../.. && $(SUMMARY) line tsan build/tsan $(TEST_SUMMARY_DIR)/tsan.xml; exit $$status

EXTRA_TEST_TARGETS += fuzz-smoke test-tsan

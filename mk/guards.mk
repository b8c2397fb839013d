# Guards of size and speed on ARM11, both part of `make test`, each against a record in the tree
# that one command refreshes (after a change whose cost `make bench-arm` shows pays):
#
#   size.text_budget (a test of the arm11, arm11-small and arm11hf builds): the shipped library's .text
#     against tests/size/text_budget.tsv, 2% margin (scripts/size_budget.py).
#   make size-budget-record   builds every configuration in SIZE_BUDGET_PRESETS and records
#     its .text.
#   make bench-arm-check: the instructions of one decode of every bench file in every library
#     configuration of the ARM bench (qemu-arm with the counting plugin: exact, the same on
#     every run) against tests/speed/arm11_insns.tsv; a file more than 3% slower in any
#     configuration fails, with the table (bench/arm/insn_guard.py). Takes well under a minute.
#   make bench-arm-record     measures the same runs and writes the record.
SIZE_BUDGET_PRESETS := arm11 arm11-small arm11hf
INSN_RECORD := tests/speed/arm11_insns.tsv
INSN_TOLERANCE := 3
INSN_GUARD = python3 bench/arm/insn_guard.py --plugin $(ARM_PLUGIN) --bench $(ARM_BENCH_BIN) \
  --samples $(abspath $(BENCH_SAMPLES)) --corpus $(ARM_CORPUS) --record $(INSN_RECORD) \
  --jobs $(BENCH_JOBS) --out $(ARM_BENCH_DIR)/guard

.PHONY: size-budget-record bench-arm-check bench-arm-record

size-budget-record:
	@for p in $(SIZE_BUDGET_PRESETS); do \
	  cmake --preset $$p -DBUILD_TESTING=ON >/dev/null && \
	  cmake --build --preset $$p -j$(JOBS) --target size_budget_record || exit 1; \
	done

bench-arm-check: bench-arm-build
	$(INSN_GUARD) --tolerance $(INSN_TOLERANCE)

bench-arm-record: bench-arm-build
	$(INSN_GUARD) --update

EXTRA_TEST_TARGETS += bench-arm-check

# make format: the project's sources through its one formatting configuration (.clang-format,
# clang-format 14). make format-check lists the files that differ from it, changing nothing.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES = $(shell git ls-files '*.c' '*.cpp' '*.h')

.PHONY: format format-check
format:
	@sh scripts/deps.sh format >/dev/null
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check:
	@sh scripts/deps.sh format >/dev/null
	@bad=0; for f in $(FORMAT_FILES); do \
	  $(CLANG_FORMAT) --dry-run --Werror $$f >/dev/null 2>&1 || { echo "not formatted: $$f"; bad=1; }; \
	done; exit $$bad

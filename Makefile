# Shorthands for ./run.sh, which does the work (and installs what it needs).
#   make demo | test | build    as ./run.sh demo | test | build
#   make fuzz                   every fuzzer for FUZZ_SECONDS (default 60)
#   make bench                  every benchmark: one table, also in build/bench/results.md
#   make dist                   the release packages in build/dist/
FUZZ_SECONDS ?= 60
export FUZZ_SECONDS

JOBS := demo test build fuzz bench dist
.PHONY: $(JOBS)
$(JOBS):
	./run.sh $@

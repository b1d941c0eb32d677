# One command each on a fresh Debian machine: dependencies, configure, build, then the action.
# `make test` runs the whole suite on the default build, then again under the address and
# undefined-behaviour sanitizers, and the unit tests under the thread sanitizer.
# `make test PRESET=<name>` runs one preset only. `make fuzz` runs every fuzz target for
# FUZZ_SECONDS (FUZZ_TARGETS names some of them) in a clang build of its own.
PRESET ?= default
BUILD  := build/$(PRESET)
CHECKED_PRESETS := sanitize tsan
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?=

.PHONY: run test bench fuzz build deps clean

deps:
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

run: build
	$(BUILD)/src/tarnivo

test: build
	@ctest --preset $(PRESET) -j4
ifeq ($(origin PRESET),file)
	@set -e; for preset in $(CHECKED_PRESETS); do \
	  cmake --preset $$preset >/dev/null; \
	  cmake --build --preset $$preset; \
	  ctest --preset $$preset -j4; \
	done
endif

bench: build
	@cmake --build --preset $(PRESET) --target benchmarks
	@bench/run-all $(BUILD)

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@tests/fuzz/run-campaign build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build

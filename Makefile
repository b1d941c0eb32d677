# One command each on a fresh Debian machine: dependencies, configure, build, then the action.
# `make test` runs the whole suite on the default build, then again under the address and
# undefined-behaviour sanitizers, and the unit tests under the thread sanitizer.
# `make test PRESET=<name>` runs one preset only.
PRESET ?= default
BUILD  := build/$(PRESET)
CHECKED_PRESETS := sanitize tsan

.PHONY: run test bench build deps clean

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

clean:
	rm -rf build

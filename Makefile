# One command each on a fresh Debian machine: dependencies, configure, build, then the action.
PRESET ?= default
BUILD  := build/$(PRESET)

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

bench: build
	@cmake --build --preset $(PRESET) --target benchmarks
	@bench/run-all $(BUILD)

clean:
	rm -rf build

# Wraps CMake; the build itself lives in CMakeLists.txt.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test bench clean

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tagloom

test: build
	cd $(BUILD) && ctest --output-on-failure

bench: build
	bash bench/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)

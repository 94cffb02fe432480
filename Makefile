# Wraps CMake; the build itself lives in CMakeLists.txt.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PREFIX ?= /usr/local

.PHONY: all deps build run test bench install uninstall package clean

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tagloom

# Every test class is a test of its own; they run side by side, one a core.
test: build
	cd $(BUILD) && ctest -j$$(nproc 2>/dev/null || echo 2) --output-on-failure

bench: build
	bash bench/run-benchmarks $(BUILD)

# DESTDIR, when set, is honoured by cmake --install.
# Its own copy of the manifest: packaging rewrites CMake's.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	cp $(BUILD)/install_manifest.txt $(BUILD)/tagloom-installed.txt

uninstall:
	@test -f $(BUILD)/tagloom-installed.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/tagloom-installed.txt | xargs -d '\n' rm -f --
	rm -f $(BUILD)/tagloom-installed.txt

package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)

# The two commands a newcomer needs: `make demo` and `make test`.
# Each installs what is missing (scripts/setup.sh) and builds what it needs.
MAKEFLAGS += --no-print-directory
BUILD   ?= build
JOBS    ?= $(shell nproc)
NATIVE  := $(BUILD)/native
WIN64   := $(BUILD)/win64
WIN32   := $(BUILD)/win32
RELEASE := $(BUILD)/win64-release
FUZZDIR := $(BUILD)/fuzz

.PHONY: all setup native win64 win32 test demo bench fuzz dist clean

all: win64 win32

setup:
	@./scripts/setup.sh

$(WIN64)/CMakeCache.txt: | setup
	cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
$(WIN32)/CMakeCache.txt: | setup
	cmake -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
$(NATIVE)/CMakeCache.txt: | setup
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug \
	  -DWIN64_BUILD_DIR=$(abspath $(WIN64)) -DWIN32_BUILD_DIR=$(abspath $(WIN32)) >/dev/null

win64: $(WIN64)/CMakeCache.txt
	cmake --build $(WIN64) -j $(JOBS)
win32: $(WIN32)/CMakeCache.txt
	cmake --build $(WIN32) -j $(JOBS)
native: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)

# Every tier: native unit tests, the 64-bit DLLs under Wine, the scripted and
# outside checks, the 32-bit DLLs under the emulated 32-bit Wine. The output
# ends with CTest's own summary.
test: win64 win32 native
	@./scripts/x32/session status
	@./scripts/with-display ctest --test-dir $(NATIVE) -j $(JOBS) --output-on-failure

demo: win64 win32
	@./scripts/with-display ./scripts/demo

bench: setup
	cmake -S . -B $(RELEASE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	@./scripts/with-display ./scripts/bench $(RELEASE)

FUZZ_SECONDS ?= 60
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -DFUZZ=ON -DSANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZDIR) -j $(JOBS)
	./scripts/fuzz $(FUZZDIR) $(FUZZ_SECONDS)

# One zip per plug-in with its pluginst.inf, ready to install (build/dist/).
dist: win64 win32
	@./scripts/package

clean:
	rm -rf $(BUILD)

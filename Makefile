# The two commands a newcomer needs: `make demo` and `make test`.
# Each installs what is missing (scripts/setup.sh) and builds what it needs.
MAKEFLAGS += --no-print-directory
BUILD   ?= build
JOBS    ?= $(shell nproc)
NATIVE  := $(BUILD)/native
WIN64   := $(BUILD)/win64
WIN32   := $(BUILD)/win32
LINUX   := $(BUILD)/linux
RELEASE := $(BUILD)/win64-release
FUZZDIR := $(BUILD)/fuzz

.PHONY: all setup native win64 win32 linux test demo bench fuzz dist clean

all: win64 win32 linux

setup:
	@./scripts/setup.sh

$(WIN64)/CMakeCache.txt: | setup
	cmake -S . -B $(WIN64) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
$(WIN32)/CMakeCache.txt: | setup
	cmake -S . -B $(WIN32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The Linux libraries of the plug-ins and their host, optimised, without the
# sanitizers: build/linux/bin/{Parvel.wcx,Gostra.wcx,Lumeck.wcx,Parvel.wdx,host}.
$(LINUX)/CMakeCache.txt: | setup
	cmake -S . -B $(LINUX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF -DPLUGINS_ONLY=ON >/dev/null
$(NATIVE)/CMakeCache.txt: | setup
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug \
	  -DWIN64_BUILD_DIR=$(abspath $(WIN64)) -DWIN32_BUILD_DIR=$(abspath $(WIN32)) \
	  -DLINUX_BUILD_DIR=$(abspath $(LINUX)) >/dev/null

win64: $(WIN64)/CMakeCache.txt
	cmake --build $(WIN64) -j $(JOBS)
win32: $(WIN32)/CMakeCache.txt
	cmake --build $(WIN32) -j $(JOBS)
linux: $(LINUX)/CMakeCache.txt
	cmake --build $(LINUX) -j $(JOBS)
native: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)

# Every tier: native unit tests, the Linux libraries through the Linux host and
# in Double Commander, the 64-bit DLLs under Wine, the scripted and outside
# checks, the 32-bit DLLs under the emulated 32-bit Wine. The output ends with
# CTest's own summary.
test: win64 win32 linux native
	@./scripts/x32/session status
	@./scripts/with-display ctest --test-dir $(NATIVE) -j $(JOBS) --output-on-failure

demo: win64 win32 linux
	@./scripts/with-display ./scripts/demo

bench: setup linux
	cmake -S . -B $(RELEASE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	@./scripts/with-display ./scripts/bench $(RELEASE)

FUZZ_SECONDS ?= 60
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -DFUZZ=ON -DSANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZDIR) -j $(JOBS)
	./scripts/fuzz $(FUZZDIR) $(FUZZ_SECONDS)

# One zip per plug-in with its pluginst.inf, ready to install (build/dist/),
# and one per Linux library (build/dist/linux/).
dist: win64 win32 linux
	@./scripts/package

clean:
	rm -rf $(BUILD)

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

.PHONY: all setup native win64 win32 linux test demo bench fuzz fuzz-build fuzz-merge fuzz-coverage fuzz-coverage-build \
  fuzz-campaign coverage dist clean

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
# checks, the 32-bit DLLs under the emulated 32-bit Wine, the Spectrum. The
# builds and set-up steps print a line each with their times (scripts/build);
# the output ends with CTest's own summary.
test:
	@BUILD=$(BUILD) JOBS=$(JOBS) ./scripts/build test
	@./scripts/x32/session status
	@./scripts/with-display ctest --test-dir $(NATIVE) -j $(JOBS) --output-on-failure

# Builds only what the demo shows (scripts/build), then shows it.
demo:
	@BUILD=$(BUILD) JOBS=$(JOBS) ./scripts/build demo
	@./scripts/with-display ./scripts/demo

bench: setup linux
	cmake -S . -B $(RELEASE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	@./scripts/with-display ./scripts/bench $(RELEASE)

FUZZ_SECONDS ?= 60
fuzz: fuzz-build
	./scripts/fuzz $(FUZZDIR) $(FUZZ_SECONDS)
fuzz-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -DFUZZ=ON -DSANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZDIR) -j $(JOBS)
# Folds the finds of the last `make fuzz` back into the kept corpora.
fuzz-merge: fuzz-build
	./scripts/fuzz-merge $(FUZZDIR)

# What the code that reads outside input is made to run (clang's source-based
# coverage): every kept corpus replayed through its fuzz target, or the native
# unit tests. Each prints the share of lines and branches per file and writes
# an HTML report (build/fuzz-coverage/html/, build/coverage/html/). Not part of
# `make test`.
FUZZCOV := $(BUILD)/fuzz-coverage
UNITCOV := $(BUILD)/coverage
fuzz-coverage: fuzz-coverage-build
	./scripts/coverage fuzz $(FUZZCOV)
fuzz-coverage-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZCOV) -DFUZZ=ON -DCOVERAGE=ON -DSANITIZE=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(FUZZCOV) -j $(JOBS)
coverage: setup
	CC=clang CXX=clang++ cmake -S . -B $(UNITCOV) -DCOVERAGE=ON -DSANITIZE=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(UNITCOV) -j $(JOBS) --target unit_tests
	./scripts/coverage unit $(UNITCOV)

# The long campaign: coverage of the kept corpora, every target
# CAMPAIGN_SECONDS from its kept corpus two at a time, the finds folded back,
# and coverage again (build/campaign-before.txt, build/campaign-after.txt).
CAMPAIGN_SECONDS ?= 600
fuzz-campaign: fuzz-build fuzz-coverage-build
	./scripts/coverage fuzz $(FUZZCOV) >$(BUILD)/campaign-before.txt; status=$$?; cat $(BUILD)/campaign-before.txt; exit $$status
	PARALLEL=2 ./scripts/fuzz $(FUZZDIR) $(CAMPAIGN_SECONDS)
	./scripts/fuzz-merge $(FUZZDIR)
	./scripts/coverage fuzz $(FUZZCOV) >$(BUILD)/campaign-after.txt; status=$$?; cat $(BUILD)/campaign-after.txt; exit $$status

# One zip per plug-in with its pluginst.inf, ready to install (build/dist/),
# and one per Linux library (build/dist/linux/).
dist: win64 win32 linux
	@./scripts/package

clean:
	rm -rf $(BUILD)

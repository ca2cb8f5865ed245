# Entry points: `make run`, `make run-engine` and `make test` install what is
# missing, build and run; they work on a fresh Debian machine as root.
PRESET ?= default
JOBS ?= $(shell nproc)
BUILD_DIR_default := build
BUILD_DIR_asan := build-asan
BUILD_DIR_fuzz := build-fuzz
BUILD_DIR_clang := build-clang
BUILD_DIR_tsan := build-tsan
BUILD_DIR := $(BUILD_DIR_$(PRESET))

.PHONY: all deps configure build test run run-engine bench headers format format-check asan asan-share labelled-tests clang clang-tools tsan fuzz fuzz-smoke soak clean

all: build

deps:
	@scripts/install-deps

# Configure only a missing or out-of-date tree; after that the generator's own
# check re-runs CMake when a CMake file changes.
configure: deps
	@[ -f $(BUILD_DIR)/build.ninja ] && [ $(BUILD_DIR)/build.ninja -nt CMakePresets.json ] || \
	  cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Most tests wait on a clock or on another process rather than compute:
# twice as many as cores keeps the cores busy (and the suite holds at it).
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
test: build
	@ctest --preset $(PRESET) -j $(TEST_JOBS)

# The reflectometer program measuring the simulated link by its measure key.
run: build
	@scripts/run-reflect build

# The engine, the traces, the reports and the desktop program, tool by tool.
run-engine: build
	@scripts/main-job build

bench: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target run-benchmarks

# Compiles every header of the tree alone.
headers: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target check-headers

# The lines changed since the tree was formatted as a whole (scripts/format).
format:
	@scripts/format

format-check:
	@scripts/format --check

asan:
	@$(MAKE) test PRESET=asan

# clang's sanitizers with its float-to-int checks, which gcc's UBSan lacks.
clang:
	@$(MAKE) test PRESET=clang

# The tools in clang's sanitized build, each started once: the subset CI
# builds so that the clang preset cannot rot.
clang-tools:
	@$(MAKE) configure PRESET=clang
	@cmake --build --preset clang -j $(JOBS) --target otdrmeasure otdrsoak soranalyse sor2pdf pdf2sor sordump
	@scripts/clang-tools-start build-clang

# ThreadSanitizer over the threaded parts: the test programs of the
# instrument core and of the window system (by their labels), built and run
# in their own build; the programs that winrun drives are left out.
TSAN_LABELS := ^(brantel_core|platform_user)$$
tsan:
	@$(MAKE) labelled-tests PRESET=tsan LABELS='$(TSAN_LABELS)'

# AddressSanitizer over the program tests of both programs and the window
# system, in the asan build: the share CI can afford.
ASAN_SHARE_LABELS := ^(lumivex|brantel_core|platform_user)$$
asan-share:
	@$(MAKE) labelled-tests PRESET=asan LABELS='$(ASAN_SHARE_LABELS)'

# Builds only the programs the tests with the given labels start, then runs
# those tests (the programs winrun drives are left out).
labelled-tests:
	@$(MAKE) configure PRESET=$(PRESET)
	@cmake --build --preset $(PRESET) -j $(JOBS) --target $$(scripts/test-targets $(BUILD_DIR) $(PRESET) '$(LABELS)')
	@ctest --preset $(PRESET) -j $(TEST_JOBS) -L '$(LABELS)' -E '^winrun_'

# The fuzz targets and the libraries they exercise, instrumented (clang).
fuzz:
	@$(MAKE) configure PRESET=fuzz
	@cmake --build --preset fuzz -j $(JOBS) --target fuzz-targets

# Each fuzz target for a bounded number of runs from its corpus.
fuzz-smoke: fuzz
	@ctest --preset fuzz -L fuzz -j $(JOBS)

# 1,000 simulated measurements in one process: memory, descriptors and
# threads flat, the engine log clean (also in the test run, label soak).
soak: build
	@ctest --preset $(PRESET) -L soak

clean:
	rm -rf build build-asan build-clang build-tsan build-fuzz

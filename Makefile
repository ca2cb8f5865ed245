# Entry points: `make run` and `make test` install what is missing, build and
# run; they work on a fresh Debian machine as root.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run bench asan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/main-job build

bench: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target run-benchmarks

asan:
	@$(MAKE) test PRESET=asan

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz

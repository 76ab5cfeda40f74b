# Short commands over the CMake presets.
.PHONY: all build run test test-normal test-sanitize test-fuzz bench fuzz install clean

all: build

build:
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	./build/grades

test-normal: build
	cd build && ctest --output-on-failure -j$$(nproc)

test-sanitize:
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j$$(nproc)

# The fuzz targets, briefly (about 30 s each), from the seed corpus.
test-fuzz:
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers
	./fuzz/run-fuzzers short

test: test-normal test-sanitize test-fuzz

bench:
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	./build-bench/bench/grades_bench

fuzz:
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers
	./fuzz/run-fuzzers long

install: build
	cmake --install build

clean:
	rm -rf build build-sanitize build-bench build-fuzz

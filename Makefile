# Short commands over the CMake presets.
.PHONY: all build run test test-normal test-sanitize test-fuzz format-check bench fuzz install package clean

# The sources the format check reads.
FORMATTED = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)

all: build

# The program alone: neither GoogleTest nor warnings as errors are needed to build it.
build:
	@cmake --preset default -DGRADES_TESTS=OFF -DGRADES_WERROR=OFF >/dev/null
	@cmake --build --preset default

run: build
	./build/grades

# With the tests, and with every warning an error.
test-normal:
	@cmake --preset default -DGRADES_TESTS=ON -DGRADES_WERROR=ON >/dev/null
	@cmake --build --preset default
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

format-check:
	clang-format --dry-run -Werror $(FORMATTED)

test: test-normal test-sanitize test-fuzz format-check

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

# The Debian package of a Release build: build-package/grades_VERSION_ARCH.deb.
package:
	@cmake --preset package >/dev/null
	@cmake --build --preset package
	cd build-package && cpack -G DEB

clean:
	rm -rf build build-sanitize build-bench build-fuzz build-package

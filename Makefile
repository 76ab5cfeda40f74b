# Short commands over the CMake presets, each in a build folder of its own (build: the
# program, build-test, build-sanitize, build-fuzz, build-bench), so that going from one to
# another rebuilds nothing. Each first has scripts/install-deps install what it needs.
.PHONY: all build run test test-normal test-sanitize test-fuzz format-check tidy bench fuzz install package \
        clean deps-build deps-test deps-format deps-bench deps-fuzz

# The sources the format check reads.
FORMATTED = $(shell find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
# The one clang-format version the sources are held to (another formats differently).
CLANG_FORMAT ?= $(shell command -v clang-format-14 || echo clang-format)
# make install PREFIX=... DESTDIR=...
PREFIX ?= /usr/local
DESTDIR ?=

all: build

deps-build deps-test deps-format deps-bench deps-fuzz:
	@./scripts/install-deps $(@:deps-%=%)

# The program alone: neither GoogleTest nor warnings as errors are needed to build it.
build: deps-build
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	./build/grades

# With the tests, and with every warning an error.
test-normal: deps-test
	@cmake --preset test >/dev/null
	@cmake --build --preset test
	ctest --preset test -j$$(nproc)

test-sanitize: deps-test
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	ctest --preset sanitize -j$$(nproc)

# The fuzz targets, briefly (about 30 s each), from the seed corpus.
test-fuzz: deps-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers
	./fuzz/run-fuzzers short

format-check: deps-format
	$(CLANG_FORMAT) --dry-run -Werror $(FORMATTED)

# clang-tidy's bug-prone checks (.clang-tidy) over every source, with the test build's flags.
CLANG_TIDY ?= $(shell command -v clang-tidy-14 || echo clang-tidy)
tidy: test-normal
	@find src -name '*.cpp' | sort | xargs -P $$(nproc) -n 4 $(CLANG_TIDY) -p build-test --quiet --extra-arg=-Wno-unknown-warning-option

test: test-normal test-sanitize test-fuzz format-check tidy

bench: deps-bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench
	./build-bench/bench/grades_bench

fuzz: deps-fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzzers
	./fuzz/run-fuzzers long

# The program stripped (its debug information stays in build/grades).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)" --strip

# The Debian package of a Release build: build-package/grades_VERSION_ARCH.deb.
package: deps-build
	@cmake --preset package >/dev/null
	@cmake --build --preset package
	cd build-package && cpack -G DEB

clean:
	rm -rf build build-test build-sanitize build-bench build-fuzz build-package

# Set-up commands: `make demo` and `make test`. Everything is built with CMake.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
VERSION ?= 0
DEMO_DIR ?= demo

.PHONY: build build-asan build-bench bench demo test test-fast test-long release package clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDU_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS)

build-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDU_SANITIZE=ON -DDU_WERROR=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

# The benchmarks, in their own build folder so that `make build` and `make test` never build
# them: Google Benchmark timings of the per-record steps, then whole runs on large sample
# dossiers (several GiB of scratch space in build-bench/, removed at the end). BENCH_ARGS
# passes options to dossier-bench, e.g. BENCH_ARGS="--sizes 100 --runs 3".
BENCH_ARGS ?=
build-bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDU_BENCH=ON -DDU_TESTS=OFF -DDU_WERROR=ON >/dev/null
	cmake --build build-bench -j $(JOBS) --target dossier-bench dossier-bench-records

bench: build-bench
	build-bench/bench/dossier-bench-records
	build-bench/bench/dossier-bench $(BENCH_ARGS)

demo: build
	bash tools/demo.sh build $(DEMO_DIR) $(VERSION)

# Every test, in the plain build and again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

test-fast: build
	cd build && ctest --output-on-failure -j $(JOBS)

# The long runs left out of `make test`: every fault at every operation of larger dossiers,
# and many random damaged dossiers.
test-long: build
	cmake --build build --target test-long

# The build a packager makes (Release, warnings not errors, no tests) in build-release/, and
# its Debian package there: `sudo apt install ./build-release/dossier-update_*.deb`.
release:
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDU_TESTS=OFF >/dev/null
	cmake --build build-release -j $(JOBS)

package: release
	cd build-release && cpack -G DEB

clean:
	rm -rf build build-asan build-bench build-release demo

# Set-up commands: `make demo` and `make test`. Everything is built with CMake.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
VERSION ?= 0
DEMO_DIR ?= demo

.PHONY: build build-asan build-bench bench demo test test-fast test-long release package clean windows test-windows \
        test-windows-crash test-windows-if-available package-windows package-windows-if-available

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDU_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS)

# At -O1: the sanitizers find the same faults, and the suite runs several times faster than at -O0.
build-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DDU_SANITIZE=ON -DDU_WERROR=ON >/dev/null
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

# Every test, in the plain build and again under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the Windows suite under Wine, when the cross compiler and Wine are installed.
test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) test-windows-if-available

# The Windows executables, cross-built with MinGW-w64 and linked statically:
# build-windows/dossier-update.exe and build-windows/dossier-sample.exe.
WINDOWS_CXX ?= x86_64-w64-mingw32-g++-posix
WINE ?= /usr/lib/wine/wine64
windows:
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DDU_WERROR=ON >/dev/null
	cmake --build build-windows -j $(JOBS) --target dossier-update dossier-sample

# The cross-built tests under Wine, the byte-for-byte comparison with the Linux build, and the
# window on a virtual display (tests/windows/run_suite.sh). No sanitizers in this build.
test-windows: build windows
	cmake --build build-windows -j $(JOBS) --target dossier_tests
	bash tests/windows/run_suite.sh build-windows build

# The runs that stop the update at every operation, under Wine (several minutes).
test-windows-crash: build windows
	cmake --build build-windows -j $(JOBS) --target dossier_tests
	DU_WINDOWS_TEST_FILTER='CrashRecovery.*:-*Long.*' bash tests/windows/run_suite.sh build-windows build

test-windows-if-available:
	@if command -v $(WINDOWS_CXX) >/dev/null && [ -x $(WINE) ]; then $(MAKE) test-windows; else \
	  echo "SKIPPED: the Windows suite: it needs $(WINDOWS_CXX) and $(WINE)" \
	       "(Debian: g++-mingw-w64-x86-64-posix mingw-w64 wine64)"; fi

# The Windows release archive: a ZIP of the executables and the README (build-windows/*.zip).
package-windows: windows
	cd build-windows && cpack -G ZIP

package-windows-if-available:
	@if command -v $(WINDOWS_CXX) >/dev/null; then $(MAKE) package-windows; else \
	  echo "SKIPPED: the Windows ZIP: it needs $(WINDOWS_CXX) (Debian: g++-mingw-w64-x86-64-posix mingw-w64)"; fi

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

# Then the Windows ZIP, when the cross compiler is installed.
package: release
	cd build-release && cpack -G DEB
	@$(MAKE) package-windows-if-available

clean:
	rm -rf build build-asan build-bench build-release build-windows demo

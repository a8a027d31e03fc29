# Set-up commands: `make demo` and `make test`. Everything is built with CMake.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
VERSION ?= 0
DEMO_DIR ?= demo

# A build folder is made with Ninja when it is installed (it schedules the compiles of all the
# targets together and starts faster than make); a folder made earlier keeps its generator.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
# Runs the command $(1), then tells how long step $(2) took.
timed = start=$$(date +%s) && $(1) && echo "[time] $(2): $$(( $$(date +%s) - start )) s"

.PHONY: build build-asan build-bench bench demo test test-asan test-plain-and-windows test-fast test-long release package clean windows test-windows \
        test-windows-crash test-windows-if-available package-windows package-windows-if-available test-fuzz

# The developers' build (optimised, with debug information), its programs and tests.
build:
	cmake -S . -B build $(call generator,build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDU_WERROR=ON >/dev/null
	cmake --build build -j $(JOBS)

# At -O1: the sanitizers find the same faults, and the suite runs several times faster than at -O0.
# Line tables only (-g1): the sanitizers' reports still name each file and line, and the build
# takes about a third less time than with full debug information.
build-asan:
	cmake -S . -B build-asan $(call generator,build-asan) -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DDU_SANITIZE=ON -DDU_WERROR=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

# The benchmarks, in their own build folder so that `make build` and `make test` never build
# them: Google Benchmark timings of the per-record steps, then whole runs on large sample
# dossiers (several GiB of scratch space in build-bench/, removed at the end). BENCH_ARGS
# passes options to dossier-bench, e.g. BENCH_ARGS="--sizes 100 --runs 3".
BENCH_ARGS ?=
build-bench:
	cmake -S . -B build-bench $(call generator,build-bench) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDU_BENCH=ON -DDU_TESTS=OFF -DDU_WERROR=ON >/dev/null
	cmake --build build-bench -j $(JOBS) --target dossier-bench dossier-bench-records dossier-update dossier-sample

# Builds the benchmarks, then runs both programs, then the check's estimates of time against
# the updates.
bench: build-bench
	build-bench/bench/dossier-bench-records
	build-bench/bench/dossier-bench $(BENCH_ARGS)
	bash bench/estimate_vs_run.sh build-bench

# A sample dossier in $(DEMO_DIR)/ (data version VERSION), listed, updated and listed again.
demo: build
	bash tools/demo.sh build $(DEMO_DIR) $(VERSION)

# Every test, in the plain build and again under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the Windows suite under Wine, when the cross compiler and Wine are installed. The
# sanitizer build and its suite run beside the plain build and suite and the Windows build and
# suite, so that both cores stay busy (the Windows suite mostly waits on Wine); each side's output
# is shown in one piece when it ends, with the time each step took.
test:
	@$(MAKE) -j2 --output-sync=recurse test-asan test-plain-and-windows

# The sanitizer build and its whole suite.
test-asan:
	@$(call timed,$(MAKE) build-asan,build-asan)
	@$(call timed,cd build-asan && ctest --output-on-failure -j $(JOBS),the sanitizer suite)

# The plain build and its suite, then the Windows build and suite under Wine when it can run here.
test-plain-and-windows:
	@$(call timed,$(MAKE) build,build)
	@$(call timed,cd build && ctest --output-on-failure -j $(JOBS),the plain suite)
	@$(call timed,$(MAKE) test-windows-if-available,the Windows build and suite)

# The Windows executables, cross-built with MinGW-w64 and linked statically:
# build-windows/dossier-update.exe, build-windows/dossier-sample.exe and build-windows/dossier-inspect.exe.
WINDOWS_CXX ?= x86_64-w64-mingw32-g++-posix
WINE ?= /usr/lib/wine/wine64
windows:
	cmake -S . -B build-windows $(call generator,build-windows) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release -DDU_WERROR=ON >/dev/null
	cmake --build build-windows -j $(JOBS) --target dossier-update dossier-sample dossier-inspect

# The cross-built tests under Wine, the byte-for-byte comparison with the Linux build, and the
# window on a virtual display (tests/windows/run_suite.sh). No sanitizers in this build.
test-windows: build windows
	cmake --build build-windows -j $(JOBS) --target dossier_tests
	bash tests/windows/run_suite.sh build-windows build

# The runs that stop the update at every operation, under Wine (several minutes).
test-windows-crash: build windows
	cmake --build build-windows -j $(JOBS) --target dossier_tests
	DU_WINDOWS_TEST_FILTER='CrashRecovery.*:-*Long.*' bash tests/windows/run_suite.sh build-windows build

# The Windows suite when the cross compiler and Wine are installed, else a line that says it is skipped.
test-windows-if-available:
	@if command -v $(WINDOWS_CXX) >/dev/null && [ -x $(WINE) ]; then $(MAKE) test-windows; else \
	  echo "SKIPPED: the Windows suite: it needs $(WINDOWS_CXX) and $(WINE)" \
	       "(Debian: g++-mingw-w64-x86-64-posix mingw-w64 wine64)"; fi

# The Windows release archive: a ZIP of the executables, the French messages and the README (build-windows/*.zip).
package-windows: windows
	cd build-windows && cpack -G ZIP

# The Windows ZIP when the cross compiler is installed, else a line that says it is skipped.
package-windows-if-available:
	@if command -v $(WINDOWS_CXX) >/dev/null; then $(MAKE) package-windows; else \
	  echo "SKIPPED: the Windows ZIP: it needs $(WINDOWS_CXX) (Debian: g++-mingw-w64-x86-64-posix mingw-w64)"; fi

# The plain build's tests alone, for a quick check while working.
test-fast: build
	cd build && ctest --output-on-failure -j $(JOBS)

# The long runs left out of `make test`: every fault at every operation of larger dossiers,
# and many random damaged dossiers.
test-long: build
	cmake --build build --target test-long

# The libFuzzer targets of fuzz/, built with clang in build-fuzz/ (coverage and sanitizers on
# every library), each run FUZZ_SECONDS seconds from its seed corpus fuzz/corpus/TARGET/ (and
# the words of fuzz/TARGET.dict, where there is one).
# What a run adds to the corpus goes to build-fuzz/corpus/TARGET/; an input that fails stops its
# target and is kept as build-fuzz/findings/TARGET-*, and the step fails once every target has
# run. The dossier target writes its folders under FUZZ_TMPDIR (memory, where the system has
# /dev/shm, so that its flushes cost nothing) and removes them. Without clang it is skipped.
FUZZ_SECONDS ?= 30
FUZZ_TMPDIR ?= $(if $(wildcard /dev/shm/.),/dev/shm,/tmp)
# Each target and the longest input it is given.
FUZZ_TARGETS ?= commit-journal-fuzz:8192 backup-manifest-fuzz:8192 message-catalogue-fuzz:65536 \
                command-line-fuzz:1024 dossier-fuzz:32768
test-fuzz:
	@if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then \
	  echo "SKIPPED: the fuzz targets: they need clang and clang++ (Debian: clang)"; exit 0; fi; \
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(call generator,build-fuzz) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDU_FUZZ=ON -DDU_TESTS=OFF -DDU_WINDOW=OFF >/dev/null && \
	cmake --build build-fuzz -j $(JOBS) --target fuzz-targets && \
	mkdir -p build-fuzz/findings && failed= && \
	for entry in $(FUZZ_TARGETS); do target=$${entry%%:*}; \
	  mkdir -p build-fuzz/corpus/$$target fuzz/corpus/$$target; \
	  echo "[fuzz] $$target for $(FUZZ_SECONDS) s"; \
	  dictionary=; [ ! -f fuzz/$$target.dict ] || dictionary=-dict=fuzz/$$target.dict; \
	  TMPDIR=$(FUZZ_TMPDIR) build-fuzz/$$target $$dictionary -max_total_time=$(FUZZ_SECONDS) -max_len=$${entry##*:} -timeout=20 \
	    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$$target- \
	    build-fuzz/corpus/$$target fuzz/corpus/$$target 2>build-fuzz/$$target.log \
	    || { failed="$$failed $$target"; tail -n 40 build-fuzz/$$target.log; }; \
	  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::average_exec_per_sec)' build-fuzz/$$target.log; \
	done; \
	if [ -n "$$failed" ]; then echo "FAILED:$$failed (inputs in build-fuzz/findings/, logs in build-fuzz/*.log)"; exit 1; fi

# The build a packager makes (Release, warnings not errors, no tests) in build-release/, and
# its Debian package there: `sudo apt install ./build-release/dossier-update_*.deb`.
release:
	cmake -S . -B build-release $(call generator,build-release) -DCMAKE_BUILD_TYPE=Release -DDU_TESTS=OFF >/dev/null
	cmake --build build-release -j $(JOBS)

# Then the Windows ZIP, when the cross compiler is installed.
package: release
	cd build-release && cpack -G DEB
	@$(MAKE) package-windows-if-available

# Removes every build folder and the demo.
clean:
	rm -rf build build-asan build-bench build-release build-windows demo

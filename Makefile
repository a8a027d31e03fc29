# Set-up commands: `make demo` and `make test`. Everything is built with CMake.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
VERSION ?= 0
DEMO_DIR ?= demo

.PHONY: build build-asan demo test test-fast test-long clean

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDU_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)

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

clean:
	rm -rf build build-asan demo

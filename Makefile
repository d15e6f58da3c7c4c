# Thin wrapper over CMake: `make demo` and `make test` do everything on a fresh machine.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CORPUS_DIR ?= $(abspath ../shared/corpus)
CMAKE_FLAGS ?=

CORPUS_FLAG = $(if $(wildcard $(CORPUS_DIR)),-DBRENMOORWICK_CORPUS_DIR=$(CORPUS_DIR),)

.PHONY: all build demo test test-sanitize bench clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CORPUS_FLAG) $(CMAKE_FLAGS)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: build
	$(BUILD_DIR)/cli/brenmoorwick-cli preset b2g_xrechnung
	@echo

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DBRENMOORWICK_SANITIZE=ON \
	      -DBRENMOORWICK_BUILD_BENCH=OFF $(CORPUS_FLAG) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(SANITIZE_DIR) --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/brenmoorwick_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

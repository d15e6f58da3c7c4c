# Thin wrapper over CMake: `make demo` and `make test` do everything on a fresh machine.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CORPUS_DIR ?= $(abspath ../shared/corpus)
CMAKE_FLAGS ?=

# Given on every configure run, the empty value included: CMake keeps a cache entry until it is set
# again, so a setting left out would silently keep the one of an earlier run.
CORPUS_FLAG = -DBRENMOORWICK_CORPUS_DIR=$(if $(wildcard $(CORPUS_DIR)),$(CORPUS_DIR),)

.PHONY: all build demo test test-sanitize bench fuzz clean

all: build

# Configures on every run (quick when nothing changed), so that CORPUS_DIR and CMAKE_FLAGS given
# after the first build take effect.
build:
	cmake -S . -B $(BUILD_DIR) $(CORPUS_FLAG) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The main road on the built-in XRechnung example: write it, turn it into CII XML, validate that,
# and issue it as a hybrid PDF/A-3b invoice.
demo: build
	$(BUILD_DIR)/cli/brenmoorwick-cli preset b2g_xrechnung -o $(BUILD_DIR)/example.json
	$(BUILD_DIR)/cli/brenmoorwick-cli convert $(BUILD_DIR)/example.json --to cii -o $(BUILD_DIR)/example.xml
	$(BUILD_DIR)/cli/brenmoorwick-cli validate $(BUILD_DIR)/example.xml
	$(BUILD_DIR)/cli/brenmoorwick-cli generate-pdf $(BUILD_DIR)/example.xml -o $(BUILD_DIR)/example.pdf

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

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS. A target `x_fuzz` uses
# the dictionary fuzz/x.dict and the seed files in fuzz/seeds/x/ when they exist.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
fuzz:
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DBRENMOORWICK_BUILD_FUZZ=ON \
	      -DBRENMOORWICK_SANITIZE=ON -DBRENMOORWICK_BUILD_TESTS=OFF -DBRENMOORWICK_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	set -e; for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(FUZZ_DIR)/corpus-$$t; \
	    dict=; [ -f fuzz/$$t.dict ] && dict=-dict=fuzz/$$t.dict; \
	    seeds=; [ -d fuzz/seeds/$$t ] && seeds=fuzz/seeds/$$t; \
	    echo "== fuzzing $$t for $(FUZZ_SECONDS) s"; \
	    $(FUZZ_DIR)/fuzz/$${t}_fuzz $$dict -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	        $(FUZZ_DIR)/corpus-$$t $$seeds; \
	done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)

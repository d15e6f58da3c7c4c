# Thin wrapper over CMake: `make demo` and `make test` do everything on a fresh machine once
# `make deps` (as root) has installed what the build and the tests use.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CORPUS_DIR ?= $(abspath ../shared/corpus)
CMAKE_FLAGS ?=

# Given on every configure run, the empty value included: CMake keeps a cache entry until it is set
# again, so a setting left out would silently keep the one of an earlier run. A folder that is not
# there is given too: the build then leaves the corpus out, and a test that requires it names it.
CORPUS_FLAG = -DBRENMOORWICK_CORPUS_DIR=$(CORPUS_DIR)

.PHONY: all deps build demo install test test-sanitize bench fuzz format format-check clean \
        test-ffi test-windows test-windows-exit test-ffi-tsan test-ffi-valgrind test-ffi-downstream

all: build

# Every Debian package of .ci/packages, the list CI installs too. Needs root.
deps:
	.ci/install-packages

# Configures on every run (quick when nothing changed), so that CORPUS_DIR and CMAKE_FLAGS given
# after the first build take effect.
CONFIGURE = cmake -S . -B $(BUILD_DIR) $(CORPUS_FLAG) $(CMAKE_FLAGS)
build:
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The main road on the built-in XRechnung example: write it, turn it into CII XML, validate that,
# and issue it as a hybrid PDF/A-3b invoice. Only the program is built: the tests, the benchmarks
# and the C library wait for `make test`, so that a first result comes soon.
demo:
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target brenmoorwick-cli
	$(BUILD_DIR)/cli/brenmoorwick-cli preset b2g_xrechnung -o $(BUILD_DIR)/example.json
	$(BUILD_DIR)/cli/brenmoorwick-cli convert $(BUILD_DIR)/example.json --to cii -o $(BUILD_DIR)/example.xml
	$(BUILD_DIR)/cli/brenmoorwick-cli validate $(BUILD_DIR)/example.xml
	$(BUILD_DIR)/cli/brenmoorwick-cli generate-pdf $(BUILD_DIR)/example.xml -o $(BUILD_DIR)/example.pdf

# The C library, its header, its CMake package and its pkg-config file under PREFIX (the program is
# not installed). It builds the library itself: after `make demo` the build folder holds only the
# program, and `cmake --install` refuses a library that was never built.
PREFIX ?= /usr/local
install:
	$(if $(PREFIX),,$(error PREFIX is empty: give the folder to install into, as in make install PREFIX=DIR))
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target brenmoorwick_ffi
	cmake --install $(BUILD_DIR) --prefix $(abspath $(PREFIX))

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

# Every C++ file git knows, in the format of .clang-format.
FORMAT_FILES = git ls-files -z '*.cpp' '*.hpp' '*.h'
format:
	$(FORMAT_FILES) | xargs -0 clang-format -i
format-check:
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

# The C shared library from the outside: under Wine as a Windows DLL, with several threads under
# ThreadSanitizer, under valgrind, and installed into a downstream project.
test-ffi: test-windows test-ffi-tsan test-ffi-valgrind test-ffi-downstream

# Cross-built with MinGW-w64 and run under Wine: only the library and its C clients. Wine's server
# keeps its folder in TMPDIR, so that folder is one in the build folder, not a leftover in /tmp.
WINDOWS_DIR ?= build-mingw
WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	      -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
	      -DBRENMOORWICK_BUILD_TESTS=OFF -DBRENMOORWICK_BUILD_FFI_TESTS=ON \
	      -DBRENMOORWICK_BUILD_CLI=OFF -DBRENMOORWICK_BUILD_BENCH=OFF
WINE_ENV = TMPDIR=$(abspath $(WINDOWS_DIR))/tmp WINEPREFIX=$(abspath $(WINDOWS_DIR))/wineprefix \
	   WINEDEBUG=-all
test-windows:
	@start=$$(date +%s); \
	$(WINDOWS_CONFIGURE) && \
	cmake --build $(WINDOWS_DIR) -j $(JOBS) && \
	built=$$(date +%s) && \
	mkdir -p $(WINDOWS_DIR)/tmp && \
	$(WINE_ENV) ctest --test-dir $(WINDOWS_DIR) --output-on-failure --no-tests=error && \
	end=$$(date +%s) && \
	echo "== Windows: build $$((built - start)) s, tests under Wine $$((end - built)) s"

# Not a test: counts under Wine, over RUNS runs of each, the exits that hang while 4 threads are
# busy, in the library's client ("stay") and in the same exit without the library. Both hang now
# and then, which is why test-windows runs the rounds with "wait".
RUNS ?= 50
test-windows-exit:
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target ffi_unload_client ffi_exit_busy_client
	mkdir -p $(WINDOWS_DIR)/tmp
	cd $(WINDOWS_DIR)/bin && $(WINE_ENV) $(abspath tests/ffi/count_exit_hangs.sh) $(RUNS) \
	    "ffi_unload_client.exe brenmoorwick_ffi.dll 500 stay" "ffi_exit_busy_client.exe 500 4"

# The library and the threads client built with clang and ThreadSanitizer.
TSAN_DIR ?= build-tsan
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer -g
test-ffi-tsan:
	cmake -S . -B $(TSAN_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	      -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS=$(TSAN_FLAGS)" \
	      "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
	      "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread" -DBRENMOORWICK_FFI_STATIC_RUNTIME=OFF \
	      -DBRENMOORWICK_BUILD_TESTS=OFF -DBRENMOORWICK_BUILD_FFI_TESTS=ON \
	      -DBRENMOORWICK_BUILD_CLI=OFF -DBRENMOORWICK_BUILD_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target ffi_threads_client
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(TSAN_DIR)/tests/ffi/ffi_threads_client 10

# The C client under valgrind memcheck: no leak, no invalid access. The one block left reachable
# is the C++ runtime's emergency exception pool inside the library, which an unload frees but
# exit leaves alone (other threads may still be using it then).
test-ffi-valgrind: build
	valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
	    --errors-for-leak-kinds=definite,indirect,possible $(BUILD_DIR)/tests/ffi/ffi_c_api_test

# A user's road to the library: `make demo`, then `make install` in a build folder of their own,
# then a separate project with find_package and a C file with pkg-config, the library found at run
# time through an rpath and through LD_LIBRARY_PATH.
DOWNSTREAM_DIR = $(abspath $(BUILD_DIR))/downstream
test-ffi-downstream:
	rm -rf $(DOWNSTREAM_DIR)
	$(MAKE) --no-print-directory demo BUILD_DIR=$(DOWNSTREAM_DIR)/build
	$(MAKE) --no-print-directory install BUILD_DIR=$(DOWNSTREAM_DIR)/build PREFIX=$(DOWNSTREAM_DIR)/prefix
	cmake -S tests/ffi/downstream -B $(DOWNSTREAM_DIR)/cmake -DCMAKE_PREFIX_PATH=$(DOWNSTREAM_DIR)/prefix
	cmake --build $(DOWNSTREAM_DIR)/cmake
	$(DOWNSTREAM_DIR)/cmake/downstream
	export PKG_CONFIG_PATH=$(DOWNSTREAM_DIR)/prefix/lib/pkgconfig; \
	cc -std=c99 -Wall -Wextra -pedantic -Werror -o $(DOWNSTREAM_DIR)/pkg-config-client \
	    tests/ffi/downstream/main.c $$(pkg-config --cflags --libs brenmoorwick_ffi) \
	    -Wl,-rpath,$$(pkg-config --variable=libdir brenmoorwick_ffi) && \
	$(DOWNSTREAM_DIR)/pkg-config-client && \
	cc -std=c99 -o $(DOWNSTREAM_DIR)/plain-client tests/ffi/downstream/main.c \
	    $$(pkg-config --cflags --libs brenmoorwick_ffi) && \
	LD_LIBRARY_PATH=$$(pkg-config --variable=libdir brenmoorwick_ffi) $(DOWNSTREAM_DIR)/plain-client

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WINDOWS_DIR) $(TSAN_DIR)

# The two everyday commands: `make demo` and `make test`. The others are what CI runs as well.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_GEN = $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
# What scripts/install-deps.sh checks for; each target below names the extra packages it needs.
DEPS     ?=
# What `build` compiles: everything by default; `make demo` asks only for the module and fxhost.
TARGETS  ?=

.PHONY: all deps configure build demo test test32 test-asan test-tsan bench bench-peers fuzz clean windows

all: build

deps:
	@scripts/install-deps.sh $(DEPS)

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

demo: TARGETS = shimmerbar fxhost
demo: build
	@scripts/demo.sh $(BUILD)

test: DEPS += --test
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test32:
	$(MAKE) test BUILD=build-m32 DEPS=--m32 CMAKE_ARGS="-DFX_M32=ON -DFX_WERROR=ON"

test-asan:
	$(MAKE) test BUILD=build-asan CMAKE_ARGS="-DFX_SANITIZE=address,undefined -DFX_WERROR=ON -DCMAKE_BUILD_TYPE=Debug"

test-tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_ARGS="-DFX_SANITIZE=thread -DFX_WERROR=ON"

bench: DEPS += --bench
bench: TARGETS = fx_bench fxhost
bench: build
	@scripts/speed_table.sh $(BUILD)

# The 32-bit Windows module (TalmoShimmerbar.dll), fxhost.exe and the Windows platform checks,
# cross-built with MinGW-w64; tests/windows/run_wine_tests.sh runs them under Wine.
WIN_BUILD ?= build-win
windows:
	@scripts/install-deps.sh --windows
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DFX_BENCH=OFF -DFX_WERROR=ON
	cmake --build $(WIN_BUILD) -j $(JOBS) --target shimmerbar fxhost test_windows_platform

# The same with the peers of bench/peers measured in the same run (about 1.5 minutes more).
bench-peers: DEPS += --bench --peers
bench-peers: TARGETS = fx_bench fxhost
bench-peers: build
	@PEERS=1 scripts/speed_table.sh $(BUILD)

# libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer), each run for
# FUZZ_SECONDS from its seed corpus in tests/fuzz/corpus.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS  = $(notdir $(basename $(wildcard tests/fuzz/*_fuzz.cpp)))
fuzz:
	@scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFX_FUZZ=ON \
	    -DFX_SANITIZE=address,undefined -DFX_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf build build-m32 build-asan build-tsan build-win build-fuzz out

# Front door for developers and CI.
#   make test   install what is missing, build, run every test
#   make demo   build and run the demonstration on generated SQLite databases
#   make test-asan  the tests again in a build with AddressSanitizer and UBSan
#   make fuzz   libFuzzer targets, each for FUZZ_SECONDS (default 60)
#   make package  a Debian package of the build (cpack -G DEB)
#   make bench  build and print the benchmark table (upload, download, forwarding, paging)
#   make bench-wan  the application-server path through a slow loopback link (WAN_DELAY_MS,
#               WAN_MBIT, WAN_DOWN, WAN_UP for other settings)
#   make soak   build and run the soak: fault runs, clean runs, exactly-once check,
#               then a county of SOAK_UNITS units with overlapping runs
#               (SOAK_CASES, SOAK_RUNS, SOAK_UNITS, SOAK_SEED for other sizes; not part of make test)
#   make load   build and run 200 units at once against one application server, on
#               SQLite and MariaDB, 1 and 8 database sessions (LOAD_UNITS; not in make test)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)

# Any sanitizer finding fails the test that made it: UBSan stops at the first
# one instead of printing and going on, and leak reports fail the program.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build test test-asan fuzz package demo bench bench-wan soak load clean

all: build

deps:
	bash scripts/install-deps

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCASESYNC_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

fuzz: deps
	bash scripts/fuzz $(FUZZ_BUILD)

package: deps build
	cd $(BUILD) && cpack -G DEB

demo: deps build
	bash scripts/demo $(BUILD)
	bash scripts/demo-appserver $(BUILD)

bench: deps build
	bash scripts/bench $(BUILD)

bench-wan: deps build
	bash scripts/bench-wan $(BUILD)

soak: deps build
	bash scripts/soak $(BUILD)

load: deps build
	bash scripts/load $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

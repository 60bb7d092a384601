# Front door for developers and CI.
#   make test   install what is missing, build, run every test
#   make demo   build and run the demonstration on generated SQLite databases
#   make bench  build and print the benchmark table (upload, download, forwarding, paging)
#   make soak   build and run the soak: fault runs, clean runs, exactly-once check
#               (SOAK_CASES, SOAK_RUNS, SOAK_SEED for other sizes; not part of make test)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench soak clean

all: build

deps:
	bash scripts/install-deps

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: deps build
	bash scripts/demo $(BUILD)
	bash scripts/demo-appserver $(BUILD)

bench: deps build
	bash scripts/bench $(BUILD)

soak: deps build
	bash scripts/soak $(BUILD)

clean:
	rm -rf $(BUILD)

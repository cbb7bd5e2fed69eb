# make test  — install missing Debian packages, check the format and the layers, build with sanitizers, run every test
# make run   — install missing Debian packages, build, start Korvel
# make bench — build optimised and run the benchmarks
# make fuzz  — build the libFuzzer targets with clang and run each FUZZ_SECONDS (not part of make test)
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 3
CMAKE_FLAGS ?=

.PHONY: deps check test run bench fuzz build-test build-run clean

deps:
	@./scripts/install-deps.sh

check: deps
	./scripts/check-format.sh
	./scripts/check-layers.sh

build-test: deps
	@start=$$(date +%s); \
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON $(CMAKE_FLAGS) && \
	cmake --build build -j $(JOBS) && \
	echo "Build: $$(( $$(date +%s) - start )) s"

test: check build-test
	@start=$$(date +%s); \
	cd build && ctest --output-on-failure -j $(JOBS); status=$$?; \
	echo "Tests: $$(( $$(date +%s) - start )) s"; exit $$status

build-run: deps
	cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-run -j $(JOBS) --target korvel

run: build-run
	./build-run/TessiroKorvel/shell/korvel $(ARGS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ./scripts/run-benchmarks.sh build-bench

fuzz:
	@./scripts/install-deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL_TESTS=OFF -DKORVEL_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target korvel_fuzzers
	./scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build build-run build-bench build-fuzz

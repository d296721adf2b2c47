# The two commands a new user needs: `make run` and `make test`. Both install what is missing.
SHELL := /bin/bash

.PHONY: setup build run test test-unit test-page test-package test-e2e test-asan test-fuzz fuzz bench \
	package clean

setup:
	@bash scripts/setup.sh

build:
	@test -f build/build.ninja || cmake --preset default
	@cmake --build --preset default

run: setup
	@$(MAKE) --no-print-directory build
	@bash scripts/run.sh

test: setup
	@$(MAKE) --no-print-directory build
	@$(MAKE) --no-print-directory test-unit test-page test-package test-e2e test-asan test-fuzz

test-unit:
	@ctest --preset default

test-page:
	@cd page && npm run --silent lint && npm run --silent typecheck && npm test --silent

# Builds the package and checks what it holds; the end-to-end tests then install it.
test-package:
	@$(MAKE) --no-print-directory package
	@python3 -m unittest discover -s tests/package -p 'test_*.py' -v

test-e2e:
	@python3 -m unittest discover -s tests/e2e -p 'test_*.py' -v

test-asan:
	@test -f build/asan/build.ninja || cmake --preset asan
	@cmake --build --preset asan
	@ctest --preset asan

# Replays the committed fuzz corpus under AddressSanitizer.
test-fuzz:
	@bash scripts/fuzz.sh replay

# Fuzzes every target for FUZZ_SECONDS (default 180) and keeps new corpus entries.
fuzz: setup
	@bash scripts/fuzz.sh run

bench: build
	@cmake --build --preset default --target benchmarks
	@build/bench/bridge_bench
	@build/bench/backup_bench
	@python3 bench/bridge_names.py
	@python3 bench/roundtrip.py
	@python3 bench/startup_memory.py
	@node bench/store_refresh.mjs
	@python3 bench/board_refresh.py
	@python3 bench/quick_entry.py
	@python3 bench/click_through_cpu.py
	@python3 bench/idle_cpu.py

# The Debian package of the default build (optimised, with debug information stripped).
package: setup
	@$(MAKE) --no-print-directory build
	@rm -f build/quillet_*.deb
	@cpack --config build/CPackConfig.cmake

clean:
	rm -rf build

# Entry points: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
.PHONY: all setup typecheck ui native build run test test-native test-ui test-e2e lint format bench clean

JOBS ?= $(shell nproc)

# Build settings taken from the environment (see the README); the page's own
# settings reach Vite through the same environment.
NATIVE_SETTINGS := CRASH_REPORT_DSN UPDATE_BASE_URL UPDATE_PUBLIC_KEY SERVICE_BASE_URL GAME_VERSIONS_BASE_URL UUID_SERVICE_URL
CMAKE_SETTINGS := $(foreach v,$(NATIVE_SETTINGS),-D$(v)="$($(v))")

all: build

setup:
	@scripts/setup.sh

typecheck: setup
	npm run typecheck

# The page is type-checked once per make run, for the build and the tests alike.
ui: typecheck
	npx vite build

native: setup
	cmake --preset release $(CMAKE_SETTINGS) >/dev/null
	cmake --build --preset release -j $(JOBS)

build: ui native

run: build
	scripts/with-display.sh build/tessivar

test-native: setup
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

test-ui: typecheck
	npm run lint
	npm run format:check
	npm run test:ui

test-e2e: build
	scripts/with-display.sh npm run test:e2e

lint: setup
	scripts/check-format.sh

test: build lint test-ui test-native test-e2e

bench: build
	bench/run.sh

clean:
	rm -rf build

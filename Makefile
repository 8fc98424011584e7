# Entry points: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
.PHONY: all setup typecheck eslint prettier checks ui native build run test test-native test-ui unit test-e2e e2e-built lint format bench clean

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

eslint: setup
	npm run lint

prettier: setup
	npm run format:check

# The checks that each run on one thread (types, ESLint, Prettier, clang-format),
# side by side: on two cores, one after the other would leave a core idle through
# all of them. `make test` starts with them; on its own a build or the unit tests
# type-check the page first. Either way the page is type-checked once per make run.
checks: setup
	$(MAKE) --no-print-directory -j4 --output-sync=target typecheck eslint prettier lint

typed := $(if $(filter test,$(MAKECMDGOALS)),checks,typecheck)

ui: $(typed)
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

# Vitest and the round-trip tool's judgement.
unit: $(typed)
	npm run test:ui

test-ui: eslint prettier unit

e2e := scripts/with-display.sh npm run test:e2e

test-e2e: build
	$(e2e)

# The end-to-end tests on the build already made.
e2e-built:
	$(e2e)

lint: setup
	scripts/check-format.sh

# The end-to-end tests mostly wait on the window and leave the processor idle
# much of the time: the native build and tests run beside them, their lines
# interleaved as they come. Both run to the end, each printing its own summary;
# either failing fails the run.
test: checks build unit
	$(MAKE) --no-print-directory -j2 -k test-native e2e-built

bench: build
	bench/run.sh

clean:
	rm -rf build

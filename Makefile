# Sonavell: `make run` starts the program, `make test` runs every test. Each installs what
# it needs first (Debian packages, through scripts/install-deps.sh): `make run` only what
# building and running the program needs, the others also the test toolchain.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps run-deps configure run-configure build test run sanitize bench fuzz package screenshot clean

all: build

deps:
	@bash scripts/install-deps.sh test

run-deps:
	@bash scripts/install-deps.sh run

# The tests and benchmarks are configured only where their packages are installed: a build
# folder first made by `make run` gets them at the next `make build` or `make test`.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || grep -q '^BUILD_TESTING:BOOL=OFF' $(BUILD_DIR)/CMakeCache.txt; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DBUILD_TESTING=ON -DSONAVELL_BUILD_BENCHMARKS=ON $(CMAKE_FLAGS); \
	fi

run-configure: run-deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DBUILD_TESTING=OFF -DSONAVELL_BUILD_BENCHMARKS=OFF $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the program, building only what it needs (the program and its modules), not the
# tests and benchmarks. Without a display ($$DISPLAY and
# $$WAYLAND_DISPLAY unset) it runs on a virtual one, where nobody can see it: its output goes
# to a log file then, and `make screenshot` shows what the window looks like.
RUN_LOG ?= $(BUILD_DIR)/sonavell-run.log
run: run-configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sonavell sonavell_web
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		exec ./$(BUILD_DIR)/sonavell $(ARGS); \
	else \
		echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset): starting Sonavell on a virtual display (xvfb-run -a),"; \
		echo "run: where nobody can see it. To look at the window, run 'make screenshot' and open docs/screenshot.png."; \
		echo "run: program output goes to $(RUN_LOG); the play log is $${XDG_CONFIG_HOME:-$$HOME/.config}/Sonavell/playLog.txt"; \
		echo "run: stop it with Ctrl+C"; \
		exec xvfb-run -a ./$(BUILD_DIR)/sonavell $(ARGS) >$(RUN_LOG) 2>&1; \
	fi

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DSONAVELL_SANITIZE=ON -DSONAVELL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) --timeout 900

bench: build
	bash bench/run-benchmarks.sh $(BUILD_DIR)

fuzz: deps
	bash fuzz/run-fuzzers.sh

# The Debian packages: build/sonavell-common_<version>_amd64.deb, build/sonavell_... (the
# window) and build/sonavelld_... (the service), each with its -dbgsym package.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The README's picture of the main window, made under Xvfb with a small sample schedule.
screenshot: deps run-configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sonavell
	bash scripts/screenshot.sh $(BUILD_DIR) docs/screenshot.png

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

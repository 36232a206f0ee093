# Sonavell: `make run` starts the program, `make test` runs every test. Both install what
# they need first (Debian packages, through scripts/install-deps.sh).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run sanitize bench fuzz package screenshot clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Starts the program, building only what it needs (the program, its network module and the
# package's documents), not the tests and benchmarks. Without a display ($$DISPLAY and
# $$WAYLAND_DISPLAY unset) it runs on a virtual one, where nobody can see it: its output goes
# to a log file then, and `make screenshot` shows what the window looks like.
RUN_LOG ?= $(BUILD_DIR)/sonavell-run.log
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sonavell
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

# The Debian package: build/sonavell_<version>_amd64.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The README's picture of the main window, made under Xvfb with a small sample schedule.
screenshot: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target sonavell
	bash scripts/screenshot.sh $(BUILD_DIR) docs/screenshot.png

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

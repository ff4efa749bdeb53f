# qvxapp: the two commands are `make run` and `make test`.
BUILD ?= build
ASAN_BUILD = $(BUILD)-asan
FUZZ_BUILD = $(BUILD)-fuzz
TERMINAL_BUILD = $(BUILD)-terminal
JOBS ?= $(shell nproc)
WEB_BUILD ?= $(BUILD)-web
# WERROR=1 makes every warning an error (CI builds so).
WERROR ?= 0
WERROR_ONOFF = $(if $(filter 1,$(WERROR)),ON,OFF)
WERROR_OPTION = -DQVX_WERROR=$(WERROR_ONOFF)
# Debian's packages: what building and running need, then what each of the
# other targets adds (make test asks for its own, the web build's and the
# browser tests' at once).
BUILD_PACKAGES = cmake make g++ pkg-config libsdl2-dev libx11-dev libcli11-dev libncurses-dev libpng-dev zlib1g-dev console-setup-linux
TEST_PACKAGES = libgtest-dev libgmock-dev man-db tmux xvfb xdotool x11-apps x11-xserver-utils imagemagick
BROWSER_TEST_PACKAGES = chromium python3-websocket
# The page's zip library comes by npm ci (Debian's npm, unless the node
# installed brings its own).
WEB_PACKAGES = emscripten $(if $(shell command -v npm),,npm)
BENCH_PACKAGES = libbenchmark-dev tmux xvfb
FUZZ_PACKAGES = clang libclang-rt-14-dev
# The packages the target being made needs beyond the build's (set per target below).
MORE_PACKAGES =
# Debian's node may not search Debian's JavaScript folder, where
# emscripten's tools find acorn.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000
# The build's progress in a line per finished target, without make's
# "Entering directory" for each folder.
MAKEFLAGS += --no-print-directory
# BUILD_TESTING of $(BUILD): left as configured unless a target asks (test).
TESTS =
# $(call quietly,FOLDER): after a configure command, its output only when it
# fails (kept in FOLDER/configure.log).
quietly = > $(1)/configure.log 2>&1 || { cat $(1)/configure.log; exit 1; }

.PHONY: all deps build run test sanitize fuzz bench clean golden web serve-web terminal-only

all: build

# Installs the Debian packages missing for the target being made.
deps:
	@sh tools/ensure-packages.sh $(BUILD_PACKAGES) $(MORE_PACKAGES)

# Configures $(BUILD) when it is new (or a configure failed and left no
# Makefile), or when WERROR or the tests' switch asked for changed.
build: deps
	@mkdir -p $(BUILD); if [ ! -f $(BUILD)/Makefile ]; then \
	  echo "Configuring $(BUILD)/"; \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF $(WERROR_OPTION) \
	    -DBUILD_TESTING=$(or $(TESTS),OFF) $(call quietly,$(BUILD)); \
	elif ! grep -q '^QVX_WERROR:BOOL=$(WERROR_ONOFF)$$' $(BUILD)/CMakeCache.txt || \
	     { [ -n "$(TESTS)" ] && ! grep -q '^BUILD_TESTING:BOOL=$(TESTS)$$' $(BUILD)/CMakeCache.txt; }; then \
	  echo "Configuring $(BUILD)/ again"; \
	  cmake -S . -B $(BUILD) $(WERROR_OPTION) $(if $(TESTS),-DBUILD_TESTING=$(TESTS)) $(call quietly,$(BUILD)); \
	fi
	cmake --build $(BUILD) -j $(JOBS)

# The program runs in build/run/, where it finds zedov.RAD and writes the
# application file.
run: build
	@mkdir -p $(BUILD)/run
	cd $(BUILD)/run && ../qvxapp

# Every test: the build with its tests, the web build, and the browser's.
test: TESTS = ON
test: MORE_PACKAGES = $(TEST_PACKAGES) $(BROWSER_TEST_PACKAGES) $(WEB_PACKAGES)
test: build web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program in a web page, into $(WEB_BUILD)/site/. The native build
# compiles the song that goes beside it and the picture's font: both are
# copied into the web build's folder, whose configuration names no path of
# the native build.
web: MORE_PACKAGES += $(WEB_PACKAGES)
web: build
	@mkdir -p $(WEB_BUILD)/from-native
	cp -p $(BUILD)/run/zedov.RAD $(BUILD)/generated/picture_font.cpp $(WEB_BUILD)/from-native/
	@if [ ! -f $(WEB_BUILD)/Makefile ] || ! grep -q '^QVX_WERROR:BOOL=$(WERROR_ONOFF)$$' $(WEB_BUILD)/CMakeCache.txt; then \
	  echo "Configuring $(WEB_BUILD)/"; \
	  $(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_RULE_MESSAGES=OFF \
	    $(WERROR_OPTION) $(call quietly,$(WEB_BUILD)); \
	fi
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The site on http://127.0.0.1:8000/ for a local try.
serve-web: web
	@echo "Serving $(WEB_BUILD)/site on http://127.0.0.1:$(WEB_PORT)/"
	cd $(WEB_BUILD)/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# A build without SDL (-DQVX_SDL=OFF, a plain configure: no tests) into
# $(TERMINAL_BUILD)/, and its check: the terminal's whole run, no window.
terminal-only: MORE_PACKAGES = tmux
terminal-only: deps
	@mkdir -p $(TERMINAL_BUILD) && cmake -S . -B $(TERMINAL_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVX_SDL=OFF \
	  -DCMAKE_RULE_MESSAGES=OFF $(WERROR_OPTION) $(call quietly,$(TERMINAL_BUILD))
	cmake --build $(TERMINAL_BUILD) -j $(JOBS)
	sh tests/e2e/lib/scratch_run.sh $(abspath $(TERMINAL_BUILD))/test-scratch/terminal_only \
	  bash tests/e2e/lib/terminal_only.sh $(abspath $(TERMINAL_BUILD)) $(CURDIR)

# The unit tests and each front-end's one whole applicant's path (label
# sanitize) again with AddressSanitizer and UndefinedBehaviorSanitizer (no
# benchmarks built there).
sanitize: MORE_PACKAGES = $(TEST_PACKAGES)
sanitize: deps
	@mkdir -p $(ASAN_BUILD) && cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQVX_SANITIZE=ON -DBUILD_TESTING=ON \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	  -DCMAKE_RULE_MESSAGES=OFF $(WERROR_OPTION) $(call quietly,$(ASAN_BUILD))
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(abspath tests/lsan.supp) ctest --output-on-failure -j $(JOBS) -L '^(unit|sanitize)$$'

# The fuzz targets (the player, the module-to-source decoder, the source
# parser, the VGM reader, the ANSI reader, the key script, the VGM writer)
# for FUZZ_SECONDS in all, each on FUZZ_WORKERS
# processes, under ASan and UBSan (clang). Seeds and kept faults are in
# fuzz/corpus/ and fuzz/regressions/; new inputs go to $(FUZZ_BUILD)/corpus-new/.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 4
fuzz: MORE_PACKAGES = $(FUZZ_PACKAGES)
fuzz: deps
	@mkdir -p $(FUZZ_BUILD) && CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQVX_FUZZ=ON \
	  -DQVX_SANITIZE=ON -DCMAKE_RULE_MESSAGES=OFF $(WERROR_OPTION) $(call quietly,$(FUZZ_BUILD))
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	sh tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# Rewrites the golden pictures of tests/golden/ from the current renderer,
# after a wanted change of the picture, the font or the screens.
golden: TESTS = ON
golden: MORE_PACKAGES = $(TEST_PACKAGES)
golden: build
	cd $(BUILD) && QVX_UPDATE_GOLDEN=1 ./qvx_tests --gtest_filter='PictureGolden*'

# Google Benchmark is found when configuring: a configure again once it is in.
# With a web build, the page's measurement needs the browser and its protocol's client.
bench: MORE_PACKAGES = $(BENCH_PACKAGES) $(if $(wildcard $(WEB_BUILD)/site/qvxapp-audio.wasm),$(BROWSER_TEST_PACKAGES))
bench: build
	@[ -x $(BUILD)/qvx_bench ] || { cmake -S . -B $(BUILD) $(call quietly,$(BUILD)); cmake --build $(BUILD) -j $(JOBS); }
	$(BUILD)/qvx_bench
	bash bench/native/idle.sh $(BUILD)
	@if [ -f $(WEB_BUILD)/site/qvxapp-audio.wasm ]; then /usr/bin/python3 bench/web/web_cpu.py $(WEB_BUILD)/site; \
	else echo "bench: no web build ($(WEB_BUILD)/site): make web for the page's CPU measurement"; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(TERMINAL_BUILD)

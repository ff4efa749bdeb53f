# qvxapp: the two commands are `make run` and `make test`.
BUILD ?= build
ASAN_BUILD = $(BUILD)-asan
FUZZ_BUILD = $(BUILD)-fuzz
JOBS ?= $(shell nproc)
WEB_BUILD ?= build-web
# WERROR=1 makes every warning an error (CI builds so).
WERROR ?= 0
WERROR_OPTION = -DQVX_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
PACKAGES = cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libcli11-dev libncurses-dev man-db tmux libpng-dev zlib1g-dev console-setup-linux xvfb xdotool x11-apps imagemagick
FUZZ_PACKAGES = clang libclang-rt-14-dev
# The web build, and the page's tests in a real browser.
WEB_PACKAGES = emscripten
BROWSER_TEST_PACKAGES = chromium python3-websocket
# Debian's node may not search Debian's JavaScript folder, where
# emscripten's tools find acorn.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000

.PHONY: all deps build run test sanitize fuzz bench clean golden web serve-web

all: build

# Installs the Debian packages the project needs when they are missing.
deps:
	@sh tools/ensure-packages.sh $(PACKAGES)

# Configured once the packages are in (order-only, so `make -j` cannot
# configure against a half-installed system); a failed configure leaves no
# Makefile behind, so the next run configures again.
$(BUILD)/Makefile: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_OPTION) -DQVX_WEB_SITE=$(abspath $(WEB_BUILD))/site

# A change of WERROR configures again.
build: deps $(BUILD)/Makefile
	@grep -q 'QVX_WERROR:BOOL=$(if $(filter 1,$(WERROR)),ON,OFF)$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(WERROR_OPTION)
	cmake --build $(BUILD) -j $(JOBS)

# The program runs in build/run/, where it finds zedov.RAD and writes the
# application file.
run: build
	@mkdir -p $(BUILD)/run
	cd $(BUILD)/run && ../qvxapp

test: build web
	@sh tools/ensure-packages.sh $(BROWSER_TEST_PACKAGES)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program in a web page, into $(WEB_BUILD)/site/ (the native build
# compiles the song that goes beside it and the picture's font).
web: build
	@sh tools/ensure-packages.sh $(WEB_PACKAGES)
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(WERROR_OPTION) -DQVX_SONG=$(abspath $(BUILD))/run/zedov.RAD -DQVX_FONT_CPP=$(abspath $(BUILD))/generated/picture_font.cpp > /dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The site on http://127.0.0.1:8000/ for a local try.
serve-web: web
	@echo "Serving $(WEB_BUILD)/site on http://127.0.0.1:$(WEB_PORT)/"
	cd $(WEB_BUILD)/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The tests again with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQVX_SANITIZE=ON $(WERROR_OPTION)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The fuzz targets (the player, the module-to-source decoder, the source
# parser, the VGM reader) for FUZZ_SECONDS in all, each on FUZZ_WORKERS
# processes, under ASan and UBSan (clang). Seeds and kept faults are in
# fuzz/corpus/ and fuzz/regressions/; new inputs go to $(FUZZ_BUILD)/corpus-new/.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 4
fuzz: deps
	@sh tools/ensure-packages.sh $(FUZZ_PACKAGES)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQVX_FUZZ=ON -DQVX_SANITIZE=ON $(WERROR_OPTION)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	sh tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# Rewrites the golden pictures of tests/golden/ from the current renderer,
# after a wanted change of the picture, the font or the screens.
golden: build
	cd $(BUILD) && QVX_UPDATE_GOLDEN=1 ./qvx_tests --gtest_filter='PictureGolden*'

bench: build
	$(BUILD)/qvx_bench
	@if [ -f $(WEB_BUILD)/site/qvxapp-audio.wasm ]; then /usr/bin/python3 bench/web/web_cpu.py $(WEB_BUILD)/site; \
	else echo "bench: no web build ($(WEB_BUILD)/site): make web for the page's CPU measurement"; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)

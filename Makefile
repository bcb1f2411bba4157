# The two commands of the README: `make run` and `make test`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-sanitize fuzz bench check-builds clean web serve-web test-web

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORABEL_WERROR=ON

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-sample $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORABEL_SANITIZE=ON -DZORABEL_WERROR=ON -DZORABEL_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: setup
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORABEL_FUZZ=ON -DZORABEL_WERROR=ON -DZORABEL_TESTS=OFF -DZORABEL_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The builds users and packagers make, which must stay free of warnings: g++ Release and
# clang++'s default build.
check-builds: setup
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORABEL_WERROR=ON -DZORABEL_TESTS=OFF -DZORABEL_BENCH=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DZORABEL_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)

bench: build
	scripts/run-bench $(BUILD)

# The web page: a folder of static files, $(WEB_BUILD)/web. The native build rasterises the font.
web: build
	cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten.cmake \
	  -DZORABEL_NATIVE_BUILD=$(abspath $(BUILD)) -DZORABEL_WERROR=ON
	cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "The page: $(WEB_BUILD)/web/index.html"

serve-web: web
	@echo "Serving the page on http://127.0.0.1:$(WEB_PORT)/"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_BUILD)/web $(WEB_PORT)

# The page in headless Chromium, against the native replay.
test-web: web
	cd tests/web && npm ci --no-audit --no-fund
	cd $(BUILD) && ctest --output-on-failure -R '^web_'

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD) $(WEB_BUILD)

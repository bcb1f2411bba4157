# The two commands of the README: `make run` and `make test`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-sanitize fuzz bench bench-instructions check-builds release package check-package clean

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORABEL_WERROR=ON

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the reader, the replay (run-sample falls back on it without a
# terminal) and the sample book.
run: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target zorabel zorabel-replay sample-book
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
check-builds: release
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DZORABEL_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The Release build, which the Debian package is made from, with Debian's hardening flags.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
release: setup
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORABEL_WERROR=ON -DZORABEL_TESTS=OFF -DZORABEL_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The .deb, in $(RELEASE_BUILD)/.
package: release
	cd $(RELEASE_BUILD) && cpack -G DEB

# lintian, then the programs run from the unpacked package.
check-package: package
	scripts/check-package $(RELEASE_BUILD)

bench: build
	scripts/run-bench $(BUILD)

bench-instructions: build
	scripts/run-bench $(BUILD) --instructions

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD)

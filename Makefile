# The two commands of the README: `make run` and `make test`.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
WINDOWS_BUILD ?= build-windows
WINDOWS_ZIP ?= $(WINDOWS_BUILD)/zorabel-windows-x86_64.zip
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup build run test test-sanitize fuzz bench bench-instructions check-builds release package check-package windows test-windows web serve-web test-web test-terminals clean

all: build

setup:
	@scripts/setup

# The build a user types (`-DCMAKE_BUILD_TYPE=Release`, tests and benchmarks included), so
# its warnings are the ones CI sees and the benchmarks measure what users run.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORABEL_WERROR=ON

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the reader, the replay (run-sample falls back on it without a
# terminal) and the sample book.
run: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target zorabel zorabel-replay sample-book
	@scripts/run-sample $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The leak checker's list of suppressions used would end each program's standard error, which
# the tests read: it is left out.
test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORABEL_SANITIZE=ON -DZORABEL_WERROR=ON -DZORABEL_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: setup
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORABEL_FUZZ=ON -DZORABEL_WERROR=ON -DZORABEL_TESTS=OFF -DZORABEL_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The builds packagers make, which must stay free of warnings: the package's g++ Release and
# clang++'s default build. The g++ Release a user configures is $(BUILD) itself.
check-builds: release
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DZORABEL_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The Windows programs, cross-built with mingw-w64, and a zip of them with the sample book
# and the README for Windows, given Windows line ends whatever the checkout has.
# The native build comes first: the Windows replay program is tested against it.
windows: build
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DZORABEL_WERROR=ON -DZORABEL_BENCH=OFF \
	  -DZORABEL_NATIVE_BUILD_DIR=$(CURDIR)/$(BUILD)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	sed 's/\r*$$/\r/' doc/README-windows.txt > $(WINDOWS_BUILD)/README.txt
	rm -f $(WINDOWS_ZIP)
	zip -q -j -X $(WINDOWS_ZIP) $(WINDOWS_BUILD)/README.txt $(wildcard LICENSE) \
	  $(WINDOWS_BUILD)/sample/tomarind.rnd \
	  $(WINDOWS_BUILD)/app/zorabel.exe $(WINDOWS_BUILD)/app/zorabel-replay.exe \
	  $(WINDOWS_BUILD)/app/rndtool.exe
	scripts/check-windows-zip $(WINDOWS_ZIP) doc/README-windows.txt
	@echo "Made $(WINDOWS_ZIP)"

# The Windows tests under wine, in a wine prefix of the build's own.
test-windows: windows
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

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

# The native benchmarks, then the web page's in headless Chromium.
bench: build web
	cd bench/web && npm ci --no-audit --no-fund
	ZORABEL_WEB_DIR=$(abspath $(WEB_BUILD))/web scripts/run-bench $(BUILD)

bench-instructions: build
	scripts/run-bench $(BUILD) --instructions

# The web page: a folder of static files, $(WEB_BUILD)/web (index.html over HTTP, zorabel.html
# from the disk). The native build rasterises the font and draws the icons.
web: build
	cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/emscripten.cmake \
	  -DZORABEL_NATIVE_BUILD=$(abspath $(BUILD)) -DZORABEL_WERROR=ON
	cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "The page: $(WEB_BUILD)/web/ (index.html served, zorabel.html from the disk)"

serve-web: web
	scripts/serve-web $(WEB_BUILD)/web $(WEB_PORT)

# The page in headless Chromium, against the native replay.
test-web: web
	cd tests/web && npm ci --no-audit --no-fund
	cd $(BUILD) && ctest --output-on-failure -R '^web_'

# The reader in real terminal emulators (X ones under Xvfb, foot under a headless sway, tmux
# and GNU screen inside xterm), each in its own default configuration, at 80x25 and 80x24:
# screenshots after every key against the replay's screens painted in the same terminal. The
# emulators are installed here, not by `make setup`. The whole matrix writes the README's
# table.
TERMINALS ?= $(ALL_TERMINALS)
ALL_TERMINALS = xterm,kitty,alacritty,rxvt-unicode,xfce4-terminal,konsole,gnome-terminal,foot,tmux,tmux-xterm-256color,screen,screen-xterm-256color
test-terminals: build
	scripts/setup $$(tests/terminals/matrix.py --packages --terminals $(TERMINALS))
	tests/terminals/matrix.py $(BUILD) --terminals $(TERMINALS) \
	  $(if $(filter $(ALL_TERMINALS),$(TERMINALS)),--readme README.md)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD)

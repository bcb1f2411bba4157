# Cross-build of the web page with Debian's emscripten: `cmake -DCMAKE_TOOLCHAIN_FILE=...`.
# Only the program's own layers and the web host are built; the VGA font table comes from a
# native build (ZORABEL_NATIVE_BUILD), which rasterises it with FreeType.
find_file(ZORABEL_EMSCRIPTEN_PLATFORM Emscripten.cmake
  PATHS /usr/share/emscripten/cmake/Modules/Platform $ENV{EMSDK}/upstream/emscripten/cmake/Modules/Platform
  NO_DEFAULT_PATH)
if(NOT ZORABEL_EMSCRIPTEN_PLATFORM)
  message(FATAL_ERROR "emscripten not found: install the Debian package emscripten (scripts/setup does)")
endif()
include(${ZORABEL_EMSCRIPTEN_PLATFORM})

set(ZORABEL_TESTS OFF CACHE BOOL "No tests in the page's build" FORCE)
set(ZORABEL_BENCH OFF CACHE BOOL "No benchmarks in the page's build" FORCE)

# The program's failures are C++ exceptions, which this emscripten's Asyncify can only take
# as JavaScript's (its WebAssembly exceptions fail the Asyncify pass). The page's build is
# made for speed: -O3 draws the first frame a sixth sooner than -Os for a tenth more bytes.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")

# Debian's emscripten finds its JavaScript parser among Debian's Node modules, which a Node
# from elsewhere does not search.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()

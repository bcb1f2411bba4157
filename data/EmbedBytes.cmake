# Writes a C++ source whose builtInContentsItems() returns the exact bytes of INPUT.
# Run as: cmake -DINPUT=contents.txt -DOUTPUT=Contents.cpp -P EmbedBytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes to a line keep the generated file readable in a debugger.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from data/contents.txt at build time; edit that file, not this one.
#include \"data/Contents.h\"

namespace zorabel {

namespace {

// One byte more than the text, so that an empty text still makes a valid array.
constexpr unsigned char contentsBytes[] = {
    ${bytes}0x00};

}  // namespace

std::string_view builtInContentsItems() {
  return {reinterpret_cast<const char*>(contentsBytes), ${size}};
}

}  // namespace zorabel
")
# Only a changed text touches the source, so an unchanged one does not recompile.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

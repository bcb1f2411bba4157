#include "tools/BookIoSystem.h"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "programs/QuotedName.h"

namespace zorabel {

namespace bookio {

FileError fileError(const char* doing, const std::string& path, int err) {
  return FileError(std::string("cannot ") + doing + " " + quotedName(path) + ": " +
                   std::strerror(err));
}

FileError notRegularFile(const std::string& path, const char* kind) {
  return FileError(quotedName(path) + " is " + kind +
                   ", not a regular file; only a regular file is ever replaced");
}

FileError existsWithoutForce(const std::string& path) {
  return FileError(quotedName(path) + " exists; give --force to replace it");
}

FileError hardLinked(const std::string& path, unsigned long links) {
  return FileError(quotedName(path) + " has " + std::to_string(links) +
                   " hard links; it is left as it is, since replacing it would part them and "
                   "writing into it could leave it half-written (remove it first)");
}

namespace {

// The longest name a directory entry may have, in bytes, on the file systems in common use.
constexpr std::size_t longestName = 255;

// `name` cut to at most `size` bytes, not inside a UTF-8 sequence.
std::string_view shortened(std::string_view name, std::size_t size) {
  if (name.size() <= size)
    return name;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80)
    --size;
  return name.substr(0, size);
}

}  // namespace

std::string temporaryPattern(const std::string& path) {
  const std::filesystem::path target(path);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty())
    directory = ".";
  // The output's own name may be as long as a name can be: the temporary name gives up the
  // end of it, so "." and ".XXXXXX" fit.
  const std::string_view suffix = ".XXXXXX";
  const std::string name = target.filename().string();
  // Appended, not `"." + name`: g++ 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string temporaryName = ".";
  temporaryName += shortened(name, longestName - 1 - suffix.size());
  temporaryName += suffix;
  return (directory / temporaryName).string();
}

}  // namespace bookio

using bookio::ReadDescriptor;
using bookio::readFully;

void readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& take) {
  const ReadDescriptor file(path);
  std::string piece(pieceSize, '\0');
  for (;;) {
    const std::size_t got = readFully(file.get(), piece.data(), piece.size(), path);
    if (got == 0 || !take(std::string_view(piece).substr(0, got)) || got < pieceSize)
      return;
  }
}

std::string readWholeFile(const std::string& path) {
  std::string bytes;
  readInPieces(path, 1 << 16, [&](std::string_view piece) {
    bytes += piece;
    return true;
  });
  return bytes;
}

}  // namespace zorabel

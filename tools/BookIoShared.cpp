#include "tools/BookIoSystem.h"

#include <cstring>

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

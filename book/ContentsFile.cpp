#include "book/ContentsFile.h"

#include <filesystem>
#include <system_error>

#include "book/ActingBytes.h"
#include "book/BookName.h"
#include "console/Cp437.h"

#ifdef _WIN32
#include <fstream>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "book/Descriptor.h"
#endif

namespace zorabel {

namespace {

namespace fs = std::filesystem;

// 125 entries of a full line each fit many times over; a larger file is no contents file.
constexpr std::size_t largestContentsFile = 1 << 20;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr char questionMark = '?';

std::string personName(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The contents file's name as the directory spells it; nothing when it has none. A directory
// that may be searched but not listed still holds the file under its exact name.
#ifdef _WIN32
std::optional<fs::path> findContentsFile(const std::string& directory) {
  const fs::path place(directory);
  BookNameChoice<fs::path::value_type> choice(contentsFileName);
  std::error_code error;
  for (fs::directory_iterator names(place, error), end; !error && names != end;
       names.increment(error)) {
    choice.consider(names->path().filename().native());
  }
  if (!error && !choice.found())
    return std::nullopt;
  return place / choice.chosen();
}
#else
// Listed with the system's own calls: every start looks, and the library's directory walk
// would bring far more code into memory for it than the rest of the start-up.
std::optional<fs::path> findContentsFile(const std::string& directory) {
  BookNameChoice<char> choice(contentsFileName);
  bool listed = false;
  if (DIR* listing = ::opendir(directory.c_str())) {
    errno = 0;
    while (const dirent* entry = ::readdir(listing))
      choice.consider(entry->d_name);
    listed = errno == 0;
    ::closedir(listing);
  }
  if (listed && !choice.found())
    return std::nullopt;
  return fs::path(directory) / choice.chosen();
}
#endif

#ifdef _WIN32
// The file's bytes; nothing when it does not exist.
std::optional<std::string> readContentsBytes(const fs::path& path, const std::string& name) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found)
    return std::nullopt;
  if (status.type() != fs::file_type::regular)
    throw ContentsFileError(name + ": not a regular file");
  std::ifstream file(path, std::ios::binary);
  std::string bytes(largestContentsFile + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad() || !file.eof())
    throw ContentsFileError(name + ": cannot be read, or is larger than 1 MiB");
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}
#else
[[noreturn]] void failReading(const std::string& name, int err) {
  throw ContentsFileError(name + ": cannot be read: " + std::strerror(err));
}

// The file's bytes; nothing when it does not exist. Opened without waiting, so a FIFO or a
// device under the name is refused instead of holding the start up.
std::optional<std::string> readContentsBytes(const fs::path& path, const std::string& name) {
  const int fd = retryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0 && errno == ENOENT)
    return std::nullopt;
  if (fd < 0)
    failReading(name, errno);
  const Descriptor file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    failReading(name, errno);
  if (!S_ISREG(status.st_mode))
    throw ContentsFileError(name + ": not a regular file");
  if (static_cast<std::uintmax_t>(status.st_size) > largestContentsFile)
    throw ContentsFileError(name + ": larger than 1 MiB, too large for a contents file");
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got =
        retryOnInterrupt([&] { return ::read(fd, bytes.data() + have, bytes.size() - have); });
    if (got < 0)
      failReading(name, errno);
    if (got == 0)
      break;  // shorter than it was: what there is
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}
#endif

// One character of the text as the code page 437 byte that shows it.
char shownByte(char32_t character) {
  if (character == '\t' || character == '\n')
    return static_cast<char>(character);
  const auto code = unicodeToCp437(character);
  if (!code || *code == 0 || *code == 127 || isActingByte(*code) || character < 0x20)
    return questionMark;
  return static_cast<char>(*code);
}

std::string cp437Text(std::string_view utf8, const std::string& name) {
  if (utf8.starts_with(byteOrderMark))
    utf8.remove_prefix(byteOrderMark.size());
  std::string text;
  std::size_t line = 1;
  for (std::size_t at = 0; at < utf8.size();) {
    if (utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
      ++at;
      continue;
    }
    const auto character = firstUtf8Character(utf8.substr(at));
    if (!character)
      throw ContentsFileError(name + ": line " + std::to_string(line) + ": not UTF-8 text");
    text += shownByte(character->character);
    line += character->character == '\n' ? 1 : 0;
    at += character->length;
  }
  return text;
}

}  // namespace

std::string describeContentsError(const std::string& name, const ContentsError& error) {
  return name + ": line " + std::to_string(error.line()) + ": " + error.what();
}

ContentsFileTable readContentsText(std::string_view utf8, const std::string& name) {
  const std::string text = cp437Text(utf8, name);
  try {
    return parseContentsFileItems(text);
  } catch (const ContentsError& error) {
    throw ContentsFileError(describeContentsError(name, error));
  }
}

std::optional<FoundContents> readContentsBeside(const std::string& directory) {
  const auto path = findContentsFile(directory);
  if (!path)
    return std::nullopt;
  const std::string name = personName(directory == "." ? path->filename() : *path);
  const auto bytes = readContentsBytes(*path, name);
  if (!bytes)
    return std::nullopt;
  return FoundContents{name, readContentsText(*bytes, name)};
}

}  // namespace zorabel

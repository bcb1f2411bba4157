#include "hosts/terminal/TerminfoPlaces.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zorabel {

namespace {

// Debian's ncurses: local entries, those of the base system, then all the others.
constexpr std::array<const char*, 3> systemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                          "/usr/share/terminfo"};

// A '/' or a leading '.' would make the name a path of its own; ncurses refuses ':' too, its
// separator of directories.
bool nameCanBeLookedUp(const std::string& term) {
  return !term.empty() && term.size() <= longestTerminfoName && term.front() != '.' &&
         term.find_first_of("/:") == std::string::npos;
}

void addDirectory(std::vector<std::string>& directories, std::string directory) {
  if (std::find(directories.begin(), directories.end(), directory) == directories.end())
    directories.push_back(std::move(directory));
}

// Each element of TERMINFO_DIRS; an empty one stands for the default directory.
void addDirectoryList(std::vector<std::string>& directories, std::string_view list) {
  while (true) {
    const std::size_t end = std::min(list.find(':'), list.size());
    const std::string_view element = list.substr(0, end);
    addDirectory(directories, element.empty() ? defaultTerminfoDirectory : std::string(element));
    if (end == list.size())
      return;
    list.remove_prefix(end + 1);
  }
}

std::vector<std::string> directoriesOf(const TerminfoPlaces& places) {
  std::vector<std::string> directories;
  if (places.terminfo && !places.terminfo->empty())
    addDirectory(directories, *places.terminfo);
  if (places.home)
    addDirectory(directories, *places.home + "/.terminfo");
  // Set but empty, it lists nothing (ncurses skips it), not one empty element.
  if (places.terminfoDirs && !places.terminfoDirs->empty())
    addDirectoryList(directories, *places.terminfoDirs);
  for (const char* directory : systemDirectories)
    addDirectory(directories, directory);
  return directories;
}

// "/x/xterm" or "/78/xterm".
std::string leafPath(std::string_view directory, const std::string& term) {
  std::string leaf = "/";
  leaf.append(directory).append("/").append(term);
  return leaf;
}

std::string hexadecimalOf(char first) {
  constexpr std::string_view digits = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(first);
  return {digits[byte >> 4], digits[byte & 0xf]};
}

}  // namespace

std::vector<std::string> terminfoFilesFor(const std::string& term, const TerminfoPlaces& places) {
  std::vector<std::string> files;
  if (!nameCanBeLookedUp(term))
    return files;
  const std::string letterLeaf = leafPath(std::string_view(term).substr(0, 1), term);
  const std::string hexadecimalLeaf = leafPath(hexadecimalOf(term.front()), term);
  for (const std::string& directory : directoriesOf(places)) {
    files.push_back(directory + letterLeaf);
    files.push_back(directory + hexadecimalLeaf);
  }
  return files;
}

}  // namespace zorabel

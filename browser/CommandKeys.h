// CommandKeys: the keys the menu and the page view answer, and the cycle that reads them.
#pragma once

#include <string>
#include <string_view>

namespace zorabel {

class KeyInput;

// The keys the browser answers, as key strings.
namespace keys {
inline constexpr std::string_view up{"\0H", 2};
inline constexpr std::string_view down{"\0P", 2};
inline constexpr std::string_view left{"\0K", 2};
inline constexpr std::string_view right{"\0M", 2};
inline constexpr std::string_view home{"\0G", 2};
inline constexpr std::string_view end{"\0O", 2};
inline constexpr std::string_view pageUp{"\0I", 2};
inline constexpr std::string_view pageDown{"\0Q", 2};
inline constexpr std::string_view enter{"\r", 1};
inline constexpr std::string_view escape{"\x1b", 1};
}  // namespace keys

// Drops the keys typed so far, waits for the next press and returns its key string with
// every byte from 'a' to 'z' upper-cased (extended codes 97 to 122 included).
std::string readCommandKey(KeyInput& keys);

}  // namespace zorabel

// Names and directories travel as UTF-8 and meet Windows as UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorabel {

// `text` in UTF-16, or nothing when the system cannot convert it.
std::optional<std::wstring> utf16Of(std::string_view text);

}  // namespace zorabel

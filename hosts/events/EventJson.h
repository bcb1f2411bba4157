// The frames and tones as the replay and the web page's test record them, in JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/Host.h"

namespace zorabel {

// A frame's fields as the JSON members the replay prints (no braces).
std::string frameJson(const Frame& frame, std::uint8_t flags);

// The event of a tone that starts to sound at `time` (its text as the event shows it).
std::string toneJson(std::string_view time, const ToneRequest& tone);

}  // namespace zorabel

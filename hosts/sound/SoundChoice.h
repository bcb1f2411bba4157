// Picks where tones go on this machine: the sound device, the terminal's bell, or nowhere.
#pragma once

#include <functional>
#include <memory>

#include "hosts/sound/SoundOutput.h"

namespace zorabel {

// Never blocks on the sound device and never fails: with no sound system the tones are
// given to `ringBell` (one ring per tone), or dropped when it is empty.
std::unique_ptr<SoundOutput> chooseSoundOutput(std::function<void()> ringBell);

}  // namespace zorabel

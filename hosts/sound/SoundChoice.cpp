/*
 * Builds the one output that matches the route read from the environment, and moves the bell
 * callback into it, as fallback or as sole voice.
 */
#include "hosts/sound/SoundChoice.h"

#include "hosts/sound/BellSoundOutput.h"
#include "hosts/sound/DeviceSoundOutput.h"
#include "hosts/sound/SoundRoute.h"

namespace zorabel {

std::unique_ptr<SoundOutput> chooseSoundOutput(std::function<void()> ringBell) {
  switch (chooseSoundRoute(readSoundEnvironment())) {
    case SoundRoute::device:
      return std::make_unique<DeviceSoundOutput>(std::move(ringBell));
    case SoundRoute::bell:
      break;
  }
  return std::make_unique<BellSoundOutput>(std::move(ringBell));
}

}  // namespace zorabel

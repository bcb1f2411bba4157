// Where tones go on this machine: decided from the environment's strings alone.
#pragma once

#include <optional>
#include <string>

namespace zorabel {

enum class SoundRoute {
  device,  // the sound device of this machine (the bell when none opens)
  bell,    // the terminal's bell, one ring per tone
};

// The environment variables the decision reads; an unset variable is empty.
struct SoundEnvironment {
  std::optional<std::string> sshConnection;
  std::optional<std::string> sshTty;
};

// Over SSH the sound device is the far machine's, so the user hears only the bell.
SoundRoute chooseSoundRoute(const SoundEnvironment& environment);

// The one place that reads the process environment for sound.
SoundEnvironment readSoundEnvironment();

}  // namespace zorabel

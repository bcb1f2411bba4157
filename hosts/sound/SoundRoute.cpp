/*
 * Picks the bell when either of two SSH variables holds text, and the device otherwise; reading is
 * kept apart from deciding, so the choice depends on its argument alone.
 */
#include "hosts/sound/SoundRoute.h"

#include <cstdlib>

namespace zorabel {

namespace {

// A variable set to an empty text counts as unset.
bool isSet(const std::optional<std::string>& value) {
  return value && !value->empty();
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

}  // namespace

SoundRoute chooseSoundRoute(const SoundEnvironment& environment) {
  const bool overSsh = isSet(environment.sshConnection) || isSet(environment.sshTty);
  return overSsh ? SoundRoute::bell : SoundRoute::device;
}

SoundEnvironment readSoundEnvironment() {
  return {variable("SSH_CONNECTION"), variable("SSH_TTY")};
}

}  // namespace zorabel

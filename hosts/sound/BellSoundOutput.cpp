/*
 * Rings the bell callback, if there is one, once for each tone that can sound.
 */
#include "hosts/sound/BellSoundOutput.h"

namespace zorabel {

bool ringsBell(const ToneRequest& tone) {
  return tone.hz > 0 && tone.divisor > 0 && tone.fineSteps > 0;
}

void BellSoundOutput::play(const ToneRequest& tone) {
  if (ringBell_ && ringsBell(tone))
    ringBell_();
}

}  // namespace zorabel

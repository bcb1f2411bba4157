// The program's icon: a corner of its own screen, drawn by its own renderer.
#pragma once

#include "tools/Png.h"

namespace zorabel {

// The icon as a square of `size` pixels: the cells scaled up by the largest whole multiple
// that fits, centred on a transparent ground.
RgbaImage iconImage(int size);

}  // namespace zorabel

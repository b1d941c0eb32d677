#pragma once

#include "context/context.h"

namespace shell {

// The 32 x 32 window icon, decoded from icons/32x32.png when the shell was built.
RgbaImage default_window_icon();

}  // namespace shell

// Equal to the bit (see platform/math/SameBits.h), under the game's namespace.
#pragma once

#include "platform/math/SameBits.h"

namespace stilts {

using platform::SameBits;

}  // namespace stilts

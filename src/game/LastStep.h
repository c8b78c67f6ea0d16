// Marks the top step of a finish staircase. Reaching it ends the attempt as a
// win whatever the columns still hold, so no staircase can be climbed past.
#pragma once

#include "platform/core/Component.h"

namespace stilts {

class LastStep : public platform::Component {};

}  // namespace stilts

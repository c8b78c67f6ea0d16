#include "platform/audio/Sound.h"

#include <algorithm>
#include <cmath>

namespace platform {

float Sound::Peak() const {
  float peak = 0;
  for (float s : samples_) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace platform

/*
 * Defines the single shared clock state, constant-initialized before any dynamic initializer runs.
 */
#include "platform/services/Time.h"

namespace platform {

constinit Time::State Time::state_;

}  // namespace platform

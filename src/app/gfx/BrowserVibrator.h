// The browser's vibration call (navigator.vibrate) for the device service; on
// the desktop there is none, and the settings show vibration as unavailable.
#pragma once

#include "platform/services/Device.h"

namespace stilts::app {

platform::Device::Vibrator BrowserVibrator();

}  // namespace stilts::app

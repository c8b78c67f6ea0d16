// Common base of the scene registry's event arguments, so a handler can be
// written against any of them.
#pragma once

namespace stilts {

class OrvaneEventArgs {
 public:
  virtual ~OrvaneEventArgs() = 0;

 protected:
  OrvaneEventArgs() = default;
  OrvaneEventArgs(const OrvaneEventArgs&) = default;
  OrvaneEventArgs& operator=(const OrvaneEventArgs&) = default;
};

inline OrvaneEventArgs::~OrvaneEventArgs() = default;

}  // namespace stilts

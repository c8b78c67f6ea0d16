// A name with a number after it ("C3"), built by appending: GCC 12 at -O3 warns
// falsely (-Wrestrict) on the shorter "C" + std::to_string(i) in some tests.
#pragma once

#include <string>

namespace stilts::test {

inline std::string Numbered(const char* prefix, long long n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

}  // namespace stilts::test

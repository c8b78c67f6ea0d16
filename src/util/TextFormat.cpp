#include "util/TextFormat.h"

#include <charconv>

namespace stilts {

void TextFormat::AppendInt(std::string& out, int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

std::string TextFormat::Reserved(size_t capacity) {
  std::string s;
  s.reserve(capacity);
  return s;
}

void TextFormat::AppendShortest(std::string& out, float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

}  // namespace stilts

/*
 * Checks JSON values and converts them for component fields, and keeps the tables of registered
 * component types and enums. ReadField in the header picks the reader for a member's type; the
 * readers throw FieldError with the problem alone, and the callers up the chain add the place.
 * Enum fields come back to the registry's single instance for their names, so an enum has to be
 * registered before its names can be read.
 */
#include "platform/content/ComponentRegistry.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace detail {

float ReadFloat(const Json& j) {
  if (!j.is_number()) throw FieldError("expected a number, found " + JsonKind::Of(j));
  // Read as a double first: 1e39 would not fit a float, and 1e400 is already infinite.
  double v = j.get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kMaxContentNumber)
    throw FieldError("the number " + j.dump() + " is out of range (numbers here are from -" +
                     std::to_string(static_cast<long>(kMaxContentNumber)) + " to " +
                     std::to_string(static_cast<long>(kMaxContentNumber)) + ")");
  return static_cast<float>(v);
}

void CheckIntegerRange(const Json& j, long long min, unsigned long long max) {
  bool ok;
  // Values above the signed 64-bit maximum are held as unsigned, and reading them as signed would
  // make them negative. min is not tested here, so it must not be above zero; the type minimums
  // that ReadField passes never are.
  if (j.is_number_unsigned()) {
    ok = j.get<unsigned long long>() <= max;
  } else {
    long long v = j.get<long long>();
    // Negative values must skip the cast, which would turn -1 into the largest unsigned number.
    // For an unsigned field min is 0, so -1 already fails the first test.
    ok = v >= min && (v < 0 || static_cast<unsigned long long>(v) <= max);
  }
  if (!ok)
    throw FieldError("the whole number " + j.dump() + " is out of range (from " +
                     std::to_string(min) + " to " + std::to_string(max) + ")");
}

static void ReadFloats(const Json& j, float* out, size_t n, const char* what) {
  if (!j.is_array() || j.size() != n)
    throw FieldError(std::string("expected ") + what + ", a list of " + std::to_string(n) +
                     " numbers");
  for (size_t i = 0; i < n; ++i) out[i] = ReadFloat(j[i]);
}

Vec3 ReadVec3(const Json& j) {
  float f[3];
  ReadFloats(j, f, 3, "a vector");
  return {f[0], f[1], f[2]};
}

Vec2 ReadVec2(const Json& j) {
  float f[2];
  ReadFloats(j, f, 2, "a 2D vector");
  return {f[0], f[1]};
}

Color ReadColor(const Json& j) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    // Six hex digits exactly: "#12zz34" or "#-00001" is no colour.
    auto digit = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    unsigned v = 0;
    bool ok = s.size() == 7 && s[0] == '#';
    for (size_t i = 1; ok && i < 7; ++i) {
      const int d = digit(s[i]);
      ok = d >= 0;
      // After a bad digit d is -1 and v is meaningless, but ok is false by then, so v goes unused.
      // "#ff8000" ends as 0xff8000, giving red 1, green 128/255, blue 0.
      v = v * 16 + static_cast<unsigned>(d);
    }
    if (ok) return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
    throw FieldError("expected a colour \"#rrggbb\", found " + QuotedText::Of(s));
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha stays 1 when the list has three numbers. List values are not held to 0..1, only to
    // ReadFloat's range.
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) f[i] = ReadFloat(j[i]);
    return {f[0], f[1], f[2], f[3]};
  }
  throw FieldError("expected a colour, \"#rrggbb\" or a list of 3 or 4 numbers");
}

const std::map<std::string, int>* EnumNames(std::type_index t) {
  return ComponentRegistry::Instance().EnumNames(t);
}

void CheckEnumNumber(int v, const std::map<std::string, int>& names) {
  std::vector<std::pair<int, const std::string*>> known;
  for (const auto& [name, value] : names) {
    if (value == v) return;
    known.emplace_back(value, &name);
  }
  // The map runs in name order; sorting puts the message in value order, as in "Low (0), High
  // (2)".
  std::sort(known.begin(), known.end());
  std::string list;
  for (const auto& [value, name] : known) {
    if (!list.empty()) list += ", ";
    list += *name + " (" + std::to_string(value) + ")";
  }
  throw FieldError(std::to_string(v) + " is not a known value (expected " + list + ")");
}

}  // namespace detail

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry r;
  return r;
}

const ComponentTypeInfo* ComponentRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::string ComponentRegistry::NameOf(const Component* c) const {
  if (!c) return {};
  // Looks up the object's dynamic type, so an unregistered subclass of a registered type gives an
  // empty name. A type registered under two names reports the later one.
  auto it = byType_.find(std::type_index(typeid(*c)));
  return it == byType_.end() ? std::string{} : it->second;
}

const std::map<std::string, int>* ComponentRegistry::EnumNames(std::type_index t) const {
  auto it = enums_.find(t);
  return it == enums_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : types_) out.push_back(k);
  return out;
}

// Pointers handed out by Find and EnumNames dangle after this, so they must not be kept across it.
void ComponentRegistry::Clear() {
  types_.clear();
  byType_.clear();
  enums_.clear();
}

void ComponentRegistry::ResetTypeStatics() const {
  for (const auto& [name, info] : types_)
    if (info.resetStatics) info.resetStatics();
}

}  // namespace platform

// Component types by name, with the fields that scene files may set.
// Each component class describes itself next to its definition:
//
//   void PlayerMover::Describe(platform::ComponentType<PlayerMover>& t) {
//     t.Field("RunSpeed", &PlayerMover::RunSpeed).Field("anmPlayer", &PlayerMover::anmPlayer);
//   }
//
// and its folder's registration function calls registry.Register<PlayerMover>("PlayerMover").
// A type whose static fields live for a session gives a static ResetStatics();
// the host calls it when a session starts.
// Field types: bool, integers, float, double, std::string, Vec2, Vec3, Color, enums (number
// or registered name), Ref<Node>, Ref<component>, records with a static Describe(RecordType&),
// and std::vector of any of these.
//
// Module content (registry, scene files): stands on core; never includes physics,
// anim, widgets or audio, whose types register themselves here.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"
#include "platform/services/JsonKind.h"
#include "platform/services/QuotedText.h"

namespace platform {

using Json = nlohmann::json;

// A problem with one value; the loader adds the file and the place.
class FieldError : public std::runtime_error {
 public:
  explicit FieldError(const std::string& m) : std::runtime_error(m) {}
};

// What reading a value may need from the loader: deferred reference resolution.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Node named by a reference text, seen from the node that holds the field.
  // Throws FieldError when nothing is there.
  virtual Node* ResolveNode(const std::string& ref, Node* from) = 0;
  // Runs after every node of the file exists; place names the value for errors.
  virtual void Defer(std::function<void()> fn) = 0;
  virtual Node* CurrentNode() const = 0;
  virtual const std::string& CurrentPlace() const = 0;
  // Registered type name of a component, for "path:Type" references.
  virtual std::string TypeNameOf(const Component* c) const = 0;
};

template <class R>
class RecordType;

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Elem = T;
};
template <class T>
concept Record = requires(RecordType<T>& r) {
  T::Describe(r);
};

const std::map<std::string, int>* EnumNames(std::type_index t);
// Throws FieldError unless v is the value of one of the names.
void CheckEnumNumber(int v, const std::map<std::string, int>& names);

// Any number a scene sets (positions, sizes, speeds, times) is finite and at
// most this far from zero: far beyond any real value, and safe for physics.
constexpr double kMaxContentNumber = 1000000;
// Throws FieldError naming the number and the range when it does not fit.
float ReadFloat(const Json& j);
void CheckIntegerRange(const Json& j, long long min, unsigned long long max);
Vec3 ReadVec3(const Json& j);
Vec2 ReadVec2(const Json& j);
Color ReadColor(const Json& j);

}  // namespace detail

template <class F>
void ReadField(const Json& j, F& out, LoadContext& ctx);

// The described fields of a plain record type (arrays of records are common fields).
template <class R>
class RecordType {
 public:
  using Reader = std::function<void(R&, const Json&, LoadContext&)>;
  template <class F>
  RecordType& Field(const std::string& name, F R::*member) {
    readers_[name] = [member](R& r, const Json& j, LoadContext& ctx) {
      ReadField(j, r.*member, ctx);
    };
    return *this;
  }
  const std::map<std::string, Reader>& Readers() const { return readers_; }

 private:
  std::map<std::string, Reader> readers_;
};

template <class R>
const RecordType<R>& RecordInfo() {
  static const RecordType<R> info = [] {
    RecordType<R> t;
    R::Describe(t);
    return t;
  }();
  return info;
}

template <class F>
void ReadField(const Json& j, F& out, LoadContext& ctx) {
  if constexpr (std::is_same_v<F, bool>) {
    if (!j.is_boolean()) throw FieldError("expected true or false, found " + JsonKind::Of(j));
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<F>) {
    if (j.is_number_integer()) {
      detail::CheckIntegerRange(j, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max());
      const int v = j.get<int>();
      // A number must be one of the names' values: "space": 9 is no space.
      if (const auto* names = detail::EnumNames(std::type_index(typeid(F))))
        detail::CheckEnumNumber(v, *names);
      out = static_cast<F>(v);
    } else if (j.is_string()) {
      const auto* names = detail::EnumNames(std::type_index(typeid(F)));
      if (!names) throw FieldError("expected a number, found a string");
      auto it = names->find(j.get<std::string>());
      if (it == names->end())
        throw FieldError("unknown value " + QuotedText::Of(j.get<std::string>()));
      out = static_cast<F>(it->second);
    } else {
      throw FieldError("expected a name or a number, found " + JsonKind::Of(j));
    }
  } else if constexpr (std::is_integral_v<F>) {
    if (!j.is_number_integer()) throw FieldError("expected an integer, found " + JsonKind::Of(j));
    detail::CheckIntegerRange(j, static_cast<long long>(std::numeric_limits<F>::min()),
                              static_cast<unsigned long long>(std::numeric_limits<F>::max()));
    out = j.get<F>();
  } else if constexpr (std::is_floating_point_v<F>) {
    out = static_cast<F>(detail::ReadFloat(j));
  } else if constexpr (std::is_same_v<F, std::string>) {
    if (!j.is_string()) throw FieldError("expected a string, found " + JsonKind::Of(j));
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<F, Vec3>) {
    out = detail::ReadVec3(j);
  } else if constexpr (std::is_same_v<F, Vec2>) {
    out = detail::ReadVec2(j);
  } else if constexpr (std::is_same_v<F, Color>) {
    out = detail::ReadColor(j);
  } else if constexpr (detail::IsRef<F>::value) {
    using T = typename detail::IsRef<F>::Target;
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      out = nullptr;
      return;
    }
    if (!j.is_string()) throw FieldError("expected a reference (a path), found " + JsonKind::Of(j));
    std::string ref = j.get<std::string>();
    Node* from = ctx.CurrentNode();
    std::string place = ctx.CurrentPlace();
    F* target = &out;
    ctx.Defer([target, ref, from, place, &ctx] {
      std::string path = ref, type;
      if constexpr (!std::is_base_of_v<Node, T>) {
        size_t colon = ref.rfind(':');
        if (colon != std::string::npos) {
          path = ref.substr(0, colon);
          type = ref.substr(colon + 1);
        }
      }
      Node* n = ctx.ResolveNode(path, from);
      if constexpr (std::is_base_of_v<Node, T>) {
        *target = Ref<T>(static_cast<T*>(n));
      } else {
        T* found = nullptr;
        for (const auto& c : n->Components()) {
          auto* t = dynamic_cast<T*>(c.get());
          if (t && (type.empty() || ctx.TypeNameOf(c.get()) == type)) {
            found = t;
            break;
          }
        }
        if (!found)
          throw FieldError("node \"" + path + "\" has no " +
                           (type.empty() ? std::string("matching") : type) + " component");
        *target = Ref<T>(found);
      }
      (void)place;
    });
  } else if constexpr (detail::IsVector<F>::value) {
    if (!j.is_array()) throw FieldError("expected a list, found " + JsonKind::Of(j));
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        ReadField(j[i], out[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  } else if constexpr (detail::Record<F>) {
    if (!j.is_object()) throw FieldError("expected an object, found " + JsonKind::Of(j));
    const auto& readers = RecordInfo<F>().Readers();
    for (auto it = j.begin(); it != j.end(); ++it) {
      auto r = readers.find(it.key());
      if (r == readers.end()) throw FieldError("unknown field \"" + it.key() + "\"");
      try {
        r->second(out, it.value(), ctx);
      } catch (const FieldError& e) {
        throw FieldError("." + it.key() + ": " + e.what());
      }
    }
  } else {
    static_assert(sizeof(F) == 0, "field type cannot be read from a scene file");
  }
}

struct ComponentTypeInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<Component>()> create;
  uint32_t callbackMask = 0;
  std::map<std::string, std::function<void(Component*, const Json&, LoadContext&)>> fields;
  // For each field that sets one member (not a Custom one): takes the member's
  // value from a component of this type, and gives what sets it on another.
  // Copies of a prefab are stamped so, without reading its values again.
  using Setter = std::function<void(Component*)>;
  std::map<std::string, std::function<Setter(const Component*)>> captures;
  // The type's static fields back to their first values (a static ResetStatics()).
  void (*resetStatics)() = nullptr;
};

template <class T>
class ComponentType {
 public:
  explicit ComponentType(ComponentTypeInfo& info) : info_(info) {}
  template <class F, class Base>
  ComponentType& Field(const std::string& name, F Base::*member) {
    static_assert(std::is_base_of_v<Base, T>);
    info_.fields[name] = [member](Component* c, const Json& j, LoadContext& ctx) {
      ReadField(j, static_cast<T*>(c)->*member, ctx);
    };
    info_.captures[name] = [member](const Component* from) -> ComponentTypeInfo::Setter {
      return [member, value = static_cast<const T*>(from)->*member](Component* c) {
        static_cast<T*>(c)->*member = value;
      };
    };
    return *this;
  }
  // A field set through code (for values that are not plain members).
  ComponentType& Custom(const std::string& name,
                        std::function<void(T&, const Json&, LoadContext&)> fn) {
    info_.fields[name] = [fn](Component* c, const Json& j, LoadContext& ctx) {
      fn(*static_cast<T*>(c), j, ctx);
    };
    info_.captures.erase(name);  // what it sets is its own affair: read every time
    return *this;
  }

 private:
  ComponentTypeInfo& info_;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  template <class T>
  ComponentType<T> Register(const std::string& name) {
    ComponentTypeInfo& info = types_[name];
    info.name = name;
    info.type = std::type_index(typeid(T));
    info.create = [] { return std::make_unique<T>(); };
    info.callbackMask = CallbackMaskOf<T>();
    info.fields.clear();
    info.captures.clear();
    info.resetStatics = nullptr;
    if constexpr (requires { T::ResetStatics(); }) info.resetStatics = &T::ResetStatics;
    byType_[info.type] = name;
    ComponentType<T> t(info);
    if constexpr (requires(ComponentType<T> & x) { T::Describe(x); }) T::Describe(t);
    return t;
  }
  template <class E>
  void RegisterEnum(std::map<std::string, int> names) {
    enums_[std::type_index(typeid(E))] = std::move(names);
  }

  const ComponentTypeInfo* Find(const std::string& name) const;
  std::string NameOf(const Component* c) const;
  const std::map<std::string, int>* EnumNames(std::type_index t) const;
  std::vector<std::string> Names() const;

  // Forgets every type and enum (the host registers them again at its start).
  void Clear();
  // Sets the static fields of every registered type back to their first values,
  // so a new session of the game starts as the first did.
  void ResetTypeStatics() const;

 private:
  std::map<std::string, ComponentTypeInfo> types_;
  std::map<std::type_index, std::string> byType_;
  std::map<std::type_index, std::map<std::string, int>> enums_;
};

}  // namespace platform

#include "platform/content/SceneFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/core/Layers.h"
#include "platform/core/Runtime.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Error.h"
#include "platform/services/JsonLimits.h"
#include "platform/services/Log.h"
#include "platform/services/QuotedText.h"

namespace platform {

namespace {

struct GeneratorEntry {
  // Copied into the delayed build by DeferGenerate, so that build does not depend on this entry
  // still being registered.
  SceneFile::Generator generate;
  // May be empty; such a generator runs during the load even under an inactive node.
  SceneFile::Checker check;
};
// A local static is constructed on the first call, so a generator can be registered during static
// initialization of another source file.
std::map<std::string, GeneratorEntry>& Generators() {
  static std::map<std::string, GeneratorEntry> g;
  return g;
}

// A problem at a place; turned into the one error of the load.
struct PlaceError {
  // In the form Loader::Place gives, such as "nodes[0](Player).components[1](Text).fontSize".
  std::string place;
  std::string problem;
};

// Nodes one load may build, generated and included ones too: far above the
// largest scene, and low enough that includes repeating each other stop early.
constexpr size_t kMaxNodes = 200000;
// Colliders whose nodes stand within one cell of a unit: the game's densest
// places hold a few (a cube's pair, a wall's rows, a corner and its zone).
constexpr int kMaxCollidersInACell = 64;
// Content knows colliders by their registered name only (the layers keep the
// physics out of reach here).
constexpr const char* kColliderType = "BoxCollider";

using Cell = std::array<int64_t, 3>;
struct CellHash {
  size_t operator()(const Cell& c) const {
    uint64_t h = 0;
    for (int64_t v : c) h = (h ^ static_cast<uint64_t>(v)) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

bool IsListKey(const std::string& key) {
  return key == "components" || key == "children";
}

// A node description with its include merged in, without copying either:
// the node's own values win; its "components" and "children" lists follow the
// included ones.
struct NodeDesc {
  // Neither pointer owns its Json: own must outlive this object, and base points into the loader's
  // includes_ map.
  const Json* own = nullptr;
  const Json* base = nullptr;  // the expanded include, or nullptr
  std::string from;            // "<file>" of the include, for places

  // "" for the node's own values, "<file>" for those that come from its include.
  std::string Origin(const Json* list, const std::string& key) const {
    // Compares addresses, not contents, because with joined lists both sides have the key and only
    // the address tells which list this is.
    bool inherited = base && base->contains(key) && list == &(*base)[key];
    return inherited ? from : std::string();
  }
  std::string Origin(const std::string& key) const {
    return base && !own->contains(key) ? from : std::string();
  }

  // Joining needs an array on both sides. If either is something else, the node's own value
  // replaces the included one, and the builder then checks what kind it is.
  bool Joined(const std::string& key) const {
    return base && IsListKey(key) && own->contains(key) && base->contains(key) &&
           (*own)[key].is_array() && (*base)[key].is_array();
  }
  bool Contains(const std::string& key) const {
    return own->contains(key) || (base && base->contains(key));
  }
  // The value in force (the node's own list for joined lists; see Lists).
  const Json& operator[](const std::string& key) const {
    // Call only when Contains(key) is true: without an include base is null, and the const
    // operator[] of Json must not be given a key that is absent.
    if (own->contains(key)) return (*own)[key];
    return (*base)[key];
  }
  // The lists under key in order: the included one, then the node's own.
  std::vector<const Json*> Lists(const std::string& key) const {
    // With included components [A, B] and own components [C] this gives two lists, so the node
    // gets A, B, C in that order.
    if (Joined(key)) return {&(*base)[key], &(*own)[key]};
    if (Contains(key)) return {&(*this)[key]};
    return {};
  }
  template <class Fn>
  void ForEachKey(Fn fn) const {
    // Visits each key once: the node's own keys first, then the included ones it does not
    // override. "include" is left out because it has been expanded by now.
    for (auto it = own->begin(); it != own->end(); ++it)
      if (it.key() != "include") fn(it.key());
    if (base)
      for (auto it = base->begin(); it != base->end(); ++it)
        if (!own->contains(it.key())) fn(it.key());
  }
};

class Loader : public LoadContext {
 public:
  Loader(std::string file, Scene& scene, std::filesystem::path contentDir)
      : file_(std::move(file)), scene_(scene), contentDir_(std::move(contentDir)) {}

  // A reference starting with "." or ".." as a whole step is walked from the given node; other
  // references are looked up from the top of the scene. "../A/B" goes to the parent, then to A,
  // then to B.
  Node* ResolveNode(const std::string& ref, Node* from) override {
    Node* n = nullptr;
    if (ref.rfind("./", 0) == 0 || ref.rfind("../", 0) == 0 || ref == "." || ref == "..") {
      n = from;
      std::string_view rest = ref;
      // Takes one step off the front each time round. A failed step leaves n null, which ends the
      // walk and becomes the error below.
      while (n && !rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part == ".") continue;
        if (part == "..") {
          n = n->RawParent();
          continue;
        }
        n = n->Find(part);
      }
    } else {
      n = scene_.Find(ref);
    }
    // The scene root is refused only as the final target, so a relative path may pass through it
    // on its way to a sibling.
    if (!n || n->IsSceneRoot()) throw FieldError("no node at \"" + ref + "\"");
    return n;
  }

  // The place is saved with the function because places_ will have moved on when RunDeferred calls
  // it.
  void Defer(std::function<void()> fn) override { deferred_.push_back({std::move(fn), Place()}); }
  Node* CurrentNode() const override { return current_; }
  const std::string& CurrentPlace() const override {
    // The returned reference is to this one string, so the next call overwrites it; copy it to
    // keep it.
    cachedPlace_ = Place();
    return cachedPlace_;
  }
  std::string TypeNameOf(const Component* c) const override {
    return ComponentRegistry::Instance().NameOf(c);
  }

  void Push(std::string part) { places_.push_back(std::move(part)); }
  void Pop() { places_.pop_back(); }
  // Joins the parts, with "/" before one that does not start with "." or "[". "nodes[0](Cube1)",
  // "<prefabs/cube.json>" and ".scale" give "nodes[0](Cube1)/<prefabs/cube.json>.scale". Empty
  // parts are skipped, which lets callers push an empty origin and still pair it with a Pop.
  std::string Place() const {
    std::string out;
    for (const std::string& p : places_) {
      if (p.empty()) continue;
      if (!out.empty() && p[0] != '.' && p[0] != '[') out += '/';
      out += p;
    }
    return out.empty() ? "top level" : out;
  }
  // Reads the place stack as it stands, so call it before popping the part that the problem
  // belongs to.
  [[noreturn]] void Fail(const std::string& problem) const { throw PlaceError{Place(), problem}; }

  Node* BuildNode(const Json& desc, Node* parent, int depth = 0);
  // Counts a node against the load's budget.
  void CountNode() {
    if (++nodes_ > kMaxNodes)
      Fail("the scene builds more than " + std::to_string(kMaxNodes) +
           " nodes (the limit; do includes repeat each other?)");
  }
  // Colliders are counted by place as they are built: a file that piles many
  // in one place (includes repeating a cube) would have the physics test
  // every pair of them every step.
  void CountColliders(Node* n) {
    for (const auto& c : n->Components())
      if (ComponentRegistry::Instance().NameOf(c.get()) == kColliderType) {
        CountColliderAt(n);
        return;
      }
  }
  void CountColliderAt(Node* n) {
    const Vec3 p = n->Position();
    // Cells of one unit, the size of the game's largest cubes; far places share the edge cell.
    auto cell = [](float v) {
      return static_cast<int64_t>(std::floor(std::clamp(v, -1e9f, 1e9f)));
    };
    const Cell key{cell(p.x), cell(p.y), cell(p.z)};
    if (++collidersAt_[key] > kMaxCollidersInACell)
      Fail("more than " + std::to_string(kMaxCollidersInACell) + " colliders within one unit of (" +
           std::to_string(key[0]) + ", " + std::to_string(key[1]) + ", " + std::to_string(key[2]) +
           ") (the limit; the physics would test each pair of them every step: do includes "
           "repeat a node in one place?)");
  }
  void RunDeferred() {
    for (size_t i = 0; i < deferred_.size(); ++i) {
      try {
        deferred_[i].fn();
      } catch (const FieldError& e) {
        throw PlaceError{deferred_[i].place, e.what()};
      }
    }
    deferred_.clear();
  }
  Scene& GetScene() { return scene_; }
  void SetCurrent(Node* n) { current_ = n; }
  // A loader of nodes built aside (CheckNode), kept for the whole load so that
  // its include files are read once.
  Loader& Probe() {
    if (!probe_) {
      aside_ = std::make_unique<Scene>("<check>", -1);
      probe_ = std::make_unique<Loader>(file_, *aside_, contentDir_);
    }
    return *probe_;
  }
  const std::string& File() const { return file_; }
  const std::filesystem::path& ContentDirectory() const { return contentDir_; }
  bool FirstInLoad(const std::string& key) { return namedInLoad_.insert(key).second; }

 private:
  // An included file's node found plain when first built (no children, no
  // generator, nothing left to resolve): its later uses are stamped from it
  // without reading the description again. The first stamped copy reads the
  // fields and keeps each member's value as its reading left it, before the
  // component is attached (and perhaps woken); the copies after it take those
  // values, and read only the fields that are set through code.
  struct Stamp {
    bool plain = false;
    std::string name = "Node";
    const std::string* tag = nullptr;
    int layer = -1;
    int active = -1;
    const Json *position = nullptr, *rotation = nullptr, *scale = nullptr;
    struct Part {
      const ComponentTypeInfo* info = nullptr;
      int enabled = -1;
      struct Field {
        const std::string* key;
        const std::function<void(Component*, const Json&, LoadContext&)>* read;
        const Json* value;
        const std::function<ComponentTypeInfo::Setter(const Component*)>* capture;  // or null
        ComponentTypeInfo::Setter set;  // the value of the first stamped reading
      };
      std::vector<Field> fields;
    };
    std::vector<Part> parts;
    bool collider = false;
    bool captured = false;  // the fields' setters hold their values
  };
  static bool StampableOwn(const Json& own);
  static Stamp MakeStamp(const Json& base);
  Node* BuildFromStamp(Stamp& st, const std::string* name, const Vec3* position,
                       const Vec3* rotation, const std::string& include, Node* parent);

 public:
  // A node that includes a file and gives it a name and a position.
  Node* BuildInstance(const std::string& include, const std::string& name, Vec3 position,
                      Node* parent) {
    auto inc = includes_.find(include);
    if (inc != includes_.end()) {
      // Stamps are keyed by the address of the expanded description, the same pointer that Expand
      // returns as base.
      auto st = stamps_.find(&inc->second);
      if (st != stamps_.end() && st->second.plain)
        return BuildFromStamp(st->second, &name, &position, nullptr, include, parent);
    }
    // The first copy of a file takes this way, which reads the file and records its stamp. If the
    // file is plain, the next copies skip building this Json.
    return BuildNode(Json{{"include", include},
                          {"name", name},
                          {"position", {position.x, position.y, position.z}}},
                     parent);
  }

 private:
  Node* BuildNodeSlow(const NodeDesc& d, Node* parent, int depth);

  NodeDesc Expand(const Json& desc, int depth);
  void ReadTransform(const NodeDesc& d, Node* n);
  void AddComponents(const Json& list, size_t first, Node* n);
  void DeferGenerate(const GeneratorEntry& entry, const Json& params, Node* n);

  struct Deferred {
    std::function<void()> fn;
    std::string place;
  };
  std::string file_;
  Scene& scene_;
  std::filesystem::path contentDir_;
  std::vector<std::string> places_;
  mutable std::string cachedPlace_;
  std::vector<Deferred> deferred_;
  std::map<std::string, Json> includes_;  // expanded include files of this load
  std::set<std::string> namedInLoad_;     // FirstInLoad
  std::map<const Json*, Stamp> stamps_;   // by the expanded include in includes_
  Node* current_ = nullptr;
  size_t nodes_ = 0;
  std::unordered_map<Cell, int, CellHash> collidersAt_;
  std::unique_ptr<Scene> aside_;  // before probe_: outlives it
  std::unique_ptr<Loader> probe_;
};

Json ParseJson(const std::string& text, const std::string& shownAs) {
  // Comes before the parse so that a text breaking the limits does not reach the parser.
  if (std::string problem = JsonLimits::Check(text); !problem.empty())
    throw Error(shownAs + ": " + problem);
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    throw Error(shownAs + ": not valid JSON: " + e.what());
  }
}

// Scene and prefab files are kept for the process (every load of a scene
// asks for the same ones again); an edited file is read and parsed anew.
std::shared_ptr<const Json> ReadJsonFile(const std::filesystem::path& path,
                                         const std::string& shownAs) {
  return ContentFile::ReadJson(path, BoundedFile::kSceneLimit).JsonOrThrow(shownAs);
}

// The node description with its "include" expanded: included values first, ours on top.
NodeDesc Loader::Expand(const Json& desc, int depth) {
  if (!desc.is_object()) Fail("a node must be an object, found " + JsonKind::Of(desc));
  if (!desc.contains("include")) return {&desc, nullptr, {}};
  if (depth > 16) Fail("includes nest too deep (a loop?)");
  const Json& inc = desc["include"];
  if (!inc.is_string()) Fail("\"include\" must be a file name");
  std::string rel = inc.get<std::string>();
  if (rel.empty()) Fail("\"include\" is empty: name a file inside the content folder");
  if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/'))
    Fail("\"include\" must name a file inside the content folder");
  // A level includes the same cube file hundreds of times: read and expand it once per load.
  auto cached = includes_.find(rel);
  if (cached == includes_.end()) {
    std::shared_ptr<const Json> base;
    try {
      base = ReadJsonFile(contentDir_ / rel, QuotedText::Escaped(rel));
    } catch (const Error& e) {
      Fail(std::string("include failed: ") + e.what());
    }
    Push("<" + QuotedText::Escaped(rel) + ">");
    NodeDesc inner = Expand(*base, depth + 1);
    Json merged;
    if (inner.base) {
      // Flattened once per file; later uses share it.
      merged = *inner.base;
      inner.ForEachKey([&](const std::string& key) {
        if (inner.Joined(key)) {
          for (const auto& x : (*inner.own)[key]) merged[key].push_back(x);
        } else if (inner.own->contains(key)) {
          merged[key] = (*inner.own)[key];
        }
      });
    } else {
      merged = *base;
    }
    Pop();
    cached = includes_.emplace(rel, std::move(merged)).first;
  }
  return {&desc, &cached->second, "<" + QuotedText::Escaped(rel) + ">"};
}

void Loader::ReadTransform(const NodeDesc& d, Node* n) {
  // A FieldError leaves before the matching Pop, so the place still ends with the key being read
  // when Fail builds its message.
  try {
    if (d.Contains("position")) {
      Push(d.Origin("position") + ".position");
      n->SetLocalPosition(detail::ReadVec3(d["position"]));
      Pop();
    }
    if (d.Contains("rotation")) {
      Push(d.Origin("rotation") + ".rotation");
      n->SetLocalEulerAngles(detail::ReadVec3(d["rotation"]));
      Pop();
    }
    if (d.Contains("scale")) {
      Push(d.Origin("scale") + ".scale");
      const Json& s = d["scale"];
      // A single number scales all three axes alike: 2 becomes {2, 2, 2}.
      if (s.is_number()) {
        float f = detail::ReadFloat(s);
        n->SetLocalScale({f, f, f});
      } else {
        n->SetLocalScale(detail::ReadVec3(s));
      }
      Pop();
    }
  } catch (const FieldError& e) {
    Fail(e.what());
  }
}

// first is the number of components already added from the included list. With two of them, the
// node's own first component is reported as components[2].
void Loader::AddComponents(const Json& list, size_t first, Node* n) {
  if (!list.is_array()) Fail("\"components\" must be a list");
  for (size_t k = 0; k < list.size(); ++k) {
    const Json& c = list[k];
    size_t i = first + k;
    Push(".components[" + std::to_string(i) + "]");
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      Fail("a component needs a \"type\" name");
    std::string type = c["type"].get<std::string>();
    const ComponentTypeInfo* info = ComponentRegistry::Instance().Find(type);
    if (!info) Fail("unknown component type " + QuotedText::Of(type));
    Pop();
    // Pushed again with the type name, which is known only now, so that field errors show which
    // component they belong to.
    Push(".components[" + std::to_string(i) + "](" + type + ")");
    std::unique_ptr<Component> comp = info->create();
    Component* raw = comp.get();
    // The node is set before any field is read, so a reader can already reach it through the
    // component.
    raw->SetNode(n);
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type" || key == "//") continue;
      if (key == "enabled") {
        if (!it.value().is_boolean()) Fail("\"enabled\" must be true or false");
        raw->SetEnabled(it.value().get<bool>());
        continue;
      }
      auto f = info->fields.find(key);
      if (f == info->fields.end()) Fail("unknown field " + QuotedText::Of(key) + " of " + type);
      Push("." + key);
      try {
        // The reader gets the loader as its context, through which it can ask for the current node
        // or defer work.
        f->second(raw, it.value(), *this);
      } catch (const FieldError& e) {
        Fail(e.what());
      }
      Pop();
    }
    // Attached only after its fields were read. Until then comp owns it, so a failing field
    // destroys the component instead of leaving it half set on the node.
    n->AttachComponent(std::move(comp), info->callbackMask);
    Pop();
  }
}

// The generator's input is checked now; its nodes are built, with a loader of
// their own, when the node is first activated. A problem then (a prefab that
// broke since the load) is logged and leaves the node empty.
void Loader::DeferGenerate(const GeneratorEntry& entry, const Json& params, Node* n) {
  // Runs inside the caller's try block, so a problem found here becomes an error of the load with
  // its place.
  entry.check(params, *this);
  // Everything is captured by value: the build may run long after this Loader and the parsed scene
  // file are gone.
  scene_.DeferBuild(n, [gen = entry.generate, params, file = file_, dir = contentDir_,
                        place = Place()](Node& node) {
    Loader later(file, *node.GetScene(), dir);
    // The saved place becomes the first part, so later errors read as if they came from the load.
    // It also gives the stack the non-empty part that BuildNode needs.
    later.Push(place);
    later.SetCurrent(&node);
    // Children listed in the scene file are already there by activation, so their count is kept
    // and only what the generator added is removed on failure.
    const size_t had = node.ChildrenStorage().size();
    std::string problem;
    try {
      gen(params, &node, later);
      // This loader's deferred work has no BuildAll to run it, so it is run here, inside the try,
      // where its errors are caught too.
      later.RunDeferred();
      return;
    } catch (const PlaceError& e) {
      problem = file + ": at " + e.place + ": " + e.problem;
    } catch (const std::exception& e) {
      problem = file + ": at " + place + ": " + e.what();
    }
    node.ChildrenStorage().resize(had);
    Log::Error(problem);
  });
}

// A use of an include that only names and places it.
bool Loader::StampableOwn(const Json& own) {
  for (auto it = own.begin(); it != own.end(); ++it) {
    const std::string& key = it.key();
    if (key == "include" || key == "//") continue;
    if (key == "name") {
      if (!it->is_string() || it->get_ref<const std::string&>().find('/') != std::string::npos)
        return false;
    } else if (key == "position" || key == "rotation") {
      try {
        // Read only to see whether it is valid. A bad value returns false, so the full build reads
        // it again and reports it with its place.
        detail::ReadVec3(*it);
      } catch (const FieldError&) {
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

Loader::Stamp Loader::MakeStamp(const Json& base) {
  Stamp st;
  if (!base.is_object()) return st;
  for (auto it = base.begin(); it != base.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = *it;
    if (key == "//") continue;
    if (key == "name" && v.is_string()) {
      st.name = v.get<std::string>();
    } else if (key == "tag" && v.is_string()) {
      st.tag = &v.get_ref<const std::string&>();
    } else if (key == "layer") {
      st.layer = v.is_string() ? Layers::NameToLayer(v.get<std::string>())
                               : (v.is_number_integer() ? v.get<int>() : -1);
      if (st.layer < 0 || st.layer >= Layers::kCount) return st;
    } else if (key == "active" && v.is_boolean()) {
      st.active = v.get<bool>() ? 1 : 0;
    } else if (key == "position") {
      st.position = &v;
    } else if (key == "rotation") {
      st.rotation = &v;
    } else if (key == "scale") {
      st.scale = &v;
    } else if (key == "components" && v.is_array()) {
      for (const Json& c : v) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) return st;
        Stamp::Part part;
        part.info = ComponentRegistry::Instance().Find(c["type"].get<std::string>());
        if (!part.info) return st;
        for (auto f = c.begin(); f != c.end(); ++f) {
          if (f.key() == "type" || f.key() == "//") continue;
          if (f.key() == "enabled") {
            if (!f->is_boolean()) return st;
            part.enabled = f->get<bool>() ? 1 : 0;
          } else {
            auto read = part.info->fields.find(f.key());
            if (read == part.info->fields.end()) return st;
            auto capture = part.info->captures.find(f.key());
            part.fields.push_back(
                {&f.key(),
                 &read->second,
                 &*f,
                 capture == part.info->captures.end() ? nullptr : &capture->second,
                 {}});
          }
        }
        st.collider = st.collider || part.info->name == kColliderType;
        st.parts.push_back(std::move(part));
      }
    } else {
      return st;  // children, a generator, or anything the usual way must read
    }
  }
  st.plain = true;
  return st;
}

// The same steps as BuildNodeSlow for a stamp; the description was read once
// already, so only the use's own name and placement are new.
Node* Loader::BuildFromStamp(Stamp& st, const std::string* name, const Vec3* position,
                             const Vec3* rotation, const std::string& include, Node* parent) {
  CountNode();
  const size_t deferred = deferred_.size();
  Node* n = scene_.CreateNode(name ? *name : st.name, parent);
  n->ReserveComponents(st.parts.size());
  Node* outer = current_;
  current_ = n;
  if (st.tag) n->SetTag(*st.tag);
  if (st.layer >= 0) n->SetLayer(st.layer);
  if (st.active >= 0) n->SetActive(st.active == 1);
  if (position)
    n->SetLocalPosition(*position);
  else if (st.position)
    n->SetLocalPosition(detail::ReadVec3(*st.position));
  if (rotation)
    n->SetLocalEulerAngles(*rotation);
  else if (st.rotation)
    n->SetLocalEulerAngles(detail::ReadVec3(*st.rotation));
  if (st.scale) {
    if (st.scale->is_number()) {
      const float f = detail::ReadFloat(*st.scale);
      n->SetLocalScale({f, f, f});
    } else {
      n->SetLocalScale(detail::ReadVec3(*st.scale));
    }
  }
  for (size_t i = 0; i < st.parts.size(); ++i) {
    Stamp::Part& part = st.parts[i];
    std::unique_ptr<Component> comp = part.info->create();
    Component* raw = comp.get();
    raw->SetNode(n);
    if (part.enabled >= 0) raw->SetEnabled(part.enabled == 1);
    for (Stamp::Part::Field& f : part.fields) {
      if (st.captured && f.set) {
        f.set(raw);
        continue;
      }
      try {
        (*f.read)(raw, *f.value, *this);
        if (!st.captured && f.capture) f.set = (*f.capture)(raw);
      } catch (const FieldError& e) {
        // The place as the usual way names it.
        places_.back() += "(" + QuotedText::Escaped(n->Name()) + ")";
        Push("<" + QuotedText::Escaped(include) + ">");
        Push(".components[" + std::to_string(i) + "](" + part.info->name + ")");
        Push("." + *f.key);
        Fail(e.what());
      }
    }
    n->AttachComponent(std::move(comp), part.info->callbackMask);
  }
  if (st.collider) CountColliderAt(n);
  // A reading that left something to resolve later is no value to copy.
  st.captured = st.captured || deferred_.size() == deferred;
  current_ = outer;
  return n;
}

// The caller must have pushed a place part first, because the node's name is appended to the last
// one. Depth counts nested children, while nested includes are counted separately by Expand.
Node* Loader::BuildNode(const Json& rawDesc, Node* parent, int depth) {
  if (depth > 64) Fail("nodes nest deeper than 64 levels (the limit)");
  NodeDesc d = Expand(rawDesc, 0);
  // Nodes without an include, and uses that change more than name and placement, take the full
  // build.
  if (!d.base || !StampableOwn(*d.own)) return BuildNodeSlow(d, parent, depth);
  auto found = stamps_.find(d.base);
  if (found != stamps_.end()) {
    if (!found->second.plain) return BuildNodeSlow(d, parent, depth);
    const Json& own = *d.own;
    auto name = own.find("name");
    auto pos = own.find("position");
    auto rot = own.find("rotation");
    Vec3 p{}, r{};
    // StampableOwn has already read these values once without an error.
    if (pos != own.end()) p = detail::ReadVec3(*pos);
    if (rot != own.end()) r = detail::ReadVec3(*rot);
    return BuildFromStamp(found->second,
                          name != own.end() ? &name->get_ref<const std::string&>() : nullptr,
                          pos != own.end() ? &p : nullptr, rot != own.end() ? &r : nullptr,
                          own["include"].get_ref<const std::string&>(), parent);
  }
  // The first use is built the usual way; it tells whether its parts leave
  // anything to resolve after the load.
  const size_t deferred = deferred_.size();
  Node* n = BuildNodeSlow(d, parent, depth);
  Stamp st = MakeStamp(*d.base);
  // If the deferred list grew, a component has something to resolve after the load, and the file
  // is kept on the full build.
  st.plain = st.plain && deferred_.size() == deferred;
  stamps_.emplace(d.base, std::move(st));
  return n;
}

Node* Loader::BuildNodeSlow(const NodeDesc& d, Node* parent, int depth) {
  static const std::set<std::string> kKeys = {"name",     "tag",      "layer", "active",
                                              "position", "rotation", "scale", "components",
                                              "children", "generate", "//"};
  std::string name = "Node";
  if (d.Contains("name")) {
    if (!d["name"].is_string()) Fail("\"name\" must be a string");
    name = d["name"].get<std::string>();
    if (name.find('/') != std::string::npos) Fail("a node name cannot hold '/'");
  }
  places_.back() += "(" + QuotedText::Escaped(name) + ")";  // errors below name the node
  d.ForEachKey([&](const std::string& key) {
    if (!kKeys.count(key)) Fail("unknown key " + QuotedText::Of(key));
  });
  CountNode();
  Node* n = scene_.CreateNode(name, parent);
  Node* outer = current_;
  current_ = n;
  if (d.Contains("tag")) {
    if (!d["tag"].is_string()) Fail("\"tag\" must be a string");
    n->SetTag(d["tag"].get<std::string>());
  }
  if (d.Contains("layer")) {
    const Json& l = d["layer"];
    int layer = -1;
    if (l.is_number_integer()) {
      if (l.get<int64_t>() >= 0 && l.get<int64_t>() < Layers::kCount) layer = l.get<int>();
    } else if (l.is_string()) {
      layer = Layers::NameToLayer(l.get<std::string>());
    }
    if (layer < 0 || layer >= Layers::kCount)
      Fail("unknown layer " + QuotedText::Of(l.is_string() ? l.get<std::string>() : l.dump()));
    n->SetLayer(layer);
  }
  if (d.Contains("active")) {
    if (!d["active"].is_boolean()) Fail("\"active\" must be true or false");
    n->SetActive(d["active"].get<bool>());
  }
  ReadTransform(d, n);
  size_t components = 0;
  for (const Json* list : d.Lists("components")) {
    Push(d.Origin(list, "components"));
    AddComponents(*list, components, n);
    Pop();
    components += list->size();
  }
  CountColliders(n);
  if (d.Contains("generate")) {
    const Json& g = d["generate"];
    Push(".generate");
    if (!g.is_object() || !g.contains("type") || !g["type"].is_string())
      Fail("\"generate\" needs a \"type\"");
    auto it = Generators().find(g["type"].get<std::string>());
    if (it == Generators().end())
      Fail("unknown generator " + QuotedText::Of(g["type"].get<std::string>()));
    try {
      if (it->second.check && !n->ActiveSelf())
        DeferGenerate(it->second, g, n);
      else
        it->second.generate(g, n, *this);
    } catch (const PlaceError&) {
      throw;
    } catch (const Error& e) {
      Fail(e.what());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    Pop();
  }
  size_t children = 0;
  for (const Json* ch : d.Lists("children")) {
    if (!ch->is_array()) Fail("\"children\" must be a list");
    std::string origin = d.Origin(ch, "children");
    for (size_t i = 0; i < ch->size(); ++i) {
      Push(origin + ".children[" + std::to_string(children + i) + "]");
      BuildNode((*ch)[i], n, depth + 1);
      Pop();
    }
    children += ch->size();
  }
  current_ = outer;
  return n;
}

// Falls back to a path relative to the working directory when no Runtime exists.
std::filesystem::path ContentDir() {
  if (Runtime::Exists()) return Runtime::Current().ContentDir();
  return "content";
}

// The single place where errors of a load become a platform::Error. The scene's nodes are released
// first, so a caller that catches the error does not find half a tree.
void BuildAll(Loader& loader, const Json& j, Scene& scene, const std::string& shownAs) {
  try {
    if (!j.is_object() || !j.contains("nodes") || !j["nodes"].is_array())
      throw PlaceError{"top level", "a scene file is an object with a \"nodes\" list"};
    // "scene" is accepted but not read here.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "nodes" && it.key() != "//" && it.key() != "scene")
        throw PlaceError{"top level", "unknown key \"" + it.key() + "\""};
    const Json& nodes = j["nodes"];
    for (size_t i = 0; i < nodes.size(); ++i) {
      loader.Push("nodes[" + std::to_string(i) + "]");
      loader.BuildNode(nodes[i], nullptr);
      loader.Pop();
    }
    // After the loop over all top-level nodes, so that a component in nodes[0] can refer to
    // something in nodes[1]. Still inside the try, so a reference that fails also empties the
    // scene.
    loader.RunDeferred();
  } catch (const PlaceError& e) {
    scene.ReleaseNodes();
    throw Error(shownAs + ": at " + e.place + ": " + e.problem);
  } catch (const std::exception& e) {
    scene.ReleaseNodes();
    throw Error(shownAs + ": " + e.what());
  }
}

}  // namespace

void SceneFile::RegisterGenerator(const std::string& type, Generator g, Checker check) {
  // Registering a type again replaces its earlier entry.
  Generators()[type] = {std::move(g), std::move(check)};
}

void SceneFile::ClearGenerators() {
  Generators().clear();
}

void SceneFile::Build(const std::filesystem::path& file, Scene& scene) {
  std::filesystem::path dir = ContentDir();
  std::string shownAs = file.lexically_relative(dir).string();
  if (shownAs.empty() || shownAs.rfind("..", 0) == 0) shownAs = file.string();
  // The name may come from an option: control bytes in it are shown escaped.
  shownAs = QuotedText::Escaped(shownAs, 400);
  std::shared_ptr<const Json> j = ReadJsonFile(file, shownAs);
  Loader loader(shownAs, scene, dir);
  BuildAll(loader, *j, scene, shownAs);
}

void SceneFile::BuildFromText(const std::string& text, const std::string& name, Scene& scene) {
  // The text does not come through ReadJsonFile, so the size limit for scene files is applied
  // here, before parsing.
  if (text.size() > BoundedFile::kSceneLimit)
    throw Error(name + ": is larger than the limit of " + std::to_string(BoundedFile::kSceneLimit) +
                " bytes");
  Json j = ParseJson(text, name);
  Loader loader(name, scene, ContentDir());
  BuildAll(loader, j, scene, name);
}

void SceneFile::CheckNode(const Json& desc, LoadContext& ctx) {
  // The Loader type is private to this source file, so the context has to be the one a generator
  // or checker was given; another LoadContext is refused.
  auto* loader = dynamic_cast<Loader*>(&ctx);
  if (!loader) throw Error("SceneFile::CheckNode needs the scene loader's context");
  Loader& probe = loader->Probe();
  // The probe's place stack starts empty, so the real loader's place goes in first and errors
  // point to the generate entry being checked.
  probe.Push(loader->Place());
  probe.Push("<generated>");
  // Built without a parent in the probe's scene, where the node stays until the loader is
  // destroyed. An error leaves as a PlaceError and ends the real load.
  probe.BuildNode(desc, nullptr);
  probe.Pop();
  probe.Pop();
}

bool SceneFile::FirstInLoad(const std::string& key, LoadContext& ctx) {
  auto* loader = dynamic_cast<Loader*>(&ctx);
  if (!loader) throw Error("SceneFile::FirstInLoad needs the scene loader's context");
  // The record belongs to this one Loader; the probe keeps its own.
  return loader->FirstInLoad(key);
}

Node* SceneFile::BuildInclude(const std::string& include, const std::string& name, Vec3 position,
                              Node* parent, LoadContext& ctx) {
  auto* loader = dynamic_cast<Loader*>(&ctx);
  if (!loader) throw Error("SceneFile::BuildInclude needs the scene loader's context");
  // Gives the node a place part of its own. Its name is appended to the last part, which would
  // otherwise be the generator's.
  loader->Push("<generated>");
  Node* n = loader->BuildInstance(include, name, position, parent);
  loader->Pop();
  return n;
}

Node* SceneFile::BuildNode(const Json& desc, Node* parent, LoadContext& ctx) {
  auto* loader = dynamic_cast<Loader*>(&ctx);
  if (!loader) throw Error("SceneFile::BuildNode needs the scene loader's context");
  loader->Push("<generated>");
  // Work deferred by this node waits in the same loader, so its references can reach nodes that
  // the generator makes afterwards.
  Node* n = loader->BuildNode(desc, parent);
  loader->Pop();
  return n;
}

}  // namespace platform

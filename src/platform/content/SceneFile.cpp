#include "platform/content/SceneFile.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Error.h"
#include "platform/core/Layers.h"
#include "platform/core/Runtime.h"

namespace platform {

namespace {

std::map<std::string, SceneFile::Generator>& Generators() {
  static std::map<std::string, SceneFile::Generator> g;
  return g;
}

// A problem at a place; turned into the one error of the load.
struct PlaceError {
  std::string place;
  std::string problem;
};

class Loader : public LoadContext {
 public:
  Loader(std::string file, Scene& scene, std::filesystem::path contentDir)
      : file_(std::move(file)), scene_(scene), contentDir_(std::move(contentDir)) {}

  Node* ResolveNode(const std::string& ref, Node* from) override {
    Node* n = nullptr;
    if (ref.rfind("./", 0) == 0 || ref.rfind("../", 0) == 0 || ref == "." || ref == "..") {
      n = from;
      std::string_view rest = ref;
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
    if (!n || n->IsSceneRoot()) throw FieldError("no node at \"" + ref + "\"");
    return n;
  }

  void Defer(std::function<void()> fn) override { deferred_.push_back({std::move(fn), Place()}); }
  Node* CurrentNode() const override { return current_; }
  const std::string& CurrentPlace() const override {
    cachedPlace_ = Place();
    return cachedPlace_;
  }
  std::string TypeNameOf(const Component* c) const override {
    return ComponentRegistry::Instance().NameOf(c);
  }

  void Push(std::string part) { places_.push_back(std::move(part)); }
  void Pop() { places_.pop_back(); }
  std::string Place() const {
    std::string out;
    for (const std::string& p : places_) {
      if (!out.empty() && p[0] != '.' && p[0] != '[') out += '/';
      out += p;
    }
    return out.empty() ? "top level" : out;
  }
  [[noreturn]] void Fail(const std::string& problem) const { throw PlaceError{Place(), problem}; }

  Node* BuildNode(const Json& desc, Node* parent, int depth = 0);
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

 private:
  Json Expand(const Json& desc, int depth);
  void ReadTransform(const Json& d, Node* n);
  void AddComponents(const Json& list, Node* n);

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
  Node* current_ = nullptr;
};

Json ReadJsonFile(const std::filesystem::path& path, const std::string& shownAs) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(shownAs + ": cannot open the file");
  std::stringstream buf;
  buf << in.rdbuf();
  try {
    return Json::parse(buf.str());
  } catch (const Json::exception& e) {
    throw Error(shownAs + ": not valid JSON: " + e.what());
  }
}

// The node description with its "include" merged in: included values first, ours on top.
Json Loader::Expand(const Json& desc, int depth) {
  if (!desc.is_object()) Fail("a node must be an object, found " + detail::JsonTypeName(desc));
  if (!desc.contains("include")) return desc;
  if (depth > 16) Fail("includes nest too deep (a loop?)");
  const Json& inc = desc["include"];
  if (!inc.is_string()) Fail("\"include\" must be a file name");
  std::string rel = inc.get<std::string>();
  if (rel.find("..") != std::string::npos || (!rel.empty() && rel[0] == '/'))
    Fail("\"include\" must name a file inside the content folder");
  // A level includes the same cube file hundreds of times: read and expand it once per load.
  auto cached = includes_.find(rel);
  if (cached == includes_.end()) {
    Json base;
    try {
      base = ReadJsonFile(contentDir_ / rel, rel);
    } catch (const Error& e) {
      Fail(std::string("include failed: ") + e.what());
    }
    Push("<" + rel + ">");
    base = Expand(base, depth + 1);
    Pop();
    cached = includes_.emplace(rel, std::move(base)).first;
  }
  Json merged = cached->second;
  for (auto it = desc.begin(); it != desc.end(); ++it) {
    if (it.key() == "include") continue;
    if ((it.key() == "components" || it.key() == "children") && merged.contains(it.key()) &&
        merged[it.key()].is_array() && it.value().is_array()) {
      for (const auto& x : it.value()) merged[it.key()].push_back(x);
    } else {
      merged[it.key()] = it.value();
    }
  }
  return merged;
}

void Loader::ReadTransform(const Json& d, Node* n) {
  try {
    if (d.contains("position")) {
      Push(".position");
      n->SetLocalPosition(detail::ReadVec3(d["position"]));
      Pop();
    }
    if (d.contains("rotation")) {
      Push(".rotation");
      n->SetLocalEulerAngles(detail::ReadVec3(d["rotation"]));
      Pop();
    }
    if (d.contains("scale")) {
      Push(".scale");
      const Json& s = d["scale"];
      if (s.is_number()) {
        float f = s.get<float>();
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

void Loader::AddComponents(const Json& list, Node* n) {
  if (!list.is_array()) Fail("\"components\" must be a list");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    Push(".components[" + std::to_string(i) + "]");
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      Fail("a component needs a \"type\" name");
    std::string type = c["type"].get<std::string>();
    const ComponentTypeInfo* info = ComponentRegistry::Instance().Find(type);
    if (!info) Fail("unknown component type \"" + type + "\"");
    Pop();
    Push(".components[" + std::to_string(i) + "](" + type + ")");
    std::unique_ptr<Component> comp = info->create();
    Component* raw = comp.get();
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
      if (f == info->fields.end()) Fail("unknown field \"" + key + "\" of " + type);
      Push("." + key);
      try {
        f->second(raw, it.value(), *this);
      } catch (const FieldError& e) {
        Fail(e.what());
      }
      Pop();
    }
    n->AttachComponent(std::move(comp), info->callbackMask);
    Pop();
  }
}

Node* Loader::BuildNode(const Json& rawDesc, Node* parent, int depth) {
  if (depth > 64) Fail("nodes nest too deep");
  Json d = Expand(rawDesc, 0);
  static const std::set<std::string> kKeys = {"name",     "tag",      "layer", "active",
                                              "position", "rotation", "scale", "components",
                                              "children", "generate", "//"};
  std::string name = "Node";
  if (d.contains("name")) {
    if (!d["name"].is_string()) Fail("\"name\" must be a string");
    name = d["name"].get<std::string>();
    if (name.find('/') != std::string::npos) Fail("a node name cannot hold '/'");
  }
  places_.back() += "(" + name + ")";  // errors below name the node
  for (auto it = d.begin(); it != d.end(); ++it)
    if (!kKeys.count(it.key())) Fail("unknown key \"" + it.key() + "\"");
  Node* n = scene_.CreateNode(name, parent);
  Node* outer = current_;
  current_ = n;
  if (d.contains("tag")) {
    if (!d["tag"].is_string()) Fail("\"tag\" must be a string");
    n->SetTag(d["tag"].get<std::string>());
  }
  if (d.contains("layer")) {
    const Json& l = d["layer"];
    int layer = l.is_number_integer()
                    ? l.get<int>()
                    : (l.is_string() ? Layers::NameToLayer(l.get<std::string>()) : -1);
    if (layer < 0 || layer >= Layers::kCount) Fail("unknown layer " + l.dump());
    n->SetLayer(layer);
  }
  if (d.contains("active")) {
    if (!d["active"].is_boolean()) Fail("\"active\" must be true or false");
    n->SetActive(d["active"].get<bool>());
  }
  ReadTransform(d, n);
  if (d.contains("components")) AddComponents(d["components"], n);
  if (d.contains("generate")) {
    const Json& g = d["generate"];
    Push(".generate");
    if (!g.is_object() || !g.contains("type") || !g["type"].is_string())
      Fail("\"generate\" needs a \"type\"");
    auto it = Generators().find(g["type"].get<std::string>());
    if (it == Generators().end())
      Fail("unknown generator \"" + g["type"].get<std::string>() + "\"");
    try {
      it->second(g, n, *this);
    } catch (const PlaceError&) {
      throw;
    } catch (const Error& e) {
      Fail(e.what());
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    Pop();
  }
  if (d.contains("children")) {
    const Json& ch = d["children"];
    if (!ch.is_array()) Fail("\"children\" must be a list");
    for (size_t i = 0; i < ch.size(); ++i) {
      Push(".children[" + std::to_string(i) + "]");
      BuildNode(ch[i], n, depth + 1);
      Pop();
    }
  }
  current_ = outer;
  return n;
}

std::filesystem::path ContentDir() {
  if (Runtime::Exists()) return Runtime::Current().ContentDir();
  return "content";
}

void BuildAll(Loader& loader, const Json& j, Scene& scene, const std::string& shownAs) {
  try {
    if (!j.is_object() || !j.contains("nodes") || !j["nodes"].is_array())
      throw PlaceError{"top level", "a scene file is an object with a \"nodes\" list"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "nodes" && it.key() != "//" && it.key() != "scene")
        throw PlaceError{"top level", "unknown key \"" + it.key() + "\""};
    const Json& nodes = j["nodes"];
    for (size_t i = 0; i < nodes.size(); ++i) {
      loader.Push("nodes[" + std::to_string(i) + "]");
      loader.BuildNode(nodes[i], nullptr);
      loader.Pop();
    }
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

void SceneFile::RegisterGenerator(const std::string& type, Generator g) {
  Generators()[type] = std::move(g);
}

void SceneFile::Build(const std::filesystem::path& file, Scene& scene) {
  std::filesystem::path dir = ContentDir();
  std::string shownAs = file.lexically_relative(dir).string();
  if (shownAs.empty() || shownAs.rfind("..", 0) == 0) shownAs = file.string();
  Json j = ReadJsonFile(file, shownAs);
  Loader loader(shownAs, scene, dir);
  BuildAll(loader, j, scene, shownAs);
}

void SceneFile::BuildFromText(const std::string& text, const std::string& name, Scene& scene) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::exception& e) {
    throw Error(name + ": not valid JSON: " + e.what());
  }
  Loader loader(name, scene, ContentDir());
  BuildAll(loader, j, scene, name);
}

Node* SceneFile::BuildNode(const Json& desc, Node* parent, LoadContext& ctx) {
  auto* loader = dynamic_cast<Loader*>(&ctx);
  if (!loader) throw Error("SceneFile::BuildNode needs the scene loader's context");
  loader->Push("<generated>");
  Node* n = loader->BuildNode(desc, parent);
  loader->Pop();
  return n;
}

}  // namespace platform

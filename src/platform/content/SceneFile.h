// Scene files: JSON descriptions of a node tree and the components on each
// node with their field values.
//
//   { "nodes": [ { "name": "Player", "tag": "Player", "layer": "Default",
//                  "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": 1,
//                  "active": true,
//                  "components": [ { "type": "PlayerMover", "RunSpeed": 4,
//                                    "anmPlayer": "Player/Model:Animator" } ],
//                  "children": [ ... ] },
//                { "include": "prefabs/cube.json", "name": "Cube1", "position": [1, 0, 0] },
//                { "name": "Track", "generate": { "type": "Track", "file": "levels/01.track" } } ]
//                }
//
// References are paths from the top of the scene ("Canvas/Coin/Text"), or
// relative to the node holding the field ("./Child", "../Sibling"), with an
// optional ":Type" to pick a component. A bad file raises one platform::Error
// naming the file, the place in it and the problem, and builds nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Scene.h"

namespace platform {

class SceneFile {
 public:
  // Expands a "generate" entry into children of node. Throws FieldError (or any
  // exception) to report a problem; the loader adds file and place.
  using Generator = std::function<void(const Json& params, Node* node, LoadContext& ctx)>;
  // Reads what a generator needs and throws on a problem, without building
  // into the scene (it may CheckNode the kinds of node it makes). A generator
  // that has one expands under a node that starts inactive only when that node
  // is first activated: the load checks it and builds nothing.
  using Checker = std::function<void(const Json& params, LoadContext& ctx)>;
  static void RegisterGenerator(const std::string& type, Generator g, Checker check = {});
  // Forgets every generator (the host registers them again at its start).
  static void ClearGenerators();

  // Builds the file's nodes into scene (not started). On error the scene is left empty.
  static void Build(const std::filesystem::path& file, Scene& scene);
  // The same from text; name stands for the file in messages.
  static void BuildFromText(const std::string& text, const std::string& name, Scene& scene);
  // Builds one node description (with its children) under parent, resolving
  // references inside the scene. Used by generators for prefab-like pieces.
  static Node* BuildNode(const Json& desc, Node* parent, LoadContext& ctx);
  // The same as BuildNode of {"include": include, "name": name, "position": position},
  // without the description: a generator's many copies of one prefab.
  static Node* BuildInclude(const std::string& include, const std::string& name, Vec3 position,
                            Node* parent, LoadContext& ctx);
  // Builds one node description aside, in a scene of its own that is then
  // dropped, so that its file's and fields' problems surface now, as the
  // load's error. References are not followed (they are, when it is built).
  static void CheckNode(const Json& desc, LoadContext& ctx);
  // True the first time key is named in this load: what a checker needs to
  // check once however many entries of the load use it.
  static bool FirstInLoad(const std::string& key, LoadContext& ctx);
};

}  // namespace platform

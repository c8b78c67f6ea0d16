/*
 * Holds a tree of nodes under a root that counts and top-level lists leave out, the builds put off
 * for some nodes, and the lists of components to draw. A drawable remembers its scene, list and
 * slot, so it can be removed without a search, while moves and removals gather until
 * TakeDrawChanges hands them over.
 */
#include "platform/core/Scene.h"

namespace platform {

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), root_(std::make_unique<Node>("<root>")) {
  root_->MarkSceneRoot();
  root_->SetSceneRecursive(this);
}

Scene::~Scene() {
  for (auto& list : drawables_)
    for (Component* c : list) {
      // Cleared while the components still exist, so that none points back to a scene that is
      // gone.
      c->Host().drawScene = nullptr;
      c->Host().drawMoved = false;
    }
  for (auto& list : drawables_) list.clear();
  pendingBuilds_.clear();
  ReleaseNodes();
}

void Scene::DeferBuild(Node* node, Build build) {
  pendingBuilds_[node] = std::move(build);
  node->SetPendingBuild(true);
}

void Scene::RunPendingBuild(Node* node) {
  auto it = pendingBuilds_.find(node);
  node->SetPendingBuild(false);
  if (it == pendingBuilds_.end()) return;
  // Taken out of the map, and the flag cleared, before the build runs, so that it may defer
  // another build for the same node.
  Build build = std::move(it->second);
  pendingBuilds_.erase(it);
  build(*node);
}

void Scene::AddDrawable(DrawList list, Component* c) {
  Component::HostState& h = c->Host();
  if (h.drawScene) h.drawScene->RemoveDrawable(c);
  h.drawScene = this;
  h.drawList = list;
  h.drawSlot = static_cast<int>(drawables_[list].size());
  drawables_[list].push_back(c);
  orderChanged_[list] = true;
  if (list == kMeshes) NoteDrawableMoved(c);
}

// Swapping lets both sides keep their storage. True comes back on the first call, when the caller
// has to take in the full lists, as earlier removals were not recorded.
bool Scene::TakeDrawChanges(DrawChanges& out) {
  out.moved.clear();
  out.removed.clear();
  std::swap(out.moved, drawChanges_.moved);
  std::swap(out.removed, drawChanges_.removed);
  for (Component* c : out.moved) c->Host().drawMoved = false;
  const bool first = !drawChangesTaken_;
  drawChangesTaken_ = true;
  return first;
}

void Scene::RemoveDrawable(Component* c) {
  Component::HostState& h = c->Host();
  if (h.drawScene != this) return;
  std::vector<Component*>& v = drawables_[h.drawList];
  auto slot = static_cast<size_t>(h.drawSlot);
  // The last entry fills the gap: removing B from [A, B, C, D] gives [A, D, C], with D's slot now
  // 1.
  v[slot] = v.back();
  v[slot]->Host().drawSlot = static_cast<int>(slot);
  v.pop_back();
  orderChanged_[h.drawList] = true;
  if (h.drawList == kMeshes && drawChangesTaken_) drawChanges_.removed.push_back(c);
  if (h.drawMoved) {
    std::erase(drawChanges_.moved, c);
    h.drawMoved = false;
  }
  h.drawScene = nullptr;
  h.drawList = -1;
  h.drawSlot = -1;
}

void Scene::ReleaseNodes() {
  root_->ChildrenStorage().clear();
}

Node* Scene::CreateNode(std::string name, Node* parent) {
  return (parent ? parent : root_.get())->CreateChild(std::move(name));
}

Node* Scene::Find(std::string_view path) const {
  return root_->Find(path);
}

// Searches depth first, a node before its children. An inactive node is skipped with its whole
// subtree, so asking ActiveSelf is enough.
static Node* FindByNameIn(Node* n, std::string_view name, bool includeInactive) {
  for (int i = 0; i < n->ChildCount(); ++i) {
    Node* c = n->GetChild(i);
    if (!includeInactive && !c->ActiveSelf()) continue;
    if (c->Name() == name) return c;
    if (Node* f = FindByNameIn(c, name, includeInactive)) return f;
  }
  return nullptr;
}

Node* Scene::FindByName(std::string_view name, bool includeInactive) const {
  return FindByNameIn(root_.get(), name, includeInactive);
}

std::vector<Node*> Scene::TopLevelNodes() const {
  std::vector<Node*> out;
  for (int i = 0; i < root_->ChildCount(); ++i) out.push_back(root_->GetChild(i));
  return out;
}

static size_t CountNodes(const Node* n) {
  size_t c = 1;
  for (int i = 0; i < n->ChildCount(); ++i) c += CountNodes(n->GetChild(i));
  return c;
}

size_t Scene::NodeCount() const {
  return CountNodes(root_.get()) - 1;
}

}  // namespace platform

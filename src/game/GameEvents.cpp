/*
 * Keeps one process-wide list of listeners and calls them one after another inside Raise, in the
 * order they joined, so the calls are done by the time Raise returns.
 */
#include "game/GameEvents.h"

#include <algorithm>

namespace stilts {

namespace {

// Built on first use, so it exists whichever static initialiser asks for it first.
std::vector<GameEventListener*>& Listeners() {
  static std::vector<GameEventListener*> list = [] {
    std::vector<GameEventListener*> v;
    v.reserve(16);
    return v;
  }();
  return list;
}

}  // namespace

void GameEvents::AddListener(GameEventListener* listener) {
  auto& list = Listeners();
  // Null and repeats are dropped: joining twice still brings one call per event.
  if (listener && std::find(list.begin(), list.end(), listener) == list.end())
    list.push_back(listener);
}

void GameEvents::RemoveListener(GameEventListener* listener) {
  auto& list = Listeners();
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void GameEvents::Raise(const GameEvent& e) {
  // By index: a listener may leave (or another join) while it is told.
  auto& list = Listeners();
  for (size_t i = 0; i < list.size(); ++i) list[i]->OnGameEvent(e);
}

void GameEvents::Raise(GameEventKind kind) {
  GameEvent e;
  e.kind = kind;
  Raise(e);
}

size_t GameEvents::ListenerCount() {
  return Listeners().size();
}

}  // namespace stilts

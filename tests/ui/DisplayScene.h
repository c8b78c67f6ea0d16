// The in-game display built in code, with every child it looks for.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"

namespace stilts::test {

// Owns nothing: the pointers lead into the scene handed to Build and go stale with it.
struct DisplayScene {
  platform::Node* root = nullptr;
  GameUI* ui = nullptr;
  platform::Node* tip = nullptr;
  std::vector<platform::Node*> levels;
  std::vector<platform::Node*> players;

  // Paths start below the canvas, as in "Coin/Text". Tip, Levels and Players are separate roots,
  // so they are reached through the fields.
  platform::Node* At(const std::string& path) const { return root->Find(path); }
  // Here and in TextAt the node has to exist, because the lookup result is used at once. Check an
  // optional child with At first.
  platform::Button* ButtonAt(const std::string& path) const {
    return At(path)->GetComponent<platform::Button>();
  }
  platform::Text* TextAt(const std::string& path) const {
    return At(path)->GetComponent<platform::Text>();
  }

  // Build into a scene that has not started: Tip and the two lists are filled in after the GameUI
  // is added, and have to be complete when start-up chooses a layout and a model.
  static DisplayScene Build(platform::Scene& s, int levelCount, int playerCount,
                            bool withCaption = true, bool withClose = true) {
    DisplayScene d;
    d.root = s.CreateNode("Canvas");
    s.CreateNode("btnSetup", d.root)->AddComponent<platform::Button>();
    s.CreateNode("Text", s.CreateNode("Coin", d.root))->AddComponent<platform::Text>();
    if (withCaption)
      s.CreateNode("LV", s.CreateNode("Level", d.root))->AddComponent<platform::Text>();
    s.CreateNode("btnShop", d.root)->AddComponent<platform::Button>();
    platform::Node* setup = s.CreateNode("Setup", d.root);
    if (withClose) s.CreateNode("btnClose", setup)->AddComponent<platform::Button>();
    setup->SetActive(false);
    s.CreateNode("GameWin", d.root)->SetActive(false);
    s.CreateNode("GameFail", d.root)->SetActive(false);
    s.CreateNode("FXDiamond", d.root);
    d.tip = s.CreateNode("Tip");

    d.ui = d.root->AddComponent<GameUI>();
    d.ui->Tip = d.tip;
    platform::Node* levels = s.CreateNode("Levels");
    for (int i = 0; i < levelCount; ++i) {
      // The entries are left active, so finding a single active one later proves that the display
      // switched the others off.
      d.levels.push_back(s.CreateNode("Level" + std::to_string(i), levels));
      d.ui->Levels.emplace_back(d.levels.back());
    }
    platform::Node* players = s.CreateNode("Players");
    for (int i = 0; i < playerCount; ++i) {
      d.players.push_back(s.CreateNode("Player" + std::to_string(i), players));
      d.ui->Players.emplace_back(d.players.back());
    }
    return d;
  }

  // Index of the one active entry, -1 for none, -2 for more than one.
  static int ActiveIndex(const std::vector<platform::Node*>& nodes) {
    int found = -1;
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (!nodes[i]->ActiveSelf()) continue;
      // For on, off, on the scan holds 0 until the third entry, then gives -2.
      if (found != -1) return -2;
      found = static_cast<int>(i);
    }
    return found;
  }
};

}  // namespace stilts::test

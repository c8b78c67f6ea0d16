// Every component type the game's scene files may name.
#pragma once

namespace stilts {

// Safe to call more than once.
void RegisterAllComponents();

}  // namespace stilts

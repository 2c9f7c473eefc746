#pragma once
// Immediate-GUI widgets of components that draw in onGUI and keep their area as data
// (HowTo's help text area): drawn inside the ImGui frame after engine.drawGui(), in
// window pixels from the top-left corner, as an immediate-mode text area looks.
#include <vector>

#include <imgui.h>

#include "engine/engine.hpp"

namespace frontend {

void drawGuiAreas(engine::Engine& engine, const std::vector<ImFont*>& fonts);

}  // namespace frontend

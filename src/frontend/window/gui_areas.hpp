#pragma once
// Immediate-GUI widgets of components that draw in onGUI and keep their area as data
// (HowTo's help text area): drawn inside the ImGui frame after engine.drawGui(), in
// window pixels from the top-left corner, as an immediate-mode text area looks. The
// text takes the largest size up to 15 pixels at which all its lines fit the area.
#include <vector>

#include <imgui.h>

#include "engine/engine.hpp"
#include "frontend/window/layout_check.hpp"

namespace frontend {

void drawGuiAreas(engine::Engine& engine, const std::vector<ImFont*>& fonts);
// The areas drawGuiAreas draws, with the text size it picks (measure: as the fonts draw).
void guiAreaLayout(engine::Engine& engine, const TextMeasure& measure, std::vector<LayoutItem>& items);

}  // namespace frontend

#include "frontend/window/gui_areas.hpp"

#include <string>

#include "frontend/window/fonts.hpp"
#include "menus/HowTo.hpp"

namespace frontend {

void drawGuiAreas(engine::Engine& e, const std::vector<ImFont*>& fonts) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    for (auto& o : e.objects()) {
        if (o->isDestroyed() || !o->activeInHierarchy()) continue;
        auto* how = o->getComponent<HowTo>();
        if (!how || !how->isActiveAndEnabled()) continue;
        const HowTo::TextArea a = how->area();
        const ImVec2 min{a.x, a.y}, max{a.x + a.width, a.y + a.height};
        // An immediate-mode text area: a dark box, a light frame, left-aligned lines.
        dl->AddRectFilled(min, max, IM_COL32(20, 20, 24, 200), 4);
        dl->AddRect(min, max, IM_COL32(200, 200, 200, 160), 4);
        ImFont* f = nearestFont(fonts, 15);
        dl->PushClipRect(min, max, true);
        dl->AddText(f, 15, {min.x + 4, min.y + 2}, IM_COL32(235, 235, 235, 255), a.text.c_str());
        dl->PopClipRect();
    }
}

}  // namespace frontend

#include "frontend/window/ui_layer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "frontend/window/pointer_pick.hpp"

namespace frontend {

namespace {

struct PixelRect {
    ImVec2 min, max;
    bool contains(engine::Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

PixelRect pixelRect(const engine::Rect& r, const Canvas& c) {
    engine::Vec2 centre = r.screenCenter();
    engine::Vec2 a = c.toPixels({centre.x - r.size.x * 0.5f, centre.y + r.size.y * 0.5f});
    engine::Vec2 b = c.toPixels({centre.x + r.size.x * 0.5f, centre.y - r.size.y * 0.5f});
    return {{a.x, a.y}, {b.x, b.y}};
}

ImU32 rgba(const engine::Color& c, float alphaScale = 1) {
    return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, std::clamp(c.a * alphaScale, 0.0f, 1.0f)});
}

bool hasActiveTextChild(const engine::GameObject& o) {
    for (auto* ch : o.children())
        if (ch->activeInHierarchy() && ch->getComponent<engine::Text>()) return true;
    return false;
}

void centredText(ImDrawList* dl, ImFont* font, float size, const PixelRect& r, ImU32 colour, const std::string& s) {
    if (s.empty()) return;
    const float wrap = std::max(r.width(), size);
    ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, wrap, s.c_str());
    ImVec2 at{(r.min.x + r.max.x - ts.x) * 0.5f, (r.min.y + r.max.y - ts.y) * 0.5f};
    // A soft shadow keeps labels readable over the sky and the terrain.
    dl->AddText(font, size, {at.x + 1.5f, at.y + 1.5f}, IM_COL32(0, 0, 0, (colour >> IM_COL32_A_SHIFT & 0xFF) * 2 / 3),
                s.c_str(), nullptr, wrap);
    dl->AddText(font, size, at, colour, s.c_str(), nullptr, wrap);
}

}  // namespace

void UiLayer::draw(engine::Engine& e, const Canvas& canvas) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImFont* font = font_ ? font_ : ImGui::GetFont();
    const float s = canvas.scale();
    const float rounding = 6.0f * s;

    for (auto& op : e.objects()) {
        engine::GameObject& o = *op;
        if (o.isDestroyed() || !o.activeInHierarchy()) continue;
        auto* rect = o.getComponent<engine::Rect>();
        if (!rect) continue;
        // The renderer draws the blood splatter itself; a flat red rectangle would hide the view.
        if (o.name == "BloodOnScreen") continue;
        PixelRect r = pixelRect(*rect, canvas);
        const bool hovered = r.contains(pointer_);

        auto* button = o.getComponent<engine::Button>();
        const bool buttonLive = button && button->isActiveAndEnabled() && button->interactable;
        if (auto* img = o.getComponent<engine::Image>(); img && img->isActiveAndEnabled()) {
            float fill = img->fillAmount();
            if (fill < 1.0f) {
                dl->AddRectFilled(r.min, r.max, IM_COL32(20, 20, 24, 150), rounding);
                if (fill > 0) dl->AddRectFilled(r.min, {r.min.x + r.width() * fill, r.max.y}, rgba(img->color), rounding);
                dl->AddRect(r.min, r.max, IM_COL32(255, 255, 255, 120), rounding, 0, 1.5f);
            } else {
                float dim = button && !button->interactable ? 0.5f : 1.0f;
                dl->AddRectFilled(r.min, r.max, rgba(img->color, dim), rounding);
            }
        } else if (button && button->isActiveAndEnabled()) {
            dl->AddRectFilled(r.min, r.max, buttonLive ? IM_COL32(40, 60, 90, 210) : IM_COL32(50, 50, 50, 150), rounding);
        }
        if (button && button->isActiveAndEnabled()) {
            if (buttonLive && hovered) dl->AddRectFilled(r.min, r.max, IM_COL32(255, 255, 255, 40), rounding);
            if (buttonLive && pressed_.get() == button) dl->AddRectFilled(r.min, r.max, IM_COL32(0, 0, 0, 60), rounding);
            dl->AddRect(r.min, r.max, IM_COL32(255, 255, 255, buttonLive ? 170 : 70), rounding, 0, 2.0f);
            if (!hasActiveTextChild(o) && !o.getComponent<engine::Text>())
                centredText(dl, font, std::clamp(r.height() * 0.45f, 12.0f, 30.0f * s), r, IM_COL32(255, 255, 255, 235),
                            button->label.empty() ? o.name : button->label);
        }
        if (auto* slider = o.getComponent<engine::Slider>(); slider && slider->isActiveAndEnabled()) {
            float span = slider->maxValue - slider->minValue;
            float t = span > 0 ? (slider->value() - slider->minValue) / span : 0;
            float cy = (r.min.y + r.max.y) * 0.5f, h = std::max(4.0f, r.height() * 0.25f);
            dl->AddRectFilled({r.min.x, cy - h}, {r.max.x, cy + h}, IM_COL32(30, 30, 30, 200), h);
            dl->AddRectFilled({r.min.x, cy - h}, {r.min.x + r.width() * t, cy + h}, IM_COL32(240, 170, 40, 255), h);
            dl->AddCircleFilled({r.min.x + r.width() * t, cy}, std::max(8.0f, r.height() * 0.45f), IM_COL32(250, 250, 250, 255));
        }
        if (auto* field = o.getComponent<engine::InputField>(); field && field->isActiveAndEnabled()) {
            dl->AddRectFilled(r.min, r.max, IM_COL32(250, 250, 250, 230), rounding);
            dl->AddRect(r.min, r.max, editing_.get() == field ? IM_COL32(240, 170, 40, 255) : IM_COL32(90, 90, 90, 255),
                        rounding, 0, 2.0f);
            if (editing_.get() != field)
                centredText(dl, font, std::clamp(r.height() * 0.5f, 12.0f, 28.0f * s), r, IM_COL32(20, 20, 20, 255),
                            field->text);
        }
        if (auto* video = o.getComponent<engine::VideoPlayer>(); video && video->isActiveAndEnabled()) {
            dl->AddRectFilled(r.min, r.max, IM_COL32(10, 10, 14, 240), rounding);
            centredText(dl, font, 22.0f * s, r, IM_COL32(220, 220, 220, 255),
                        (video->isPlaying() ? "playing " : "") + video->clip);
        }
        if (auto* text = o.getComponent<engine::Text>(); text && text->isActiveAndEnabled())
            centredText(dl, font, std::max(8.0f, text->fontSize * s), r, rgba(text->color), text->text);
    }
    if (editing_.get()) drawEditor(canvas);
    else editBuffer_.clear();  // the edited field went away with its scene
}

void UiLayer::drawEditor(const Canvas& canvas) {
    engine::InputField* field = editing_.get();
    auto* rect = field->getComponent<engine::Rect>();
    if (!rect || !field->isActiveAndEnabled()) {
        endEdit();
        return;
    }
    PixelRect r = pixelRect(*rect, canvas);
    ImGui::SetNextWindowPos(r.min);
    ImGui::SetNextWindowSize({r.width(), r.height()});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {4, 4});
    ImGui::Begin("##inputfield", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove);
    if (font_) ImGui::PushFont(font_);
    ImGui::SetNextItemWidth(-1);
    if (focusEditor_) {
        ImGui::SetKeyboardFocusHere();
        focusEditor_ = false;
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", editBuffer_.c_str());
    size_t limit = field->characterLimit > 0 ? std::min<size_t>(field->characterLimit + 1, sizeof buf) : sizeof buf;
    bool enter = ImGui::InputText("##text", buf, limit, ImGuiInputTextFlags_EnterReturnsTrue);
    editBuffer_ = buf;
    bool lost = ImGui::IsItemDeactivated();
    if (font_) ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleVar();
    if (enter || lost) endEdit();
}

void UiLayer::endEdit() {
    engine::InputField* field = editing_.get();
    editing_ = nullptr;
    if (!field) return;
    std::string text = editBuffer_;
    editBuffer_.clear();
    field->type(text);
    events_.push_back({UiEvent::Kind::Text, field->name(), text});
}

bool UiLayer::overUi(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) const {
    return pickAt(e, canvas.toCanvas(pixel)).overUi();
}

bool UiLayer::pointerDown(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) {
    pointer_ = pixel;
    PointerTarget t = pickAt(e, canvas.toCanvas(pixel));
    // A press anywhere but on the field being edited ends that edit (focus loss).
    if (editing_.get() && t.inputField != editing_.get()) endEdit();
    if (t.button && t.button->interactable) pressed_ = t.button;
    if (t.slider) {
        dragging_ = t.slider;
        pointerMove(canvas, pixel);
    }
    if (t.inputField && t.inputField->interactable && editing_.get() != t.inputField) {
        editing_ = t.inputField;
        editBuffer_ = t.inputField->text;
        focusEditor_ = true;
    }
    return t.overUi();
}

void UiLayer::pointerMove(const Canvas& canvas, engine::Vec2 pixel) {
    pointer_ = pixel;
    engine::Slider* s = dragging_.get();
    if (!s) return;
    auto* rect = s->getComponent<engine::Rect>();
    if (!rect) return;
    PixelRect r = pixelRect(*rect, canvas);
    float t = r.width() > 0 ? std::clamp((pixel.x - r.min.x) / r.width(), 0.0f, 1.0f) : 0;
    s->setValue(s->minValue + (s->maxValue - s->minValue) * t);
}

void UiLayer::pointerUp(engine::Engine& e, const Canvas& canvas, engine::Vec2 pixel) {
    pointer_ = pixel;
    dragging_ = nullptr;
    engine::Button* b = pressed_.get();
    pressed_ = nullptr;
    if (!b) return;
    // A click is a press and a release over the same button, as on a touch screen.
    if (pickAt(e, canvas.toCanvas(pixel)).button != b) return;
    if (b->click()) events_.push_back({UiEvent::Kind::Click, b->name(), {}});
}

std::vector<UiEvent> UiLayer::takeEvents() {
    std::vector<UiEvent> out;
    out.swap(events_);
    return out;
}

}  // namespace frontend

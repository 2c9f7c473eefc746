/*
 * Builds the object trees of the house ads in code: three templates outside any scene, and card
 * groups placed under a scene's parent. Both go through addCrossPromotionCard, which creates the
 * widgets a card type needs, then the card component that points at them, then the tap binding.
 * The templates take their games from the assets passed in. The scene groups take a list, or look
 * it up on the ad root, and get no games when nothing is attached there yet.
 */
#include "ads/house/HouseAdTemplates.hpp"

#include <array>
#include <utility>

#include "ads/house/EventSystem.hpp"
#include "ads/house/EventSystemChecker.hpp"
#include "ads/house/HouseAdAssets.hpp"
#include "ads/house/ZelkCrossPromotion.hpp"
#include "ads/house/ZelkLocalBannerController.hpp"
#include "ads/house/ZelkLocalFullScreenAdController.hpp"
#include "ads/house/ZelkLocalNativeBannerController.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "platform/adnet/types.hpp"

namespace ZelkPlugin {

using CustomCrossPromotion::CustomCrossPromotionType;
using CustomCrossPromotion::ZelkCrossPromotion;
using platform::ads::AdPosition;

namespace {

// Positions count from the centre with y upwards, so the edges lie at x = ±640 and y = ±360.
constexpr engine::Vec2 kCanvas{1280, 720};
constexpr engine::Color kPanel{0.08f, 0.10f, 0.16f, 0.94f};
// Alpha 0 hides the button's image, which still has to exist as the target that catches the
// pointer.
constexpr engine::Color kInvisible{1, 1, 1, 0};

engine::GameObject* child(engine::Engine& e, engine::GameObject* parent, const char* name, engine::Vec2 position,
                          engine::Vec2 size) {
  engine::GameObject* o = e.createObject(name, parent);
  o->addComponentWith<engine::Rect>([&](engine::Rect& r) {
    r.anchoredPosition = position;
    r.size = size;
  });
  return o;
}

// Images ignore the pointer unless asked, so that icons and backgrounds don't take taps meant for
// a button.
engine::Image* image(engine::GameObject* o, engine::Color color = {}, bool catchesPointer = false) {
  return o->addComponentWith<engine::Image>([&](engine::Image& i) {
    i.color = color;
    i.raycastTarget = catchesPointer;
  });
}

engine::Text* text(engine::GameObject* o, std::string value, float fontSize) {
  return o->addComponentWith<engine::Text>([&](engine::Text& t) {
    t.text = std::move(value);
    t.fontSize = fontSize;
  });
}

// A button object named after its operation, on top of its siblings (created
// last, with a pointer-catching image), bound afterwards by the caller.
engine::Button* button(engine::Engine& e, engine::GameObject* parent, const char* operation, engine::Vec2 position,
                       engine::Vec2 size, engine::Color color, std::string label) {
  engine::GameObject* o = child(e, parent, operation, position, size);
  image(o, color, true);
  return o->addComponentWith<engine::Button>([&](engine::Button& b) { b.label = std::move(label); });
}

struct Placement {
  AdPosition position;
  engine::Vec2 centre;
};

// Centres of a box of `size` at each banner position, inside the canvas.
std::array<Placement, 7> placements(engine::Vec2 size) {
  // Half the space left over on each axis, which puts the box flush with the canvas edge. A 480 ×
  // 75 box gives x = 400 and y = 322.5, so TopLeft is centred at (-400, 322.5). A box larger than
  // the canvas would turn the signs round and swap the sides.
  const float x = (kCanvas.x - size.x) / 2, y = (kCanvas.y - size.y) / 2;
  return {{{AdPosition::Top, {0, y}},
           {AdPosition::Bottom, {0, -y}},
           {AdPosition::TopLeft, {-x, y}},
           {AdPosition::TopRight, {x, y}},
           {AdPosition::BottomLeft, {-x, -y}},
           {AdPosition::BottomRight, {x, -y}},
           {AdPosition::Center, {0, 0}}}};
}

// Keeps the showing order and drops null entries as well as games without a clip; the result may
// be empty.
std::vector<CrossPromoCreaterRef> gamesWithVideo(const std::vector<CrossPromoCreaterRef>& games) {
  std::vector<CrossPromoCreaterRef> out;
  for (const auto& g : games)
    if (g && !g->adVideo.empty()) out.push_back(g);
  return out;
}

// Returns a copy, and an empty list instead of null while no assets are attached, so callers can
// pass it straight on.
std::vector<CrossPromoCreaterRef> attachedGames(engine::Engine& e) {
  const HouseAdAssets* assets = findHouseAdAssets(e);
  return assets ? assets->games : std::vector<CrossPromoCreaterRef>{};
}

// The holders of a house banner: one object per position, each with a card.
template <class HouseBanner>
engine::GameObject* buildBannerTemplate(engine::Engine& e, const HouseAdAssets& assets, const char* name,
                                        CustomCrossPromotionType type, engine::Vec2 size, const char* buttonName) {
  engine::GameObject* root = e.createTemplate(name);
  root->addComponentWith<engine::Rect>([&](engine::Rect& r) { r.size = kCanvas; });
  std::vector<ZelkBannerPositionHolder> holders;
  for (const auto& p : placements(size)) {
    const std::string holderName = std::string("Holder") + platform::ads::adPositionName(p.position);
    engine::GameObject* holder = child(e, root, holderName.c_str(), p.centre, size);
    // The holder already carries the offset of its position, so the card sits at its centre. The
    // cards of all seven holders share one buttonName, and with it one click key suffix.
    CrossPromotionCardDef card{"Card", type, buttonName, {0, 0}, size};
    addCrossPromotionCard(e, holder, card, assets.games);
    holders.push_back({p.position, holder});
  }
  // Added once the list is complete, because the controller gets its own copy of it. All holders
  // are still active here; placeHouseBanner later leaves only those at the network banner's
  // position active.
  root->addComponentWith<HouseBanner>([&](HouseBanner& b) { b.holders = holders; });
  return root;
}

}  // namespace

// ---- cards -----------------------------------------------------------------------------

ZelkCrossPromotion* addCrossPromotionCard(engine::Engine& e, engine::GameObject* parent,
                                          const CrossPromotionCardDef& def, std::vector<CrossPromoCreaterRef> games) {
  const engine::Vec2 s = def.size;
  engine::GameObject* root = child(e, parent, def.name.c_str(), def.position, s);
  image(root, kPanel);

  engine::Image* icon = nullptr;
  engine::Image* promo = nullptr;
  engine::Image* background = nullptr;
  engine::Text* title = nullptr;
  engine::Text* store = nullptr;
  engine::VideoPlayer* video = nullptr;
  // For a card 75 high this is 60, which leaves 7.5 above and below.
  const float side = s.y * 0.8f;  // a square icon that fits the card's height
  // Each case creates only the widgets its type fills; the other pointers stay null and reach the
  // card that way.
  switch (def.type) {
    case CustomCrossPromotionType::BANNER:
      // The icon is centred in a square slot at the left end, as wide as the card is high. At 480
      // × 75 its centre is x = -202.5 and the slot ends at -165, where the title and store texts
      // begin, running on to the right edge at 240.
      icon = image(child(e, root, "Icon", {-s.x / 2 + s.y / 2, 0}, {side, side}));
      // The description takes two lines under the title.
      title = text(child(e, root, "Title", {s.y / 2, s.y * 0.2f}, {s.x - s.y, s.y * 0.4f}), "", s.y * 0.33f);
      // At a height of 75 the store text covers y from -34.5 to -1.5 and the title from 0 to 30,
      // so the two don't touch.
      store = text(child(e, root, "Store", {s.y / 2, -s.y * 0.24f}, {s.x - s.y, s.y * 0.44f}), "", s.y * 0.16f);
      break;
    case CustomCrossPromotionType::NATIVEBOX:
      // Created first so that it lies behind the widgets that follow.
      background = image(child(e, root, "Background", {0, 0}, s));
      promo = image(child(e, root, "Promo", {0, s.y * 0.15f}, {s.x * 0.9f, s.y * 0.5f}));
      icon = image(child(e, root, "Icon", {-s.x * 0.35f, -s.y * 0.3f}, {s.y * 0.2f, s.y * 0.2f}));
      title = text(child(e, root, "Title", {s.x * 0.1f, -s.y * 0.25f}, {s.x * 0.6f, s.y * 0.1f}), "", s.y * 0.07f);
      store = text(child(e, root, "Store", {s.x * 0.1f, -s.y * 0.4f}, {s.x * 0.6f, s.y * 0.16f}), "", s.y * 0.05f);
      break;
    case CustomCrossPromotionType::MENUBUTTON:
      icon = image(child(e, root, "Icon", {0, 0}, s));
      break;
    case CustomCrossPromotionType::VIDEOADBOX: {
      engine::GameObject* screen = child(e, root, "Video", {0, 0}, s);
      video = screen->addComponentWith<engine::VideoPlayer>([](engine::VideoPlayer& v) { v.loop = true; });
      break;
    }
    case CustomCrossPromotionType::DIALOG:
      // Heading and store line clear of the trailer the after-level dialog holds between them.
      text(child(e, root, "Heading", {0, s.y * 0.3f}, {s.x * 0.9f, s.y * 0.14f}), "MORE GAMES", s.y * 0.1f);
      // In the 640 × 420 dialog the store line covers y from -176.4 to -142.8 and the heading from
      // 96.6 to 155.4. The trailer covers -132.5 to 92.5, so changing any of these sizes means
      // checking the other two.
      store = text(child(e, root, "Store", {0, -s.y * 0.38f}, {s.x * 0.9f, s.y * 0.08f}), "", s.y * 0.06f);
      break;
  }
  // Covers the whole card, so a tap anywhere on it counts. The full-screen template finds this
  // object by its name to add a second binding, so the name must stay the same in both places.
  engine::Button* tap = button(e, root, "onCrossPromoClicked", {0, 0}, s, kInvisible, "");

  // The games are moved into the card here; nothing below may read the parameter again.
  auto* card = root->addComponentWith<ZelkCrossPromotion>([&](ZelkCrossPromotion& c) {
    c.crossType = def.type;
    c.buttonName = def.buttonName;
    c.shouldDoBundleClickCheck = def.shouldDoBundleClickCheck;
    c.crossPromos = std::move(games);
    c.buttonIcon = icon;
    c.promoIcon = promo;
    c.promoBgIcon = background;
    c.gameName = title;
    c.storeName = store;
    c.videoPlayer = video;
  });
  // Comes last because the binding needs the finished card as its target.
  tap->onClick.bind(card, "onCrossPromoClicked");
  return card;
}

// ---- templates -------------------------------------------------------------------------

engine::GameObject* buildFullScreenHouseAdTemplate(engine::Engine& e, const HouseAdAssets& assets) {
  engine::GameObject* root = e.createTemplate("LocalFullScreenAd");
  root->addComponentWith<engine::Rect>([](engine::Rect& r) { r.size = kCanvas; });
  image(root, {0, 0, 0, 0.85f}, true);  // catches every touch meant for the game below

  // The event system gets a child object of its own, since the checker destroys the object it sits
  // on and must not take the whole ad with it.
  engine::GameObject* events = e.createObject("EventSystem", root);
  events->addComponent<EventSystem>();
  events->addComponent<EventSystemChecker>();

  // The card covers x from -450 to 450 and y from -320 to 280. The close button covers x from 450
  // to 630 and y from 290 to 346, so they don't overlap and both stay inside the canvas.
  CrossPromotionCardDef promoDef{
      "Promo", CustomCrossPromotionType::NATIVEBOX, "house_fullscreen", {0, -20}, {900, 600}};
  ZelkCrossPromotion* promo = addCrossPromotionCard(e, root, promoDef, assets.games);

  // In the corner above the promo card, clear of its tap area.
  engine::Button* close = button(e, root, "onCloseClick", {540, 318}, {180, 56}, {0.9f, 0.9f, 0.9f, 1}, "CLOSE");
  engine::GameObject* closeObject = &close->gameObject();
  engine::Text* closeLabel = text(child(e, closeObject, "CloseText", {0, 0}, {180, 56}), "CLOSE", 22);
  // The label is a child of the button object, so it is hidden and shown along with it.
  closeObject->setActive(false);  // the countdown shows it

  auto* screen = root->addComponentWith<ZelkLocalFullScreenAdController>([&](ZelkLocalFullScreenAdController& c) {
    c.closeButton = closeObject;
    c.closeText = closeLabel;
  });
  close->onClick.bind(screen, "onCloseClick");
  // The promo's own button opens the store; the same tap closes the ad.
  if (auto* tap = promo->gameObject().findChild("onCrossPromoClicked"))
    if (auto* b = tap->getComponent<engine::Button>()) b->onClick.bind(screen, "onPromoClick");
  return root;
}

engine::GameObject* buildHouseBannerTemplate(engine::Engine& e, const HouseAdAssets& assets) {
  return buildBannerTemplate<ZelkLocalBannerController>(e, assets, "LocalBanner", CustomCrossPromotionType::BANNER,
                                                        {480, 75}, "house_banner");
}

engine::GameObject* buildHouseNativeBannerTemplate(engine::Engine& e, const HouseAdAssets& assets) {
  return buildBannerTemplate<ZelkLocalNativeBannerController>(
      e, assets, "LocalNativeBanner", CustomCrossPromotionType::NATIVEBOX, {300, 250}, "house_native_banner");
}

// The five full-screen formats share one template pointer. All seven keys are present even in a
// default-constructed set, where the values are null.
std::map<ZelkAdType, engine::GameObject*> HouseAdTemplateSet::byFormat() const {
  return {{ZelkAdType::STATIC, fullScreen},         {ZelkAdType::INTERSITIAL, fullScreen},
          {ZelkAdType::REWARDED, fullScreen},       {ZelkAdType::REWARDED_INTERSITIAL, fullScreen},
          {ZelkAdType::OPEN, fullScreen},           {ZelkAdType::BANNER, banner},
          {ZelkAdType::NATIVE_BANNER, nativeBanner}};
}

HouseAdTemplateSet buildHouseAdTemplates(engine::Engine& e, const HouseAdAssets& assets) {
  // The order must match the members of HouseAdTemplateSet: all three are plain object pointers,
  // so a swap would still compile.
  return {buildFullScreenHouseAdTemplate(e, assets), buildHouseBannerTemplate(e, assets),
          buildHouseNativeBannerTemplate(e, assets)};
}

// ---- scene content ---------------------------------------------------------------------

engine::GameObject* addMainMenuCrossPromotion(engine::Engine& e, engine::GameObject* parent,
                                              const std::vector<CrossPromoCreaterRef>& games) {
  // The group is as large as the canvas and centred on its parent, so card positions inside it
  // read as canvas positions when the parent is centred too.
  engine::GameObject* group = child(e, parent, "MainMenuCrossPromotion", {0, 0}, kCanvas);
  // The banner covers x from -640 to -160, flush with the left edge, and the native box below x
  // from 290 to 590, which leaves 450 units between them uncovered.
  addCrossPromotionCard(
      e, group, {"CrossPromoBanner", CustomCrossPromotionType::BANNER, "main_menu_banner", {-400, 40}, {480, 75}},
      games);
  addCrossPromotionCard(
      e, group, {"CrossPromoNativeBox", CustomCrossPromotionType::NATIVEBOX, "main_menu_native", {440, 40}, {300, 250}},
      games);
  return group;
}

engine::GameObject* addLevelListCrossPromotion(engine::Engine& e, engine::GameObject* parent,
                                               const std::vector<CrossPromoCreaterRef>& games) {
  engine::GameObject* group = child(e, parent, "LevelListCrossPromotion", {0, 0}, kCanvas);
  // Sits in the top right corner, covering x from 496 to 624 and y from 252 to 348, so 16 units
  // remain to the side and 12 above.
  addCrossPromotionCard(
      e, group,
      {"CrossPromoMenuButton", CustomCrossPromotionType::MENUBUTTON, "level_list_button", {560, 300}, {128, 96}},
      games);
  return group;
}

engine::GameObject* addAfterLevelCrossPromotion(engine::Engine& e, engine::GameObject* parent,
                                                const std::vector<CrossPromoCreaterRef>& games) {
  engine::GameObject* group = child(e, parent, "AfterLevelCrossPromotion", {0, 0}, kCanvas);
  // The dialog's own object becomes the trailer's parent below. The trailer is created after the
  // dialog's full-size button and so lies above it: a tap on the trailer goes to the video card, a
  // tap elsewhere to the dialog card.
  ZelkCrossPromotion* dialog = addCrossPromotionCard(
      e, group, {"CrossPromoDialog", CustomCrossPromotionType::DIALOG, "after_level_dialog", {0, 0}, {640, 420}},
      games);
  // A trailer inside the dialog, of the games that have one; tapping it opens that game's page.
  addCrossPromotionCard(
      e, &dialog->gameObject(),
      {"CrossPromoVideo", CustomCrossPromotionType::VIDEOADBOX, "after_level_video", {0, -20}, {400, 225}},
      gamesWithVideo(games));
  return group;
}

// The games are looked up once, at this call, so attachHouseAds has to run first; otherwise the
// cards are built with an empty list and nothing here fills it later. The two overloads below work
// the same way.
engine::GameObject* addMainMenuCrossPromotion(engine::Engine& e, engine::GameObject* parent) {
  return addMainMenuCrossPromotion(e, parent, attachedGames(e));
}
engine::GameObject* addLevelListCrossPromotion(engine::Engine& e, engine::GameObject* parent) {
  return addLevelListCrossPromotion(e, parent, attachedGames(e));
}
engine::GameObject* addAfterLevelCrossPromotion(engine::Engine& e, engine::GameObject* parent) {
  return addAfterLevelCrossPromotion(e, parent, attachedGames(e));
}

}  // namespace ZelkPlugin

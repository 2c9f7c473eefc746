/*
 * Runs a card that rotates through other games' artwork, reacts to taps and can be rearranged by a
 * parsed sequence. Enabling checks the network and the widgets, then starts one coroutine that
 * alternates chooseCrossPromo and setupCrossPromo with a real-time wait; the two share the game
 * through selectedCrossPromo. A tap acts on that same selection and stores the click mark that
 * later choices may consult. A sequence replaces crossPromos, edits the shared card assets and
 * restarts the coroutine. An error in a guarded step switches the object off instead of reaching
 * the caller, so the coroutine tests isOn between steps.
 */
#include "ads/house/ZelkCrossPromotion.hpp"

#include <algorithm>

#include <exception>
#include <stdexcept>

#include "ads/AdController.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/prefs.hpp"
#include "platform/link_opener.hpp"
#include "platform/reachability.hpp"
#include "platform/services.hpp"
#include "shared/PrefsKeys.hpp"

namespace CustomCrossPromotion {

// Bytes outside A to Z pass through unchanged, so UTF-8 text stays intact and the device's locale
// has no influence.
std::string toLowerInvariant(std::string_view text) {
  std::string out(text);
  for (auto& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

namespace {

void say(const std::string& line) { engine::log().info(line); }

// The title as the tap report writes it; a game without one cannot be reported.
std::string lowerTitle(const std::optional<std::string>& title) {
  if (!title) throw std::invalid_argument("the promoted game has no game_Title to report");
  return toLowerInvariant(*title);
}

}  // namespace

// Copies field by field so that changeRutine can be left out; a new field has to be added here by
// hand or copies lose it. The card handles are copied, not the cards, so a bundle id written
// through one copy shows in the other.
ZelkCrossPromotion::ZelkCrossPromotion(const ZelkCrossPromotion& o)
    : engine::Behaviour<ZelkCrossPromotion>(o),
      shouldFetchSequenceFromRemote(o.shouldFetchSequenceFromRemote),
      crossPromotionSequneceString(o.crossPromotionSequneceString),
      fetchcrossPromotionSequnece(o.fetchcrossPromotionSequnece),
      shouldDoInternetCheck(o.shouldDoInternetCheck),
      shouldDoBundleClickCheck(o.shouldDoBundleClickCheck),
      crossType(o.crossType),
      buttonName(o.buttonName),
      changePromoDelay(o.changePromoDelay),
      currentCardIndex(o.currentCardIndex),
      selectedCrossPromo(o.selectedCrossPromo),
      crossPromos(o.crossPromos),
      buttonIcon(o.buttonIcon),
      promoIcon(o.promoIcon),
      promoBgIcon(o.promoBgIcon),
      gameName(o.gameName),
      storeName(o.storeName),
      videoPlayer(o.videoPlayer) {}

void ZelkCrossPromotion::declareOperations(engine::Operations<ZelkCrossPromotion>& ops) {
  ops.add("onCrossPromoClicked", &ZelkCrossPromotion::onCrossPromoClicked);
  // The cast picks the overload without parameters; the bare name would be ambiguous between the
  // two.
  ops.add("implementRemoteSequence",
          static_cast<void (ZelkCrossPromotion::*)()>(&ZelkCrossPromotion::implementRemoteSequence));
  ops.add("setupCrossSequence", &ZelkCrossPromotion::setupCrossSequence);
}

// ---- guard -----------------------------------------------------------------------------

template <class F>
void ZelkCrossPromotion::guarded(F&& step) {
  // Guards nest: an inner step catches its own error and returns normally, so the outer step
  // carries on with the card already off.
  try {
    step();
  } catch (const std::exception& e) {
    engine::log().error(std::string("CustomCrossPromotion Error ") + e.what());
    turnOff();
  } catch (...) {
    engine::log().error("CustomCrossPromotion Error unknown error");
    turnOff();
  }
}

void ZelkCrossPromotion::turnOff() { gameObject().setActive(false); }

// The destroyed test comes first, so the object is not consulted once this component is gone. A
// deactivated parent counts as off too.
bool ZelkCrossPromotion::isOn() const { return !isDestroyed() && gameObject().activeInHierarchy(); }

// ---- start-up --------------------------------------------------------------------------

void ZelkCrossPromotion::onEnable() {
  guarded([&] {
    // Turning off does not leave this sequence: the widget checks still run, and startChangePromo
    // then declines because isOn is false. A NATIVEBOX's delay is raised before the rotation
    // starts, so a delay of 5 gives 25 at the first enabling, then 125, 625, 3125 and 3600.
    turnOffOnNoInternet();
    turnOffIfComponentMissing();
    startChangePromo();
  });
}

void ZelkCrossPromotion::turnOffOnNoInternet() {
  if (!shouldDoInternetCheck) return;
  if (platform::Reachability::current() != platform::NetworkReachability::NotReachable) return;
  say("CustomCrossPromotion  No Internet");
  turnOff();
}

void ZelkCrossPromotion::turnOffIfComponentMissing() {
  auto require = [&](bool present, const char* message) {
    if (present) return;
    say(message);
    turnOff();
  };
  // Only these widgets are required. The name, store label and background may be unset, and
  // setupCrossPromo passes over them.
  switch (crossType) {
    case CustomCrossPromotionType::BANNER:
    case CustomCrossPromotionType::MENUBUTTON:
      require(static_cast<bool>(buttonIcon), "CustomCrossPromotion  Button Imaage missing");
      break;
    case CustomCrossPromotionType::NATIVEBOX:
      require(static_cast<bool>(buttonIcon), "CustomCrossPromotion  Button Imaage missing");
      require(static_cast<bool>(promoIcon), "CustomCrossPromotion  Button Promo Imaage missing");
      // At every enabling, so the box changes five times more slowly each time
      // it comes back; capped, or after some 54 enablings it would be infinite.
      changePromoDelay = std::min(changePromoDelay * 5, kMaxChangePromoDelay);
      break;
    case CustomCrossPromotionType::VIDEOADBOX:
      require(static_cast<bool>(videoPlayer), "CustomCrossPromotion  Video Player missing");
      break;
    case CustomCrossPromotionType::DIALOG:
      break;
  }
}

// ---- rotation --------------------------------------------------------------------------

void ZelkCrossPromotion::startChangePromo() {
  guarded([&] {
    if (!isOn()) return;
    // The old routine has to stop first, or two rotations would advance the same index and
    // overwrite each other's selection.
    changeRutine.stop();
    changeRutine = {};
    if (!isOn()) return;
    currentCardIndex = 0;
    changeRutine = startRoutine(changeCrossPromotion());
  });
}

engine::Routine ZelkCrossPromotion::changeCrossPromotion() {
  co_await engine::realSeconds(0);  // until the next frame
  if (!isOn()) co_return;
  for (;;) {
    // Cleared because chooseCrossPromo leaves the selection alone when it finds nothing; without
    // this the previous game would look like a fresh choice and the card would not turn off.
    selectedCrossPromo = nullptr;
    chooseCrossPromo();
    if (!isOn()) co_return;
    if (!selectedCrossPromo) {
      turnOff();  // no game left to show; this also ends the routine
      co_return;
    }
    setupCrossPromo();
    // Missing artwork turns the card off during set-up, which ends the rotation here instead of
    // trying the next game.
    if (!isOn()) co_return;
    co_await engine::realSeconds(changePromoDelay);
  }
}

bool ZelkCrossPromotion::isPromoAvailable(std::string_view packageName) const {
  // A game without a stored mark reads as the default and is therefore available. The key uses the
  // package name, so a card given a new bundle id by a sequence is judged by that id's own mark.
  if (!shouldDoBundleClickCheck) return true;
  return engine().prefs().getInt(prefs_keys::clickMarkKey(packageName, buttonName), prefs_keys::kClickMarkDefault) ==
         prefs_keys::kClickMarkDefault;
}

void ZelkCrossPromotion::chooseCrossPromo() {
  guarded([&] {
    const int count = static_cast<int>(crossPromos.size());
    // An index past the end starts over at 0. With three available games the index is 3 after the
    // last one, so the next call shows the first again. If the third is unavailable, the index
    // stays at 2 after the second, the scan finds nothing and the selection is left as it was.
    if (currentCardIndex < 0 || currentCardIndex >= count) currentCardIndex = 0;
    // No wrap-around: a game before currentCardIndex waits for the next start.
    for (int i = currentCardIndex; i < count; ++i) {
      const CrossPromoCreaterRef& card = crossPromos[static_cast<size_t>(i)];
      if (!card) continue;  // an empty slot shows nothing
      if (!isPromoAvailable(card->bundle_Id)) continue;
      selectedCrossPromo = card;
      currentCardIndex = i + 1;
      return;
    }
  });
}

void ZelkCrossPromotion::setupCrossPromo() {
  guarded([&] {
    const CrossPromoCreaterRef game = selectedCrossPromo;
    if (!game) return;
    // Set for every type first; NATIVEBOX replaces it with the game's description further down.
    if (auto* label = storeName.get()) label->text = kStoreLabel;

    // A game without a title leaves the previous name on the label, whereas a missing icon turns
    // the card off.
    auto nameAndIcon = [&] {
      if (game->game_Title)
        if (auto* label = gameName.get()) label->text = *game->game_Title;
      if (game->sprite_Icon.empty()) {
        say("CustomCrossPromotion Icon missing");
        turnOff();
      } else if (auto* icon = buttonIcon.get()) {
        icon->sprite = game->sprite_Icon;
      }
    };
    // Turning off does not end the set-up, so a NATIVEBOX lacking both pictures logs both
    // messages.
    auto picture = [&](const std::string& sprite, engine::Image* widget, const char* missing) {
      if (sprite.empty()) {
        say(missing);
        turnOff();
      } else if (widget) {
        widget->sprite = sprite;
      }
    };

    switch (crossType) {
      case CustomCrossPromotionType::BANNER:
        nameAndIcon();
        break;
      case CustomCrossPromotionType::MENUBUTTON:
        picture(game->sprite_button, buttonIcon.get(), "CustomCrossPromotion Icon missing");
        break;
      case CustomCrossPromotionType::VIDEOADBOX:
        if (game->adVideo.empty()) {
          say("CustomCrossPromotion Video missing");
          turnOff();
        } else if (auto* player = videoPlayer.get()) {
          player->clip = game->adVideo;
          player->stop();  // from the start, also when the same clip comes round again
          player->play();
        }
        break;
      case CustomCrossPromotionType::NATIVEBOX:
        nameAndIcon();
        picture(game->sprite_Promo, promoIcon.get(), "CustomCrossPromotion PROMO missing");
        picture(game->sprite_BG, promoBgIcon.get(), "CustomCrossPromotion PROMO BG missing");
        if (auto* label = storeName.get()) label->text = game->game_Discription;
        break;
      case CustomCrossPromotionType::DIALOG:
        break;
    }
  });
}

// ---- tap -------------------------------------------------------------------------------

void ZelkCrossPromotion::onCrossPromoClicked() {
  guarded([&] {
    // Coming back from the store shows no app-open ad.
    if (auto* facade = ZelkPlugin::AdController::instance()) facade->shouldSkipOpenAd = true;
    const CrossPromoCreaterRef game = selectedCrossPromo;
    // Nothing is selected until the rotation's first pass, one frame after the first start; a tap
    // before that turns the card off.
    if (!game) {
      turnOff();
      return;
    }
    // Marked and flushed before the store opens, so the click is already saved when the player
    // leaves the app.
    updateOnClickPrefs();
    openStorePage(game->bundle_Id);
    // The title is lowered while the arguments are built, so when it throws neither report has
    // been posted.
    sendAnalytic("cp_details", toLowerInvariant(customCrossPromotionTypeName(crossType)), lowerTitle(game->game_Title));
    sendAdsAnalytic();
  });
}

// Needs a selected game: the pointer is used unchecked, and onCrossPromoClicked tests it
// beforehand. The mark is written even while shouldDoBundleClickCheck is off, so switching the
// check on later also counts earlier taps.
void ZelkCrossPromotion::updateOnClickPrefs() {
  engine::Prefs& prefs = engine().prefs();
  prefs.setInt(prefs_keys::clickMarkKey(selectedCrossPromo->bundle_Id, buttonName), prefs_keys::kClickMarkClicked);
  prefs.flush();
}

void ZelkCrossPromotion::openStorePage(const std::string& bundleId) {
  // Store ids can come from a downloaded sequence: only a package name becomes a link.
  if (!platform::isValidPackageName(bundleId)) {
    // Refusing is not an error: the card stays on and the tap is still reported.
    engine::log().warning("CustomCrossPromotion  Store link refused: the bundle id is not a package name");
    return;
  }
  platform::services().links->open(std::string(kStoreLinkPrefix) + bundleId);
}

void ZelkCrossPromotion::sendAnalytic(std::string par1, std::string par2, std::string par3) {
  // The task runs later, outside the caller's guard, so it owns its strings, does not touch the
  // card and catches errors itself. A failed report is logged and leaves the card on.
  engine().executor().post([par1 = std::move(par1), par2 = std::move(par2), par3 = std::move(par3)] {
    try {
      platform::services().analytics->logEvent(par1, {platform::Parameter{par2, par3}});
    } catch (const std::exception& e) {
      engine::log().error(e.what());
    }
  });
}

void ZelkCrossPromotion::sendAdsAnalytic() { sendAnalytic("Ads_Analysis", "Ads", crossPromotionAdsValue(crossType)); }

// ---- sequences -------------------------------------------------------------------------

CrossPromoCreaterRef ZelkCrossPromotion::getCard(std::string_view id) const {
  const std::string wanted = toLowerInvariant(id);
  for (const auto& card : crossPromos)
    if (card && toLowerInvariant(card->game_id) == wanted) return card;
  return nullptr;
}

bool ZelkCrossPromotion::implementRemoteSequence(std::string_view json) {
  auto sequence = CrossPromotionSquence::parse(json);
  // A refused text also leaves the previously stored sequence in place. True means the text was
  // accepted, even if applying it turned the card off.
  if (!sequence) return false;
  fetchcrossPromotionSequnece = std::move(*sequence);
  implementRemoteSequence();
  return true;
}

void ZelkCrossPromotion::implementRemoteSequence() {
  guarded([&] {
    if (!fetchcrossPromotionSequnece) {
      say("CROSS:NO SEQUENCE TO APPLY");
      return;
    }
    const CrossPromotionSquence& s = *fetchcrossPromotionSequnece;
    // Replaces any delay a NATIVEBOX has built up; its next enabling multiplies this new value.
    changePromoDelay = s.delayForPromotionChange;
    if (s.Games.empty()) {
      turnOff();
      say("CROSS:NO GAMES IN ONLINE SEQUENCE TURNING OFF CROSS PROMOTIN");
      return;
    }

    // Slots are looked up in the list as it was; it is replaced only at the end.
    std::vector<CrossPromoCreaterRef> slots;
    // Points into the stored sequence's Games, so that field must not be reassigned before the
    // loop over these pairs ends.
    std::vector<std::pair<CrossPromoCreaterRef, const CrossPromotioInfo*>> placed;
    // With no more entries than cards, each entry gets a slot, and an unknown id leaves an empty
    // one. With more entries, unknown ids are skipped and filling stops at the old card count:
    // cards a, b, c and entries x, c, a, b, c give c, a, b.
    if (s.Games.size() <= crossPromos.size()) {
      for (const auto& g : s.Games) {
        CrossPromoCreaterRef card = getCard(g.gameId);
        slots.push_back(card);
        if (card) placed.emplace_back(card, &g);
      }
    } else {
      for (const auto& g : s.Games) {
        if (slots.size() >= crossPromos.size()) break;
        if (CrossPromoCreaterRef card = getCard(g.gameId)) {
          slots.push_back(card);
          placed.emplace_back(card, &g);
        }
      }
    }
    // The cards are shared assets, so these ids change for every holder of the same card. If a
    // game is listed twice, the later entry's values win.
    for (auto& [card, g] : placed) {
      if (platform::isValidPackageName(g->gameBundle)) {
        card->bundle_Id = g->gameBundle;
      } else {
        engine::log().warning("CROSS:GAME BUNDLE IS NOT A PACKAGE NAME, THE CARD KEEPS ITS STORE ID");
      }
      card->ios_GameID = g->gameIosID;
    }
    crossPromos = std::move(slots);
    // Must follow the replacement above, since it looks its cards up in the new list.
    adjustSequence();
  });
}

void ZelkCrossPromotion::adjustSequence() {
  guarded([&] {
    if (!fetchcrossPromotionSequnece || fetchcrossPromotionSequnece->sequence.empty()) {
      say("CROSS:SEQUENCE ARRAY IS EMPTY");
      turnOff();
      return;
    }
    const CrossPromotionSquence& s = *fetchcrossPromotionSequnece;
    say("CROSS:SEQUENCE ARRAY IS CORRECT");
    std::vector<CrossPromoCreaterRef> ordered;
    // Entries are zero-based positions in Games, not in crossPromos. With Games a, b, c all found,
    // the order 2, 0, 2, 7 gives c, a, c: repeats are kept, and b drops out because it is not
    // named.
    for (int32_t k : s.sequence) {
      if (k < 0 || static_cast<size_t>(k) >= s.Games.size()) continue;  // outside Games: skipped
      if (CrossPromoCreaterRef card = getCard(s.Games[static_cast<size_t>(k)].gameId)) ordered.push_back(card);
    }
    crossPromos = std::move(ordered);
    // The restart also resets currentCardIndex, which referred to the old list. If the card is
    // off, only the list changes and the rotation waits for the next enabling; if the new list is
    // empty, the first pass turns the card off.
    startChangePromo();
  });
}

}  // namespace CustomCrossPromotion

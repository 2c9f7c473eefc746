#include "menus/headerPanel.hpp"

#include <string>

#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "shared/PrefsKeys.hpp"

void headerPanel::start() {
  auto& prefs = engine().prefs();
  show_coins();
  // Tests for the key, not for an empty value, so a name stored as empty survives the next start.
  if (!prefs.hasKey(prefs_keys::player_name)) prefs.setString(prefs_keys::player_name, prefs_keys::kPlayerNameDefault);
  if (nameInputs) nameInputs->text = prefs.getString(prefs_keys::player_name, prefs_keys::kPlayerNameDefault);
}

void headerPanel::show_coins() {
  if (headerCoinText)
    headerCoinText->text =
        std::to_string(engine().prefs().getInt(prefs_keys::Reward_Coins, prefs_keys::kReward_CoinsDefault));
}

void headerPanel::editName() {
  if (!nameInputs) return;
  auto& prefs = engine().prefs();
  // Control characters (a pasted escape sequence, a NUL) are refused: the
  // name is shown on screen and printed by `prefs get`.
  prefs.setString(prefs_keys::player_name, engine::withoutControlCharacters(nameInputs->text));
  nameInputs->text = prefs.getString(prefs_keys::player_name, prefs_keys::kPlayerNameDefault);
}

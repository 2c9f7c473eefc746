#pragma once
// headerPanel: the header over menus and result screens: coin total and the
// player's name, both kept in the saved preferences.
//
//   start       show_coins(); creates "player_name" = "You" when missing; the
//               name field shows the stored name
//   show_coins  headerCoinText = "Reward_Coins" (the level-completion step
//               calls it after adding coins)
//   editName    bound to the name field's end of edit: stores its text (an
//               empty name stays empty) and shows the stored name
#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/ui.hpp"

class headerPanel : public engine::Behaviour<headerPanel> {
 public:
  engine::Ref<engine::Text> headerCoinText;    // the coin total
  engine::Ref<engine::InputField> nameInputs;  // the player's name

  static void declareOperations(engine::Operations<headerPanel>& ops) {
    ops.add("show_coins", &headerPanel::show_coins);
    ops.add("editName", &headerPanel::editName);
  }

  void start() override;

  void show_coins();
  void editName();
};

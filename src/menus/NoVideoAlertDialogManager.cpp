/*
 * Removes the entire hierarchy from its root, whichever descendant holds this component.
 */
#include "menus/NoVideoAlertDialogManager.hpp"

#include "engine/engine.hpp"

void NoVideoAlertDialogManager::okButtonClicked() { engine().destroy(gameObject().root()); }

/*
 * Makes its object outlive scene loads and records the latest awakened component as the shared
 * instance.
 */
#include "menus/DataHolder.hpp"

#include "engine/engine.hpp"

void DataHolder::awake() {
  engine().dontDestroyOnLoad(&gameObject());
  instance_ = this;
}

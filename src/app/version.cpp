/*
 * Returns the version text the build supplies through the SKYREACH_VERSION macro.
 */
#include "app/version.hpp"

namespace app {
const char* version() { return SKYREACH_VERSION; }
}  // namespace app

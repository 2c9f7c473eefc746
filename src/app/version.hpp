#pragma once
// The game's version, from the build's project version (e.g. "1.0.0").
namespace app {
const char* version();
}

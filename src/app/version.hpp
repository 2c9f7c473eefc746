#pragma once
// The game's version, from the build's project version (e.g. "1.0.0").
namespace app {
const char* version();
// The desktop id: the .desktop file's name, the AppStream id, the window's class.
inline constexpr const char* kDesktopId = "com.zelkgames.skyreach";
}  // namespace app

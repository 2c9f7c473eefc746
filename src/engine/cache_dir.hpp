#pragma once
// Where files that can be made again live (built navigation meshes): out of the data
// folder, so that backing up or deleting saves never carries caches along.
//
//   cacheDir()          $SKYREACH_CACHE_DIR, else $XDG_CACHE_HOME/skyreach (absolute
//                       values only, as XDG asks), else $HOME/.cache/skyreach; none
//                       when neither HOME nor the others are set. Not created here
//   navMeshCacheDir()   the folder of the navigation-mesh files: the cache folder itself
//                       (the files are named "navmesh-<key>.bin")
//
// Any thread; reads the environment only.
#include <optional>
#include <string>

namespace engine {

std::optional<std::string> cacheDir();
std::optional<std::string> navMeshCacheDir();

}  // namespace engine

// skyreach-navmesh-bake OUT_DIR: writes the navigation meshes of the three shipped
// lands into OUT_DIR, as the game's own mesh cache writes them (same file names, key,
// versions and checksum), so that a first run reads them instead of building them.
// Run by the build; the files are installed beside the assets.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "engine/log.hpp"
#include "engine/navmesh_cache.hpp"
#include "engine/terrain.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: skyreach-navmesh-bake OUT_DIR\n";
    return 2;
  }
  const std::string out = argv[1];
  // Built afresh: no file of an older terrain or format is passed on.
  std::error_code ec;
  if (std::filesystem::is_directory(out, ec))
    for (const auto& f : std::filesystem::directory_iterator(out, ec))
      if (f.path().filename().string().rfind("navmesh-", 0) == 0) std::filesystem::remove(f.path(), ec);
  engine::setNavMeshCacheFolder(out);
  const engine::NavMeshDef def{};  // what a land's World builds with (the game scene sets none)
  for (int land = 0; land < 3; ++land) {
    const auto terrain = engine::Terrain::shared(engine::terrainDefForLand(land));
    const std::string file = engine::navMeshCachePath(out, engine::navMeshKey(*terrain, def));
    const auto mesh = engine::sharedNavMesh(*terrain, def);
    if (!mesh || !mesh->complete() || !std::filesystem::exists(file, ec)) {
      std::cerr << "skyreach-navmesh-bake: land " << land << ": no mesh written to " << file << "\n";
      return 1;
    }
  }
  return 0;
}

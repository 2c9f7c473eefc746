// The navigation mesh cache's loader over any bytes: the key is set to the
// terrain's and the checksum made right, as someone who knows the format
// would, so that every input reaches the tile checks. A file is loaded or
// refused with a reason; a loaded mesh answers queries (Detour walks its
// tiles) without reading out of bounds.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/navmesh_cache_file.hpp"

using namespace engine;

namespace {

// The seed corpus's terrain: 100 × 100 units of slope with a step in it
// (the seeds are real cache files of it and of two other steps).
const Terrain& field() {
  static const Terrain t = [] {
    std::vector<float> h;
    for (int r = 0; r <= 50; ++r)
      for (int c = 0; c <= 50; ++c) h.push_back(0.05f * c + (r > 25 ? 3.0f : 0.0f));
    return *Terrain::fromHeights(50, 50, 2.0f, std::move(h));
  }();
  return t;
}

// The key in the input, whatever it is: the loader is made to accept it.
std::uint64_t keyIn(const std::vector<unsigned char>& seedLike) {
  std::uint64_t key = 0;
  if (seedLike.size() >= detail::kNavMeshFileKeyOffset + 8)
    std::memcpy(&key, seedLike.data() + detail::kNavMeshFileKeyOffset, 8);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  const std::uint64_t key = keyIn(bytes);
  if (bytes.size() >= detail::kNavMeshFileChecksumSize) {
    const std::uint64_t sum = detail::navMeshFileChecksum(bytes.data(), bytes.size() - 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
  }
  NavMeshDef def;  // 32-voxel tiles: a 4 × 4 grid, so tiles link to their neighbours
  def.tileSize = 32;
  def.maxThreads = 1;
  auto loaded = detail::loadNavMeshFile(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), field(), def, key);
  if (!loaded.mesh) {
    if (loaded.why.empty()) __builtin_trap();  // refused without a reason
    return 0;
  }
  std::mt19937 rng(static_cast<unsigned>(size));
  for (int i = 0; i < 8; ++i) {
    loaded.mesh->randomPoint(rng);
    loaded.mesh->sampleAround(NavPoint{0, 2, 0}, 80, rng);
    loaded.mesh->findNearest(NavPoint{-45.0f + 12 * i, 1, 45.0f - 12 * i}, 30);
  }
  return 0;
}

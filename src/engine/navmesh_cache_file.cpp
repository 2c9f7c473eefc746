/*
 * Turns a navigation mesh into one run of bytes and back, refusing bytes that do not fit the
 * terrain's tile grid. Writing appends the header, each tile and last a checksum. Loading checks
 * the checksum, versions and key, then copies each tile into Detour memory and checks its fields;
 * NavMesh::assemble gets the tiles once all have passed. The checks build on one another: counts
 * give the array offsets, and indices are bounded before they are followed. A refusal frees the
 * tiles gathered so far and comes back as a reason in words.
 */
#include "engine/navmesh_cache_file.hpp"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "engine/navmesh_tile_builder.hpp"

namespace engine::detail {
namespace {

constexpr char kMagic[8] = {'S', 'K', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormat = 1;

// Appends raw memory, so fields follow one another without padding and may land on any address;
// parse therefore reads them back with memcpy.
void put(std::vector<unsigned char>& out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out.insert(out.end(), b, b + n);
}
// The argument's type sets the field's width in the file, which is why callers cast counts, refs
// and sizes to 32 bits: parse takes exactly that many bytes.
template <class T>
void putValue(std::vector<unsigned char>& out, const T& v) {
  put(out, &v, sizeof v);
}

// Rounds up to a multiple of 4: 13 gives 16, and 12 stays 12.
size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Where each part of a tile starts, as dtNavMesh::addTile lays them out.
struct TileLayout {
  // Byte offsets from the start of the tile's data; end is the size the whole tile must have.
  size_t verts, polys, links, detailMeshes, detailVerts, detailTris, bvTree, offMeshCons, end;
};

// All counts are known not negative and at most the tile's size: no overflow in 64 bits.
TileLayout layoutOf(const dtMeshHeader& h) {
  // Each part starts where the one before ends, rounded up: 5 vertices take 60 bytes, so polys is
  // verts + 60. A detail triangle is 4 bytes, three indices and one byte of edge flags.
  TileLayout l{};
  l.verts = align4(sizeof(dtMeshHeader));
  l.polys = l.verts + align4(sizeof(float) * 3 * size_t(h.vertCount));
  l.links = l.polys + align4(sizeof(dtPoly) * size_t(h.polyCount));
  l.detailMeshes = l.links + align4(sizeof(dtLink) * size_t(h.maxLinkCount));
  l.detailVerts = l.detailMeshes + align4(sizeof(dtPolyDetail) * size_t(h.detailMeshCount));
  l.detailTris = l.detailVerts + align4(sizeof(float) * 3 * size_t(h.detailVertCount));
  l.bvTree = l.detailTris + align4(4 * size_t(h.detailTriCount));
  l.offMeshCons = l.bvTree + align4(sizeof(dtBVNode) * size_t(h.bvNodeCount));
  l.end = l.offMeshCons + align4(sizeof(dtOffMeshConnection) * size_t(h.offMeshConCount));
  return l;
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The smallest number of bits whose power of two reaches v: 5 and 8 both give 3, 1 gives 0.
int bitsFor(unsigned v) {  // dtIlog2(dtNextPow2(v))
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

// The slots and poly limit NavMesh::assemble gives Detour for this grid.
struct MeshLimits {
  int tiles = 0, maxPolys = 0, tileBits = 0, polyBits = 0;
};
// Tile and poly bits share at most 22 of a ref's 32, leaving at least 10 for the salt. A grid of
// 20 by 10 has 200 tiles, so 8 tile bits, 14 poly bits and 16384 polys per tile. With 16 tiles the
// cap of 16 poly bits applies instead.
MeshLimits limitsOf(const NavTileGrid& grid) {
  MeshLimits m;
  m.tiles = grid.tilesX * grid.tilesZ;
  m.tileBits = bitsFor(static_cast<unsigned>(m.tiles));
  m.maxPolys = 1 << std::min(16, 22 - m.tileBits);
  m.polyBits = bitsFor(static_cast<unsigned>(m.maxPolys));
  return m;
}

// Checks one tile's data (already copied to aligned memory) and returns what
// is wrong, or nothing. Resets every poly's flags to walkable.
const char* checkTile(unsigned char* data, size_t size, const NavTileGrid& grid, const MeshLimits& limits) {
  // Must come first: the lines below read the header in place.
  if (size < sizeof(dtMeshHeader)) return "a tile smaller than its header";
  auto& h = *reinterpret_cast<dtMeshHeader*>(data);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "a tile that is not Detour data";
  // Runs before layoutOf, which relies on counts that are not negative and no larger than the
  // tile.
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount, h.offMeshConCount, h.offMeshBase})
    if (c < 0 || static_cast<size_t>(c) > size) return "a tile count out of range";
  // An exact match puts every array inside the buffer, so the pointers formed from the layout
  // below stay in range for their counts.
  if (layoutOf(h).end != size) return "a tile whose counts do not add up to its size";
  // Detour's tile y is the row along the terrain's z axis.
  if (h.x < 0 || h.x >= grid.tilesX || h.y < 0 || h.y >= grid.tilesZ || h.layer != 0)
    return "a tile outside the terrain's tile grid";
  // A poly's index has to fit the ref's poly bits. Detour writes an end marker into the last link
  // when it adds a tile, so there must be at least one link.
  if (h.polyCount < 1 || h.polyCount > limits.maxPolys || h.vertCount < 3 || h.maxLinkCount < 1)
    return "a tile with too few or too many polys, vertices or links";
  if (h.detailMeshCount != h.polyCount || h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
    return "a tile with off-mesh links or without a detail mesh per poly";
  // A binary tree with one poly per leaf has 2n - 1 nodes, so twice the poly count is enough.
  if (h.bvNodeCount > 2 * h.polyCount) return "a tile with more bounding-volume nodes than its polys need";

  // Bounds: finite, ordered, near the tile's own square of the grid, and
  // small enough that a query's quantised box fits in 16 bits.
  if (!finite3(h.bmin) || !finite3(h.bmax) || !std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) ||
      !std::isfinite(h.walkableClimb) || !std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0))
    return "a tile whose bounds are not numbers";
  const float ts = grid.tileWorldSize;
  // Heights: Recast raises a tile's top by the agent's clearance; allow the
  // terrain's own height range again on either side.
  const float dy = grid.maxY - grid.minY + 16;
  // Half a tile of slack on each side in x and z: with origin 0 and tiles 10 wide, column 2
  // accepts 15 to 35. For a grid from 0 to 20 in height, dy is 36 and the range is -36 to 56.
  const float lo[3] = {grid.originX + h.x * ts - ts / 2, grid.minY - dy, grid.originZ + h.y * ts - ts / 2};
  const float hi[3] = {grid.originX + (h.x + 1) * ts + ts / 2, grid.maxY + dy, grid.originZ + (h.y + 1) * ts + ts / 2};
  for (int a = 0; a < 3; ++a) {
    if (!(h.bmin[a] <= h.bmax[a]) || h.bmin[a] < lo[a] || h.bmax[a] > hi[a]) return "a tile outside its place";
    // Written as a negated comparison so that a product that is not a number is refused too, as is
    // one that overflows to infinity.
    if (!(h.bvQuantFactor * (h.bmax[a] - h.bmin[a]) <= 65534.0f)) return "a tile whose bounds do not quantise";
  }

  const TileLayout l = layoutOf(h);
  const auto* verts = reinterpret_cast<const float*>(data + l.verts);
  // Done for all vertices before any poly is looked at, because the winding and portal tests below
  // calculate with them.
  for (int v = 0; v < h.vertCount; ++v) {
    const float* p = verts + std::ptrdiff_t{3} * v;
    if (!finite3(p)) return "a tile vertex that is not a number";
    for (int a = 0; a < 3; ++a)
      if (p[a] < lo[a] || p[a] > hi[a]) return "a tile vertex outside its tile";
  }
  auto* polys = reinterpret_cast<dtPoly*>(data + l.polys);
  const auto* details = reinterpret_cast<const dtPolyDetail*>(data + l.detailMeshes);
  const auto* detailVerts = reinterpret_cast<const float*>(data + l.detailVerts);
  const auto* detailTris = data + l.detailTris;
  // A tile's portal edges lie on its square's sides; Detour links them to the
  // neighbour tile by position.
  const float side[8] = {grid.originX + (h.x + 1) * ts, 0, grid.originZ + (h.y + 1) * ts, 0,
                         grid.originX + h.x * ts,       0, grid.originZ + h.y * ts,       0};
  // A thousandth of a tile's width allows for rounding: 0.01 for a tile 10 wide.
  const float onSide = ts * 1e-3f;
  for (int i = 0; i < h.polyCount; ++i) {
    dtPoly& poly = polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND) return "a poly that is not ground";
    if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return "a poly with a wrong vertex count";
    // Bounds the indices before the loops below use them to read vertices.
    for (int k = 0; k < poly.vertCount; ++k)
      if (poly.verts[k] >= h.vertCount) return "a poly vertex index out of range";
    // Convex and wound as Recast winds them (seen from above): Detour's walks
    // across the mesh (rays, moves) loop for ever through folded polys.
    for (int k = 0; k < poly.vertCount; ++k) {
      // Takes each three corners in a row, wrapping at the end. In (x, z), the corners (0,0),
      // (0,1), (1,1) give +1 and pass, the reverse order gives -1. Zero passes, so corners on a
      // straight line are allowed.
      const float* a = verts + std::ptrdiff_t{3} * poly.verts[k];
      const float* b = verts + std::ptrdiff_t{3} * poly.verts[(k + 1) % poly.vertCount];
      const float* c = verts + std::ptrdiff_t{3} * poly.verts[(k + 2) % poly.vertCount];
      if (dtTriArea2D(a, b, c) < 0) return "a poly that is folded or not convex";
    }
    for (int k = 0; k < poly.vertCount; ++k) {
      // Three kinds of value: 0 is an edge with no neighbour, 1 to polyCount is a poly's index
      // plus one, and the DT_EXT_LINK bit marks a portal with its side in the low byte.
      const unsigned short n = poly.neis[k];
      const unsigned short va = poly.verts[k], vb = poly.verts[(k + 1) % poly.vertCount];
      if (n & DT_EXT_LINK) {
        // Detour writes the four sides of a tile only: 0, 2, 4, 6.
        const int dir = n & 0xff;
        // 0x8004 is accepted as side 4; 0x8104 has a stray bit between and 0x8003 an odd side, so
        // both are refused.
        if ((n & 0x7f00) || dir > 6 || (dir & 1)) return "a poly's outer neighbour with no side";
        // Sides 0 and 4 lie at a constant x, sides 2 and 6 at a constant z, so only that
        // coordinate is compared.
        const int axis = (dir == 0 || dir == 4) ? 0 : 2;
        if (std::abs(verts[3 * va + axis] - side[dir]) > onSide || std::abs(verts[3 * vb + axis] - side[dir]) > onSide)
          return "a portal edge off its tile's side";
      } else if (n > h.polyCount) {
        return "a poly neighbour index out of range";
      } else if (n != 0) {
        // The neighbour shares this edge, the other way round, and names this poly back.
        const dtPoly& other = polys[n - 1];
        // The neighbour may come later in the list and not have been checked yet; its count bounds
        // the loop below and is its divisor.
        if (other.vertCount < 3 || other.vertCount > DT_VERTS_PER_POLYGON) return "a poly with a wrong vertex count";
        // If this edge runs from vertex 7 to 9, the neighbour must have one from 9 to 7 whose own
        // entry is i + 1.
        bool back = false;
        for (int j = 0; j < other.vertCount && !back; ++j)
          back = other.verts[j] == vb && other.verts[(j + 1) % other.vertCount] == va && other.neis[j] == i + 1;
        if (n - 1 == i || !back) return "a poly neighbour that does not share its edge";
      }
    }
    poly.flags = kNavWalk;  // the flood after loading flags islands, as after a build
    const dtPolyDetail& d = details[i];
    // Added in 64 bits: in 32 bits a base of 4294967295 plus 2 would wrap to 1 and pass.
    if (std::uint64_t{d.vertBase} + d.vertCount > std::uint64_t(h.detailVertCount) ||
        std::uint64_t{d.triBase} + d.triCount > std::uint64_t(h.detailTriCount) || d.triCount < 1)
      return "a detail sub-mesh out of range";
    // Detour finds a poly's nearest point along the boundary edges of its
    // detail triangles and reads through a null pointer when there are none.
    bool boundary = false;
    for (unsigned t = 0; t < d.triCount; ++t) {
      const unsigned char* tri = detailTris + 4 * (size_t{d.triBase} + t);
      for (int k = 0; k < 3; ++k) {
        // Detail indices count the poly's own corners first, then its extra detail vertices. With
        // 5 corners and 2 extra, 0 to 4 are corners, 5 and 6 are extra, and 7 is refused.
        if (tri[k] >= poly.vertCount + d.vertCount) return "a detail triangle index out of range";
        // The fourth byte holds two bits per edge, so edge 2 is read after a shift of 4. One
        // boundary edge in any of the triangles is enough.
        boundary |= (tri[3] >> (2 * k)) & DT_DETAIL_EDGE_BOUNDARY;
      }
    }
    if (!boundary) return "a detail sub-mesh without a boundary edge";
  }
  for (int v = 0; v < h.detailVertCount; ++v)
    if (!finite3(detailVerts + std::ptrdiff_t{3} * v)) return "a detail vertex that is not a number";
  const auto* nodes = reinterpret_cast<const dtBVNode*>(data + l.bvTree);
  for (int n = 0; n < h.bvNodeCount; ++n) {
    // A leaf holds its poly's index; a negative value tells a query how many nodes to jump ahead
    // when it skips the subtree. In a tree of 7, node 4 may hold -3, which lands just past the end
    // and stops the walk, but not -4. INT_MIN is tested first because negating it overflows.
    const int i = nodes[n].i;
    if (i >= 0 ? i >= h.polyCount : (i == INT_MIN || -i > h.bvNodeCount - n))
      return "a bounding-volume node index out of range";
  }
  return nullptr;
}

// The tiles of a cache file, or the reason it is refused. The tiles returned
// are checked and dtAlloc'd (the caller hands them to NavMesh::assemble).
std::optional<std::vector<NavMeshTileBlob>> parse(std::string_view in, std::uint64_t key, const NavTileGrid& grid,
                                                  std::string& why) {
  size_t at = 0;
  // Copies the next n bytes and advances, or leaves the position alone and returns false when
  // fewer remain.
  const auto take = [&](void* p, size_t n) {
    if (in.size() - at < n) return false;
    std::memcpy(p, in.data() + at, n);
    at += n;
    return true;
  };
  char magic[sizeof kMagic];
  std::uint32_t format = 0, detour = 0, count = 0;
  std::uint64_t fileKey = 0, sum = 0;
  // The size test also keeps the subtraction that locates the checksum from wrapping.
  if (in.size() < sizeof magic + sizeof sum || !take(magic, sizeof magic) ||
      std::memcmp(magic, kMagic, sizeof magic) != 0) {
    why = "not a navigation mesh cache file";
    return std::nullopt;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
  std::memcpy(&sum, bytes + in.size() - sizeof sum, sizeof sum);
  if (navMeshFileChecksum(bytes, in.size() - sizeof sum) != sum) {
    why = "damaged or cut short (checksum mismatch)";
    return std::nullopt;
  }
  // The tile bytes are Detour's own structs, so its version must match as well as the file's
  // format.
  if (!take(&format, sizeof format) || !take(&detour, sizeof detour) || format != kFormat ||
      detour != static_cast<std::uint32_t>(DT_NAVMESH_VERSION)) {
    why = "written by another version";
    return std::nullopt;
  }
  if (!take(&fileKey, sizeof fileKey) || fileKey != key) {
    why = "made for another terrain or other parameters";
    return std::nullopt;
  }
  const MeshLimits limits = limitsOf(grid);
  const size_t end = in.size() - sizeof sum;
  std::vector<NavMeshTileBlob> tiles;
  // Frees the tiles already accepted. The one being examined is not in the list yet, so the loop
  // frees it before calling this.
  const auto fail = [&](std::string reason) {
    for (auto& t : tiles) dtFree(t.data);
    why = std::move(reason);
    return std::nullopt;
  };
  if (!take(&count, sizeof count)) return fail("cut short");
  if (count > static_cast<std::uint32_t>(limits.tiles)) return fail("holding more tiles than the terrain has");
  std::set<std::uint32_t> refs;
  std::set<std::pair<int, int>> places;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t ref = 0, size = 0;
    // take is bounded by the whole input and can run into the checksum; testing at > end first
    // keeps end - at from wrapping.
    if (!take(&ref, sizeof ref) || !take(&size, sizeof size) || at > end || size > end - at)
      return fail("a tile runs past the end of the file");
    // A tile's ref: salt, slot, poly 0, as Detour encodes them for this mesh.
    const std::uint32_t slot = (ref >> limits.polyBits) & ((1u << limits.tileBits) - 1);
    // With 8 tile bits and 14 poly bits, ref 4243456 is salt 1, slot 3, poly 0. Detour's salts
    // start at 1, so 0 is refused.
    const std::uint32_t salt = ref >> (limits.polyBits + limits.tileBits);
    if ((ref & ((1u << limits.polyBits) - 1)) || slot >= static_cast<std::uint32_t>(limits.tiles) || salt == 0 ||
        !refs.insert(ref).second)
      return fail("a tile's ref does not name a free slot of the mesh");
    // Copied first: the checks read the tile's structs from aligned memory.
    auto* data = static_cast<unsigned char*>(dtAlloc(std::max<size_t>(size, 1), DT_ALLOC_PERM));
    if (!data) return fail("too large for memory");
    std::memcpy(data, in.data() + at, size);
    at += size;
    if (const char* wrong = checkTile(data, size, grid, limits)) {
      dtFree(data);
      return fail(std::string("holding ") + wrong);
    }
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    if (!places.emplace(h.x, h.y).second) {
      dtFree(data);
      return fail("holding two tiles in one place");
    }
    tiles.push_back({ref, data, static_cast<int>(size)});
  }
  // The tiles must end exactly where the checksum begins.
  if (at != end) return fail("holding data after the last tile");
  return tiles;
}

}  // namespace

// Unsigned multiplication wraps, as the hash intends; with no bytes the starting value is
// returned.
std::uint64_t navMeshFileChecksum(const unsigned char* bytes, size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
  for (size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// The order of the fields must match parse. The key starts at byte 16, as kNavMeshFileKeyOffset
// says, the tile count at 24 and the first tile at 28.
std::vector<unsigned char> serialiseNavMesh(const NavMesh& mesh, std::uint64_t key) {
  std::vector<unsigned char> out;
  put(out, kMagic, sizeof kMagic);
  putValue(out, kFormat);
  putValue(out, static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
  putValue(out, key);
  const auto tiles = mesh.tileBlobs();
  putValue(out, static_cast<std::uint32_t>(tiles.size()));
  for (const auto& t : tiles) {
    putValue(out, static_cast<std::uint32_t>(t.ref));
    putValue(out, static_cast<std::uint32_t>(t.size));
    put(out, t.data, static_cast<size_t>(t.size));
  }
  // The checksum is computed before it is appended, so it covers everything but itself.
  putValue(out, navMeshFileChecksum(out.data(), out.size()));
  return out;
}

// Derives the tile grid afresh from the terrain and definition, so the file is measured against
// what a build would use. On refusal mesh stays null and why is set.
NavMeshFileLoad loadNavMeshFile(std::string_view bytes, const Terrain& terrain, const NavMeshDef& def,
                                std::uint64_t key) {
  NavMeshFileLoad result;
  const NavTileGrid grid = navTileGrid(terrain, def);
  std::string why;
  auto tiles = parse(bytes, key, grid, why);
  if (!tiles) {
    result.why = "is " + why;
    return result;
  }
  // From here on the tile memory is no longer freed in this function: assemble has been handed it.
  auto mesh = NavMesh::assemble(terrain, def, *tiles);
  if (!mesh || !mesh->complete()) {
    result.why = "is refused by Detour";
    return result;
  }
  result.mesh = std::move(mesh);
  return result;
}

}  // namespace engine::detail

/*
 * Draws a frame into an offscreen RGBA8 target whose colours are data, then decodes the pixels
 * into instance and part numbers. create() builds the program and one mesh per Part. render() fits
 * the framebuffer to the requested size, rebuilds the terrain mesh when its key changes, groups
 * the expanded instances by part, draws each group instanced and reads the result back. GPU
 * objects stay in Impl between calls.
 */
#include "frontend/render/id_render.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "frontend/render/gl.hpp"
#include "frontend/render/gl_program.hpp"
#include "frontend/render/models.hpp"
#include "frontend/render/terrain_mesh.hpp"

namespace frontend {
namespace {

// Locations 3 to 7 must match the attributes set up in Mesh::upload. vId is flat because an id
// interpolated across a triangle would be meaningless.
const char* const kIdVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec2 iId;
uniform mat4 uViewProj;
out vec3 vLocal;
flat out vec2 vId;
void main() {
    vLocal = aPos;
    vId = iId;
    gl_Position = uViewProj * mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
}
)";

// Dividing by 255 makes the RGBA8 target store exact byte values. Id 300 becomes red 44 (300 mod
// 256) and green 1; the two bytes together hold ids up to 65535.
const char* const kIdFragment = R"(#version 330 core
in vec3 vLocal;
flat in vec2 vId;
uniform float uHeadZ;
uniform float uBody;
uniform float uHead;
out vec4 oColor;
void main() {
    float part = vId.y;
    if (part == uBody && vLocal.z >= uHeadZ) part = uHead;
    float id = vId.x;
    oColor = vec4(mod(id, 256.0) / 255.0, floor(id / 256.0) / 255.0, part / 255.0, 1.0);
}
)";

// Laid out as Mesh::upload describes it to GL: the matrix at byte 0, the ids at byte 64. Floats
// hold integers of this size exactly.
struct IdInstance {
  float model[16];
  float id[2];  // instance index + 1, PixelPart
};

// No case yields Head: the fragment shader splits it off the body by model z.
PixelPart partKind(Part p) {
  switch (p) {
    case Part::DragonBody:
      return PixelPart::Body;
    case Part::DragonWingInnerRight:
    case Part::DragonWingOuterRight:
    case Part::DragonWingInnerLeft:
    case Part::DragonWingOuterLeft:
      return PixelPart::Wing;
    case Part::DragonLeg:
      return PixelPart::Leg;
    default:
      return PixelPart::Other;
  }
}

// Buffers of one part or of the terrain, with a model-space bounding sphere. There is no
// destructor, so the owner must call release() at the end and before uploading again, or the old
// GL names are lost.
struct Mesh {
  GLuint vao = 0, vbo = 0, ibo = 0, instances = 0;
  GLsizei indexCount = 0;
  Vec3 center;
  float radius = 0;

  void upload(const MeshData& m) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glGenBuffers(1, &instances);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    // This binding is recorded in the vertex array, so draw() gets the indices by binding vao
    // alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // A mat4 attribute takes four consecutive locations, one per column, with column i at byte i *
    // 16. The divisor of 1 advances them once per instance instead of once per vertex.
    for (GLuint i = 0; i < 4; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(IdInstance),
                            reinterpret_cast<const void*>(static_cast<size_t>(i) * 4 * sizeof(float)));
      glVertexAttribDivisor(3 + i, 1);
    }
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, sizeof(IdInstance),
                          reinterpret_cast<const void*>(offsetof(IdInstance, id)));
    glVertexAttribDivisor(7, 1);
    glBindVertexArray(0);
    indexCount = static_cast<GLsizei>(m.indices.size());
    const BoundingSphere sphere = boundingSphere(m);  // the culling both renderers share
    center = sphere.center;
    radius = sphere.radius;
  }
  void release() {
    // vao is 0 before the first upload and after a release, which makes a repeated call harmless.
    if (!vao) return;
    glDeleteVertexArrays(1, &vao);
    GLuint b[3] = {vbo, ibo, instances};
    glDeleteBuffers(3, b);
    vao = 0;
  }
  void draw(const std::vector<IdInstance>& list) const {
    if (list.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // Replacing the whole store lets the driver supply fresh memory while earlier draws still read
    // the old. The attribute pointers refer to the buffer's name, so they remain valid.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(IdInstance)), list.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(vao);
    glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
  }
};

IdInstance idInstance(const Mat4& m, uint32_t id, PixelPart part) {
  IdInstance d{};
  std::copy(m.m.begin(), m.m.end(), d.model);
  d.id[0] = static_cast<float>(id);
  d.id[1] = static_cast<float>(part);
  return d;
}

// Length of the longest basis column. For rotation times scale this is the largest scale factor:
// (1, 3, 2) gives 3, so a radius times it still encloses the scaled mesh.
float maxAxisScale(const Mat4& m) {
  float s = 0;
  for (int c = 0; c < 3; ++c) s = std::max(s, length({m.at(0, c), m.at(1, c), m.at(2, c)}));
  return s;
}

}  // namespace

// terrainField, terrainId and terrainVersion are the key the terrain mesh was built from. The
// stored field pointer is compared but never dereferenced, so it may outlive its field.
struct IdRenderer::Impl {
  GLuint program = 0;
  GLint viewProj = -1, headZ = -1, body = -1, head = -1;
  std::array<Mesh, kPartCount> parts;
  Mesh terrain;
  const Heightfield* terrainField = nullptr;
  uint64_t terrainId = 0, terrainVersion = 0;
  bool terrainValid = false;
  GLuint fbo = 0, colour = 0, depth = 0;
  int fbWidth = 0, fbHeight = 0;
};

IdRenderer::IdRenderer() : impl_(std::make_unique<Impl>()) {}

IdRenderer::~IdRenderer() {
  Impl& d = *impl_;
  for (Mesh& m : d.parts) m.release();
  d.terrain.release();
  if (d.fbo) glDeleteFramebuffers(1, &d.fbo);
  if (d.colour) glDeleteRenderbuffers(1, &d.colour);
  if (d.depth) glDeleteRenderbuffers(1, &d.depth);
  if (d.program) glDeleteProgram(d.program);
}

std::unique_ptr<IdRenderer> IdRenderer::create(std::string* error) {
  std::unique_ptr<IdRenderer> r(new IdRenderer());
  Impl& d = *r->impl_;
  d.program = buildProgram(kIdVertex, kIdFragment, error);
  // Returning destroys r; its destructor skips names that are still 0.
  if (!d.program) return nullptr;
  d.viewProj = glGetUniformLocation(d.program, "uViewProj");
  d.headZ = glGetUniformLocation(d.program, "uHeadZ");
  d.body = glGetUniformLocation(d.program, "uBody");
  d.head = glGetUniformLocation(d.program, "uHead");
  for (size_t i = 0; i < kPartCount; ++i) d.parts[i].upload(buildPartMesh(static_cast<Part>(i)));
  return r;
}

IdImage IdRenderer::render(const RenderFrame& f, int w, int h) {
  Impl& d = *impl_;
  IdImage out;
  if (w <= 0 || h <= 0) return out;
  // The GL objects are made once; a new size just gives them new storage.
  if (!d.fbo || d.fbWidth != w || d.fbHeight != h) {
    if (!d.fbo) {
      glGenFramebuffers(1, &d.fbo);
      glGenRenderbuffers(1, &d.colour);
      glGenRenderbuffers(1, &d.depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, d.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, d.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, d.colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d.depth);
    d.fbWidth = w;
    d.fbHeight = h;
  }
  const Heightfield* field = f.terrain.heightfield.get();
  // The address alone is not enough: a field may change in place, or a new one may reuse a freed
  // address.
  if (field && (!d.terrainValid || field != d.terrainField || f.terrain.id != d.terrainId ||
                f.terrain.version != d.terrainVersion)) {
    d.terrain.release();
    TerrainMesh tm = buildTerrainMesh(*field, f.look, {});
    // The finest level everywhere: the closest to the ground the physics knows.
    MeshData finest;
    finest.vertices = tm.mesh.vertices;
    // The tiles index one shared vertex array, so their index ranges can be joined without
    // rebasing.
    for (const TerrainTile& t : tm.tiles)
      finest.indices.insert(finest.indices.end(), tm.mesh.indices.begin() + t.body[0].first,
                            tm.mesh.indices.begin() + t.body[0].first + t.body[0].count);
    d.terrain.upload(finest);
    d.terrainValid = !finest.indices.empty();
    d.terrainField = field;
    d.terrainId = f.terrain.id;
    d.terrainVersion = f.terrain.version;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
  glViewport(0, 0, w, h);
  // These states may be left over from other drawing. Blending in particular could mix two ids
  // into a third that belongs to neither.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDepthRange(0.0, 1.0);
  // A pixel nothing covers decodes to instance 0 and PixelPart::None.
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const CameraDesc& c = f.camera;
  const Mat4 vp = perspective(c.fovY, static_cast<float>(w) / static_cast<float>(h), c.nearZ, c.farZ) *
                  viewMatrix(c.position, c.yaw, c.pitch);
  glUseProgram(d.program);
  glUniformMatrix4fv(d.viewProj, 1, GL_FALSE, vp.m.data());
  glUniform1f(d.headZ, kDragonHeadStartZ);
  glUniform1f(d.body, static_cast<float>(PixelPart::Body));
  glUniform1f(d.head, static_cast<float>(PixelPart::Head));

  std::array<std::vector<IdInstance>, kPartCount> perPart;
  std::vector<PartInstance> expanded;
  // Each part an instance expands to carries the same id, i + 1, which leaves 0 free for none.
  for (size_t i = 0; i < f.instances.size(); ++i) {
    expanded.clear();
    expandInstance(f.instances[i], expanded);
    for (const PartInstance& p : expanded) {
      const Mesh& mesh = d.parts[static_cast<size_t>(p.part)];
      const Vec3 centre = transformPoint(p.model, mesh.center);
      const float r = mesh.radius * maxAxisScale(p.model);
      // Tests the sphere's nearest point. With fogEnd 800 and a centre 810 away, radius 5 gives
      // 805 and is skipped, while radius 15 gives 795 and is drawn.
      if (length(centre - c.position) - r > f.look.fogEnd) continue;
      perPart[static_cast<size_t>(p.part)].push_back(
          idInstance(p.model, static_cast<uint32_t>(i + 1), partKind(p.part)));
    }
  }
  for (size_t i = 0; i < kPartCount; ++i) d.parts[i].draw(perPart[i]);
  // The vertices are used as world positions, hence the identity matrix. Id 0 makes instanceAt()
  // return -1 here, though partAt() says Terrain.
  if (d.terrainValid) d.terrain.draw({idInstance(Mat4{}, 0, PixelPart::Terrain)});

  std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // Viewport, blending, scissor, culling and clear values keep what was set above, so later
  // drawing must set its own.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);

  out.width = w;
  out.height = h;
  out.instance.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  out.part.resize(out.instance.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // GL's first row is the bottom one, so image row 0 comes from raw row h - 1.
      const uint8_t* p = &raw[(static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      // Reverses the shader's packing: 44 | (1 << 8) is 300.
      out.instance[out.at(x, y)] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
      out.part[out.at(x, y)] = static_cast<PixelPart>(p[2]);
    }
  return out;
}

}  // namespace frontend

/*
 * Wraps a frame in one or two GL queries and reads the results back when it ends. A query_ of 0
 * marks the fragment counter as unsupported, and each use of it checks for that.
 */
#include "frontend/render/gpu_counters.hpp"

#include <cstring>

#include "frontend/render/gl.hpp"

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

namespace frontend {

namespace {
// A core profile has no single extension string, so names are fetched by index.
bool hasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}
}  // namespace

FrameCounters::FrameCounters() {
  if (hasExtension("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &query_);
  glGenQueries(1, &samplesQuery_);
}

FrameCounters::~FrameCounters() {
  if (query_) glDeleteQueries(1, &query_);
  glDeleteQueries(1, &samplesQuery_);
}

void FrameCounters::begin() {
  // GL allows one active query per target, so a repeated begin() is ignored.
  if (pending_) return;
  if (query_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query_);
  glBeginQuery(GL_SAMPLES_PASSED, samplesQuery_);
  pending_ = true;
}

void FrameCounters::end() {
  // Without a begin() the last counts stay as they were.
  if (!pending_) return;
  if (query_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
  glEndQuery(GL_SAMPLES_PASSED);
  pending_ = false;
  GLuint64 v = 0;
  if (query_) {
    glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &v);
    last_ = v;
  }
  v = 0;
  glGetQueryObjectui64v(samplesQuery_, GL_QUERY_RESULT, &v);
  lastSamples_ = v;
}

}  // namespace frontend

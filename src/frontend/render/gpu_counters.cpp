/*
 * Counts a frame's fragment-shader invocations with one reused GL query. The constructor creates
 * it only if the driver has the extension; otherwise query_ stays 0 and begin and end return at
 * once.
 */
#include "frontend/render/gpu_counters.hpp"

#include <cstring>

#include "frontend/render/gl.hpp"

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

namespace frontend {

namespace {
bool hasExtension(const char* name) {
    // A core profile has no single extension string, so the names are fetched by index.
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
}

FrameCounters::~FrameCounters() {
    if (query_) glDeleteQueries(1, &query_);
}

void FrameCounters::begin() {
    // Beginning a query that is already active is a GL error, so a repeated begin is ignored.
    if (!query_ || pending_) return;
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query_);
    pending_ = true;
}

void FrameCounters::end() {
    if (!query_ || !pending_) return;
    glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    pending_ = false;
    GLuint64 v = 0;
    glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &v);
    last_ = v;
}

uint64_t FrameCounters::fragments() { return last_; }

}  // namespace frontend

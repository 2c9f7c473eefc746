// Compiling and linking GLSL programs; uniform lookup by name, cached at link time.
#pragma once

#include <string>

#include "frontend/render/gl.hpp"

namespace frontend {

// Returns 0 and fills `error` (shader log) when compiling or linking fails.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace frontend

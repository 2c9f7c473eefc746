// OpenGL 3.3 core entry points. Prototypes come straight from libOpenGL (GLVND), so no
// loader is needed; GL_GLEXT_PROTOTYPES is set by the build for every user of this header.
#pragma once

#include <SDL_opengl.h>

/*
 * Holds GLSL sources as raw strings in vertex and fragment pairs: lit meshes, sky, flames and a
 * screen overlay. The vertex stages do the lighting, fog and gradient work, and three of the four
 * fragment stages only write the interpolated colour; the flame one shapes its sprite per pixel.
 * Uniform names, attribute locations and array sizes are a contract with the C++ side, which must
 * change along with them.
 */
#include "frontend/render/shaders.hpp"

namespace frontend::shaders {

// Normals go through the model matrix itself, which keeps them right for rotation and uniform
// scale only. The membrane test reads the raw normal's length, since normalising would erase the
// mark. With fog from 100 to 300, uFog is (100, 0.005), so a vertex 200 away gets 0.5 unless
// uFogMax is lower.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iTint;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec2 uFog;  // start, 1 / (end - start)
uniform vec3 uFogColor;
uniform float uFogMax;  // the most haze a mesh takes (dragons keep some of their own colour)
out vec3 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 wp = model * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(model) * aNormal);
    // Thin membranes (normal of length 0.5 in the mesh) also glow through when back-lit.
    float thin = step(length(aNormal), 0.75);
    float d = dot(n, uSunDir);
    float sun = max(d, 0.0) + thin * 0.55 * max(-d, 0.0);
    vec3 ambient = uAmbient * (0.7 + 0.3 * n.y);  // brighter from the sky side
    float fog = min(clamp((length(wp.xyz - uCamPos) - uFog.x) * uFog.y, 0.0, 1.0), uFogMax);
    vColor = mix(aColor * iTint * (ambient + uSunColor * sun), uFogColor, fog);
    gl_Position = uViewProj * wp;
}
)";

const char* const kLitFragment = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// Relies on buildSkyDome's unindexed order, six vertices per quad and 32 quads per ring: vertex
// 200 is quad 33, so ring 1, segment 1. Clipping needs GL_CLIP_DISTANCE0 enabled, and depth 1
// passes against a cleared buffer only with a less-or-equal test.
const char* const kSkyVertex = R"(#version 330 core
layout(location = 0) in vec3 aDir;
uniform mat4 uRotProj;  // projection * view rotation (no translation)
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSunDisc;  // 1 while drawing the sun's disc
// Per dome segment, the sine of the elevation under which the terrain hides the sky;
// per ring of quads, how far inside the unit sphere its flat triangles dip at most.
uniform float uFloorSin[32];
uniform float uRingInside[13];
out vec3 vColor;
out float gl_ClipDistance[1];
void main() {
    // Cut each quad off below its segment's floor: only what is certainly under it goes
    // (a point p of a triangle lies below the floor's sine f when p.y < f * min |p|).
    int quad = gl_VertexID / 6;
    float f = uFloorSin[quad % 32];
    float cut = f > 0.0 ? f * uRingInside[min(quad / 32, 12)] : f;
    gl_ClipDistance[0] = uSunDisc > 0.5 ? 1.0 : aDir.y - cut;
    float e = max(aDir.y, 0.0);
    vec3 c = mix(uHorizon, uZenith, sqrt(e));
    float s = max(dot(aDir, uSunDir), 0.0);
    c += uSunColor * (pow(s, 16.0) * 0.3);
    vColor = mix(c, vec3(1.0, 0.98, 0.9), uSunDisc);
    vec4 p = uRotProj * vec4(aDir, 1.0);
    gl_Position = p.xyww;  // depth 1: only where nothing was drawn
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// Fog lowers alpha instead of mixing in the fog colour, so a fully fogged flame reaches alpha 0
// and the fragment stage discards it.
const char* const kFlameVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;  // rgb, alpha
layout(location = 3) in float aShape; // 1 flame tongue, 0 round puff
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec2 uFog;
out vec2 vUv;
out vec4 vColor;
out float vShape;
void main() {
    float fog = clamp((length(aPos - uCamPos) - uFog.x) * uFog.y, 0.0, 1.0);
    vUv = aUv;
    vColor = vec4(aColor.rgb, aColor.a * (1.0 - fog));
    vShape = aShape;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The tongue is widest at y = 0.22, where both terms of the min are 1 and the half-width is 0.48.
// A puff fades to zero at its quad's edge midpoints. The output suits ONE, ONE_MINUS_SRC_ALPHA
// blending: at a = 1 it still keeps 40% of the background.
const char* const kFlameFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vShape;
out vec4 oColor;
void main() {
    float a;
    vec3 c = vColor.rgb;
    if (vShape > 0.5) {
        // A tongue: round at the bottom, tapering to a point at the top.
        float y = vUv.y;
        float w = 0.48 * min(sqrt(y / 0.22), pow(max(1.0 - y, 0.0) / 0.78, 1.4));
        float dx = abs(vUv.x - 0.5);
        a = smoothstep(w, w * 0.35, dx);
        float core = smoothstep(w * 0.7, 0.0, dx) * (1.0 - y);
        c = mix(c, vec3(1.0, 0.95, 0.7), core);
    } else {
        vec2 p = vUv * 2.0 - 1.0;
        a = max(1.0 - dot(p, p), 0.0);
        a *= a;
    }
    a *= vColor.a;
    if (a < 0.004) discard;
    // Premultiplied and partly additive: bright over dark ground, still visible over sky.
    oColor = vec4(c * a, a * 0.6);
}
)";

// Pixel y grows downwards, hence the flip: on an 800 x 600 screen (0, 0) maps to (-1, 1) and (800,
// 600) to (1, -1).
const char* const kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
uniform vec2 uScreen;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

}  // namespace frontend::shaders

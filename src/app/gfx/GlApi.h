// The OpenGL entry points the drawing code uses: desktop OpenGL 3.3 core
// through libepoxy, or OpenGL ES 3 (WebGL 2) in the browser, and the first
// lines every shader starts with in each.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace stilts::app::gl {

#ifdef __EMSCRIPTEN__
constexpr bool kEs = true;
constexpr const char* kGlslVersion = "#version 300 es";
constexpr const char* kShaderPrelude = "#version 300 es\nprecision highp float;\n";
#else
constexpr bool kEs = false;
constexpr const char* kGlslVersion = "#version 330 core";
constexpr const char* kShaderPrelude = "#version 330 core\n";
#endif

}  // namespace stilts::app::gl

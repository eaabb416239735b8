// The hash and noise block that follows the version line of every fragment
// program. The text lives in shaders/prelude.glsl, embedded by fx_shaders; this
// keeps the GL layer's entry point to it.
#include "render/gl.h"
#include "shaders/shader_sources.h"

namespace fx {

const char* shaderPrelude() {
    return shaders::prelude();
}

} // namespace fx

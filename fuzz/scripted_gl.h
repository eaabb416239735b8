// A scripted OpenGL for the fast protocol fuzzer: every entry point the effect
// resolves exists, hands out fresh names, compiles and links, and draws
// nothing. It keeps the little state the frame driver reads back (viewport,
// bindings, blend, clear colour) and can be told to fail one creation, so the effect's
// failure paths run too. Not a GL: no pixels, no validation of arguments.
#pragma once

#include "render/gl.h"

#include <cstdint>

namespace fuzz::scripted_gl {

// The lookup to hand to fx::detail::setGlLookupForTests before fx::loadGl.
fx::GlProcAddress lookup(const char* name);

// The n-th fallible operation from now (name generation, shader compile,
// program link, framebuffer completeness, texture upload) fails, once; 0
// turns the fault off.
void failAfter(uint32_t n);

} // namespace fuzz::scripted_gl

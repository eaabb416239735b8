// The effect's shader sources, embedded at build time from the files in shaders/, and the way the
// programs are put together from them. Text only: no GL here; render/ compiles what these return.
#pragma once

#include "shaders/glsl_shared.h"

#include <string>
#include <vector>

namespace fx::shaders {

// What GlProgram builds for a fragment body: this line, the prelude, then the body.
constexpr const char* kVersionLine = "#version 410 core\n";

// Value every accepted fragment writes in the owners diagnostic (shared with the shaders).
using fx::kOwnerStep;

// Pieces as they are in their files (but the two sections below). Pointers stay valid for the process.
const char* prelude();    // hash and noise block, follows the version line of every fragment program
const char* bandVertex(); // complete band vertex shader, version line included
// The edge field and the toolkit as the band programs hold them: their files in order, each behind a
// "// ---- file" marker; the edge field starts with the constants generated from glsl_shared.h.
const char* edgeField();
const char* toolkit();
const char* styleDispatch(); // generated: fxRunStyle, from the body files
const char* styleMain();
const char* upscaleFragmentBody();
const char* blitFragmentBody();

// Style numbers are the rows of the style table (shaders/style_table.h), 0 to kStyleCount - 1; the
// dispatch runs the last style for any other number.

// Fragment body of the band pass for one style: edge field, toolkit, the one body that draws the
// style, a dispatch bound to it at compile time, main. The program a frame uses: it pays only for
// its own style. Numbers outside the table get the last style's. The pointer stays valid for the
// process.
const char* styleFragmentBody(int styleNumber);
// Every style in one program, chosen by uStyle.x at run time: the reference the one-style
// programs are compared with, in tests and benchmarks.
const char* stylePassFragmentBody();
// The band pass built to count owners: edge field and main only; every fragment the edge field
// accepts writes kOwnerStep and nothing else. For tests and diagnostics only.
const char* ownersFragmentBody();
// The same count in alpha, with the owning primitive's number + 1 in red (low byte) and green (high
// byte), so that a tool can find the boundaries between owners.
const char* ownerIdsFragmentBody();

// The complete fragment source `buildProgram` compiles for a body.
std::string fragmentSource(const char* body);

struct StyleBody {
    std::string file;        // "styles/11_rainbow_glow.glsl"
    int entry = 0;           // runs as styleNN
    std::vector<int> serves; // style numbers it draws
    std::string source;
};

// Every embedded body, in file name order.
const std::vector<StyleBody>& styleBodies();

// Entry number of the body that draws a style number; outside the table, the last style's body.
int styleEntryFor(int styleNumber);

} // namespace fx::shaders

// Style toolkit: what the style bodies draw with (this folder, in the order of pieces.cmake). No style
// body lives here. This file: the uniforms, the accumulators and the common quantities main prepares
// (named in the glossary at FxEdge).
uniform vec4 uStyle; // style, colour mode, gradient kind, hot core
uniform vec4 uSz;    // size unit, thickness, inset, corner size
uniform vec4 uFx;    // effect height, energy, audio react, audio on
uniform vec4 uMot;   // march phase, effect time, flicker, colour phase
uniform vec4 uRev;   // reveal, reveal mode
uniform vec4 uAud;   // bass (mid and high unused)
uniform float uSpec[32];
uniform vec3 uSC[3];
uniform vec4 uOut;   // glow amount, glow sigma, brightness, opacity
uniform float uAA;   // render px per fragment
uniform vec4 uFill;  // Center Clear
out vec4 oCol;

// Accumulators, reset by main.
vec3 gC;
float gA;
vec3 gG;
float SIG;
vec3 bC;
float bA;
vec3 bG;

// Common quantities prepared by main before the style body runs.
int st;
float u;
float ins;
float C;
float H;
float E;
float hw;
float x;
vec2 p;
float t;
float ph;
vec3 c0;
vec3 c1;
vec3 c2;
vec4 ub;
vec2 lp;
float hm;
float keep;
float io;
vec2 lq;
float hl;
float hs;
float mm;

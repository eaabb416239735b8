// Style toolkit: uniforms, accumulators, common quantities, geometry and outline functions, drawing
// primitives, palettes, the shared effect blocks and the common finish. No style body lives here.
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

// ---------------------------------------------------------------------------
// Effect clock. t runs from 0 to FX_TIME_WRAP seconds and starts again, so it keeps its float precision
// through a show of any length. A pattern driven by t shows nothing of the wrap when it runs a whole
// number of cycles per wrap: every rate reaches t through fxRate, which rounds it to that (a change far
// below what anyone could see). Keep FX_TIME_WRAP equal to the clock's wrap on the CPU.
const float FX_TIME_WRAP = 3600.0;

// A rate in cycles (or noise cells) per second, rounded to a whole number of them per wrap.
float fxRate(float perSecond) {
    return floor(perSecond * FX_TIME_WRAP + 0.5) / FX_TIME_WRAP;
}

// Cycles run at that rate by effect time tt: fract() of it and sin(2 pi x) never jump at the wrap.
float fxCycles(float perSecond, float tt) {
    return fxRate(perSecond) * tt;
}

// The angle of something turning at w radians per second, in radians.
float fxTurn(float w, float tt) {
    return 6.2831853 * fxCycles(w / 6.2831853, tt);
}

// An offset drifting at `perSecond` along x that bends, very slowly, round a circle closing once per wrap:
// for noise that drifts slowly across the slice (its lattice would need an enormous period to wrap).
// Within minutes of the start it is the straight drift (perSecond * t, 0) to a hair.
vec2 fxDrift(float perSecond, float tt) {
    float a = 6.2831853 * tt / FX_TIME_WRAP;
    return perSecond * FX_TIME_WRAP / 6.2831853 * vec2(sin(a), 1.0 - cos(a));
}

// Noise cells a time-driven noise drifts through in one wrap at that rate: the period its lattice repeats
// with along the drift (pnoiseT, pfbmT, vnoiseT), so the drift starts over without a jump.
float fxDriftPeriod(float perSecond) {
    return abs(floor(perSecond * FX_TIME_WRAP + 0.5));
}

// Whole steps of a clock at that rate, counted from 0 again at every wrap: a hash of it chooses anew at
// each step, the wrap being one of them, and the count repeats exactly from one wrap to the next.
float fxStep(float perSecond, float tt) {
    return mod(floor(fxCycles(perSecond, tt)), max(fxDriftPeriod(perSecond), 1.0));
}

// ---------------------------------------------------------------------------
// Geometry

float sdBox(vec2 q, vec2 b) {
    vec2 d = abs(q) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}

float sdSeg(vec2 q, vec2 a, vec2 b) {
    vec2 pa = q - a;
    vec2 ba = b - a;
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-6), 0.0, 1.0);
    return length(pa - ba * h);
}

float tri(float g) {
    return abs(fract(g) * 2.0 - 1.0);
}

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / max(k, 1e-4), 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float curveDist(float dy, float slope, float dBase, float amax) {
    return max(abs(dy) / sqrt(1.0 + slope * slope), abs(dBase) - amax);
}

float hexDist(vec2 q) {
    q = abs(q);
    return max(dot(q, vec2(0.5, 0.8660254)), q.x);
}

// xy: position in the cell, zw: the cell's centre.
vec4 hexCell(vec2 uvh) {
    vec2 r = vec2(1.0, 1.7320508);
    vec2 a = mod(uvh, r) - 0.5 * r;
    vec2 b = mod(uvh - 0.5 * r, r) - 0.5 * r;
    vec2 g = dot(a, a) < dot(b, b) ? a : b;
    return vec4(g, uvh - g);
}

float sdStar5(vec2 q, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    q.x = abs(q.x);
    q -= 2.0 * max(dot(k1, q), 0.0) * k1;
    q -= 2.0 * max(dot(k2, q), 0.0) * k2;
    q.x = abs(q.x);
    q.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(q, ba) / dot(ba, ba), 0.0, r);
    return length(q - ba * h) * sign(q.y * ba.x - q.x * ba.y);
}

// How far the five-pointed star of sdStar5 (outer radius 1) reaches in a direction `ang` radians away
// from its first point: its points lie every 72 degrees.
float star5Reach(float ang) {
    return cos(abs(mod(ang + 0.6283185, 1.2566371) - 0.6283185));
}

float sdTri(vec2 q, float r) {
    const float k = 1.7320508;
    q.x = abs(q.x) - r;
    q.y = q.y + r / k;
    if (q.x + k * q.y > 0.0) q = vec2(q.x - k * q.y, -k * q.x - q.y) / 2.0;
    q.x -= clamp(q.x, -2.0 * r, 0.0);
    return -length(q) * sign(q.y);
}

float sdSpiral(vec2 q, float a0, float b, float th1) {
    float ang = atan(q.y, q.x);
    if (ang < 0.0) ang += 6.2831853;
    float r = length(q);
    float re = a0 + b * th1;
    // The end point is part of the curve, also for pixels whose first turn
    // already lies past the end.
    float best = length(q - re * vec2(cos(th1), sin(th1)));
    for (int n = 0; n < 3; ++n) {
        float th = ang + 6.2831853 * float(n);
        if (th > th1 + 0.3) break;
        if (th <= th1) best = min(best, abs(r - (a0 + b * th)));
    }
    return best;
}

// ---------------------------------------------------------------------------
// Outline functions

float cAlong(FxEdge e, float D) {
    if (e.kc.z != 0.0) return 0.0;
    if (e.kc.w == 0.0) return min(e.kp.z - D * e.kc.x, (e.kp.w - e.kp.z) - D * e.kc.y);
    vec2 tr = fxTrims(e.kc, D);
    return min(e.kp.z - tr.x, (e.kp.w - e.kp.z) - tr.y);
}

float sideLen(FxEdge e, float D) {
    if (e.kc.z != 0.0) return 0.0;
    return e.kp.w - fxTrimSum(e.kc, D);
}

vec2 cornerSin(FxEdge e) {
    float m = e.cm;
    return vec2(1.0 / sqrt(1.0 + m * m), 2.0 * m / (1.0 + m * m));
}

float chamLine(FxEdge e, float c) {
    vec2 hs2 = cornerSin(e);
    return (e.cq.x + e.cq.y - c * hs2.y) / (2.0 * hs2.x);
}

// Measured from the lines of the corner's two sides, so a chamfer stays when the corner is rounded and
// fades into the arc as the radius grows.
float sdCham(FxEdge e, float c) {
    if (e.hasC && e.cvxC && c > 0.0) return min(e.d, chamLine(e, c));
    return e.d;
}

// The chamfer of c px that the nearest convex corner can take for a line drawn `depth` px inside the
// chamfered outline: at most half the shorter of the corner's two sides, less what the line at that depth
// runs on past the cut. Pixels only know the corner nearer to them, so a longer cut (a large Corner Size on
// small slices or the short sides of a star) would be drawn from one half of a side and missed from the
// other: hard-edged gaps at the corners.
float chamferFit(FxEdge e, float c, float depth) {
    if (!(e.hasC && e.cvxC)) return c;
    float m = e.cm;
    float run = max(depth, 0.0) * m / (1.0 + sqrt(1.0 + m * m)); // depth * tan(quarter turn)
    return clamp(0.5 * e.cw - run, 0.0, c);
}

float sdNotch(FxEdge e, float n) {
    if (e.hasC && e.cvxC && n > 0.0) return min(e.d, max(e.cq.x - n, e.cq.y - n));
    return e.d;
}

// Where pieces sit in the nearest convex corner: depths below both of its sides' lines, counted from where
// a rounded corner's arc passes, so a piece keeps its place against the outline at every corner radius.
// False away from convex corners.
bool convexCorner(FxEdge e, out vec2 q) {
    q = e.cq - e.cr;
    return e.hasC && e.cvxC;
}

void sideOf(FxEdge e, int s, out vec4 kp, out vec4 kc, out vec2 rng, out float d) {
    if (s == 0) {
        kp = e.kp;
        kc = e.kc;
        rng = e.rng;
        d = e.d1;
    } else {
        kp = e.kp2;
        kc = e.kc2;
        rng = e.rng2;
        d = e.d2;
    }
}

// Angle of v; the exact centre has no defined atan, so it gets angle 0 instead
// of a driver-dependent value.
float angleOf(vec2 v) {
    return atan(v.y, (v.x == 0.0 && v.y == 0.0) ? 1.0 : v.x);
}

// A shape number along the outline folded into one loop of n shapes, so a shape
// seen from across the ring's start keeps its identity (numbers jump by n there).
float loopCell(float c, float n) {
    float m = max(floor(n + 0.5), 1.0);
    return c - m * floor((c + 0.5) / m);
}

// The side of a corner (0 the owner's, 1 the second) that starts earlier along
// the outline. Blends that depend on order run that side first, so both owners
// of a corner merge the two sides alike and no seam shows on the bisector.
int earlierSide(FxEdge e) {
    return (e.has2 && loopCell(e.kp2.x, e.N) < loopCell(e.kp.x, e.N)) ? 1 : 0;
}

vec2 cellAt(vec4 kp, vec4 kc, vec2 rng, float d, float depth, float phase, float c) {
    float lo = ceil(rng.x + phase - 1e-4);
    float hi = ceil(rng.y + phase - 1e-4) - 1.0;
    if (c < lo || c > hi) return vec2(1e5, 1e5);
    return fxLocal(kp, kc, d, depth, fxKraw(kp, kc, depth) + phase - c);
}

// A rate in cycles per pattern period rounded to a whole number of cycles around the loop (at least one),
// so a pattern running at it meets itself where the ring starts.
float loopRate(float perPeriod, float N) {
    float n = max(floor(N + 0.5), 1.0);
    return max(floor(perPeriod * n + 0.5), 1.0) / n;
}

// Depth of the line a pattern deep inside measures its place on: its own depth, but never so deep that
// the line keeps less than half its side's length. Past that (short sides, small slices, narrow tips) the
// position along a line at the pattern's depth races towards infinity and the pattern breaks into noise.
float patternLineDepth(vec4 kp, vec4 kc, float D) {
    float shrink = kc.x + kc.y + kc.z;
    if (kc.w == 0.0 || kc.x < 0.0 || kc.y < 0.0) return shrink > 0.0 ? min(D, 0.5 * kp.w / shrink) : D;
    // Beside rounded corners each end starts to shrink once the depth passes its arc's radius.
    vec2 r = fxRadii(kc);
    bool startFirst = r.x <= r.y;
    float r1 = startFirst ? r.x : r.y;
    float r2 = startFirst ? r.y : r.x;
    float s1 = startFirst ? kc.x : kc.y;
    float halfLen = 0.5 * kp.w;
    if (s1 * (r2 - r1) >= halfLen) return min(D, r1 + halfLen / max(s1, 1e-6));
    if (shrink <= 0.0) return D;
    return min(D, r2 + (halfLen - s1 * (r2 - r1)) / shrink);
}

// How far, in px along its line, a pixel lies beyond the ends of a side's line `depth` px inside, at ends that
// are corners (negative within). Where a side is shorter than what lies at that depth needs, its line there has
// no length at all and nothing of it may be drawn: without this a side carrying no whole pattern period would
// stretch its dash along all of its line, through the slice and out of it.
float lineEndsDist(vec4 kp, vec4 kc, vec2 rng, float depth) {
    float xl = kp.z - fxTrimStart(kc, depth);
    float a = rng.x > -1e8 ? -xl : -1e9;
    float b = rng.y < 1e8 ? xl - (kp.w - fxTrimSum(kc, depth)) : -1e9;
    return max(a, b);
}

// fxDashDist, the distance to the nearest dash of a dashed band between depths lo and hi, but on short sides
// the dashes are placed along a shallower line that keeps half the side's length (patternLineDepth): rows
// deeper than a side is long would otherwise race into noise and scatter dashes far past the side's ends.
// A row ends where its side's line at its depth ends (lineEndsDist).
float dashRowDist(FxEdge e, float lo, float hi, float phase, float h) {
    float D = 0.5 * (lo + hi);
    float hwid = 0.5 * (hi - lo);
    float Dl = patternLineDepth(e.kp, e.kc, D);
    vec2 q = fxDashPos(e.kp, e.kc, e.rng, e.d1 - (D - Dl), Dl, phase, h);
    float r = max(length(vec2(q.x, max(abs(q.y) - hwid, 0.0))), lineEndsDist(e.kp, e.kc, e.rng, D));
    if (e.has2) {
        Dl = patternLineDepth(e.kp2, e.kc2, D);
        q = fxDashPos(e.kp2, e.kc2, e.rng2, e.d2 - (D - Dl), Dl, phase, h);
        r = min(r, max(length(vec2(q.x, max(abs(q.y) - hwid, 0.0))), lineEndsDist(e.kp2, e.kc2, e.rng2, D)));
    }
    return r;
}

float kOf(vec4 kp) {
    return kp.x + kp.y * kp.z / max(kp.w, 1e-3);
}

// ---------------------------------------------------------------------------
// Drawing: every layer composites over what is there; glow only adds.

void fxCompose(float cov, vec3 col) {
    gC = gC * (1.0 - cov) + col * cov;
    gA = gA + cov * (1.0 - gA);
}

// Coverage of a neon tube of half width w at distance dist from its centre line.
float neonCover(float dist, float w) {
    float aa = max(uAA, 1e-3);
    // Below 0.75 fragment a thin tube would break into beads at reduced
    // resolution: draw it wider and proportionally dimmer instead.
    float wa = aa > 1.0 ? max(w, 0.75 * aa) : w;
    return clamp((wa - dist) / aa + 0.5, 0.0, 1.0) * (w / max(wa, 1e-6));
}

// The tube's colour: whiter towards its centre line as "Hot Core" asks.
vec3 neonFill(float dist, float w, vec3 col) {
    float core = clamp(1.0 - dist / max(w, 0.75), 0.0, 1.0);
    return mix(col, vec3(1.0), uStyle.w * core * core);
}

void neon(float dist, float w, vec3 col, float glw) {
    float cov = neonCover(dist, w);
    if (cov > 0.0) fxCompose(cov, neonFill(dist, w, col));
    if (glw > 0.0) gG += col * fxG(max(dist - w, 0.0), SIG) * glw;
}

void shape(float sd, vec3 col, float glw) {
    fxCompose(clamp(0.5 - sd / max(uAA, 1e-3), 0.0, 1.0), col);
    if (glw > 0.0) gG += col * fxG(max(sd, 0.0), SIG) * glw;
}

void fillc(float cov, vec3 col) {
    fxCompose(clamp(cov, 0.0, 1.0), col);
}

void line(FxEdge e, float D, float w, vec3 col, float glw) {
    neon(abs(e.d - D), w, col, 0.0);
    // The band glow rounds outside corners and has no crease inside them.
    if (glw > 0.0) gG += col * fxBandGlow(e, D - w, D + w, SIG) * glw;
}

void markBase() {
    bC = gC;
    bA = gA;
    bG = gG;
}

void clipIn(float f) {
    gC = mix(bC, gC, f);
    gA = mix(bA, gA, f);
    gG = mix(bG, gG, f);
}

// ---------------------------------------------------------------------------
// Colour

vec3 pal(int i, float xx) {
    int m = int(uStyle.y + 0.5);
    int slot = clamp(i, 0, 2);
    float g = fract(xx + uMot.w + 0.13 * float(slot));
    float s = tri(g);
    if (m >= 0 && m <= 2) {
        int k = int(uStyle.z + 0.5);
        if (k == 1) return hsv2rgb(g, 0.9, 1.0);
        if (k == 2) {
            float sg = tri(xx + uMot.w);
            return sg < 0.5 ? mix(uSC[0], uSC[1], 2.0 * sg) : mix(uSC[1], uSC[2], 2.0 * sg - 1.0);
        }
        return uSC[slot];
    }
    if (m == 3) return hsv2rgb(g, 0.9, 1.0);
    if (m == 4) return mix(vec3(1.0, 0.12, 0.0), vec3(1.0, 0.86, 0.1), s);
    if (m == 5) return mix(vec3(0.1, 0.35, 1.0), vec3(0.75, 0.97, 1.0), s);
    if (m == 6)
        return mix(mix(vec3(0.45, 0.1, 0.9), vec3(1.0, 0.2, 0.55), smoothstep(0.0, 0.5, s)), vec3(1.0, 0.65, 0.1),
                   smoothstep(0.5, 1.0, s));
    if (m == 7) return mix(vec3(0.1, 1.0, 0.1), vec3(0.8, 1.0, 0.0), s);
    if (m == 8) return mix(vec3(1.0, 0.62, 0.05), vec3(1.0, 0.95, 0.6), s * s);
    return vec3(1.0);
}

vec3 blockCol(float i, vec3 k0, vec3 k1, vec3 k2) {
    int k = clamp(int(floor(mod(i, 6.0))), 0, 5);
    if (int(uStyle.y + 0.5) != 0) return k < 2 ? k0 : (k < 4 ? k1 : k2);
    if (k == 0) return vec3(0.13, 0.91, 1.0);
    if (k == 1) return vec3(1.0, 0.17, 0.84);
    if (k == 2) return vec3(1.0, 0.82, 0.0);
    if (k == 3) return vec3(0.19, 1.0, 0.38);
    if (k == 4) return vec3(1.0, 0.54, 0.0);
    return vec3(1.0, 0.19, 0.19);
}

vec3 hueOr(float h, int i) {
    if (int(uStyle.y + 0.5) == 0) return hsv2rgb(fract(h + uMot.w), 0.85, 1.0);
    return pal(i, h);
}

// ---------------------------------------------------------------------------
// Effect blocks. All noise along the outline has a whole number of cells per
// loop, so nothing shows a seam where the outline closes.

// rate, phase: the flames' clock runs at `rate` per second from `phase` (time 0 at phase 0).
float fireF(float k, float N, float y, float Hh, float rate, float phase, float seed) {
    if (y < -1.0 || y > 1.25 * Hh) return 0.0;
    float per = max(floor(2.0 * N + 0.5), 1.0);
    float sy = max(y, 0.0) / max(Hh, 1e-3);
    float n = pfbmT(vec2(2.0 * k + 7.13 * seed, 1.7 * sy - fxCycles(1.9 * rate, t) - 1.9 * phase), per,
                    fxDriftPeriod(1.9 * rate));
    // where the tongues are tall
    float w = pnoiseT(vec2(2.0 * k + 3.7 * seed, fxCycles(0.7 * rate, t) + 0.7 * phase), per, fxDriftPeriod(0.7 * rate));
    float f = 1.0 - sy * (1.45 - 0.6 * w) - (n - 0.32) * sy * 2.0;
    return clamp(f, 0.0, 1.0) * clamp(y + 1.0, 0.0, 1.0);
}

// How much of its own pattern the owner keeps against the corner's second side:
// half on the bisector, all of it once their lines are `band` px apart.
// At a rounded corner the arc carries the owner's pattern round in front of its centre; only behind it,
// where the two sides' territories meet on the bisector, do they blend, fading in over the radius.
float cornerKeep(FxEdge e, float band) {
    if (!e.blend2) return 1.0;
    float k = smoothstep(0.0, max(band, 1e-3), abs(e.d1 - e.d2));
    if (!e.has2) k = max(k, smoothstep(-min(max(band, 1e-3), e.crad), 0.0, e.cu));
    return 0.5 + 0.5 * k;
}

// How much of its own pattern the owner keeps against a rival (fxRival): half
// where their territories meet, all of it `band` px in, and all of it against a
// rival that barely faces it, whose pattern runs on from the owner's anyway.
float rivalKeep(FxRival r, float band) {
    if (!r.on) return 1.0;
    return 1.0 - r.face * (0.5 - 0.5 * smoothstep(0.0, max(band, 1e-3), r.dR - r.dMe));
}

// The owner's flames, blended near a corner with the second side's and near the
// border with a rival side (fxRival) with the rival's. Only the one of the two that
// weighs more is sampled: both matter at once only where a corner meets a thin
// strip's border, and a third sample would cost every pixel.
float fireAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float f = fireF(kOf(e.kp), e.N, e.d1 - base, Hh, rate, phase, seed);
    float w2 = cornerKeep(e, 0.4 * Hh);
    float wr = rivalKeep(r, 0.4 * Hh);
    bool rival = wr < w2;
    // Past a concave corner the second side's line runs on inside the slice; its
    // flames must not rise from there as a bright line, so they burn at the
    // owner's depth where that is the deeper one. The rival's flames burn at the
    // true distance to it: past its ends its line is no outline.
    float y2 = rival ? sign(r.sd.d) * r.dR : (e.cvxC ? e.d2 : max(e.d1, e.d2));
    float w = min(w2, wr);
    if (w < 0.999)
        f = mix(fireF(kOf(rival ? r.sd.kp : e.kp2), rival ? r.sd.N : e.N, y2 - base, Hh, rate, phase, seed), f, w);
    return f;
}

vec3 fireRamp(float v, vec3 mid, vec3 hot, vec3 deep) {
    vec3 c = mix(0.55 * deep, mid, smoothstep(0.0, 0.5, v));
    c = mix(c, hot, smoothstep(0.45, 0.85, v));
    return mix(c, vec3(1.0, 0.97, 0.88), smoothstep(0.86, 1.0, v) * uStyle.w);
}

// The noise drifts inwards at `rate` cells per second from `phase` (along y: sy - rate * t - phase).
float edgeNoise(FxEdge e, float y, float sy, float rate, float phase, float seed, float cells) {
    float per = max(floor(e.N * cells + 0.5), 1.0);
    float ty = sy - fxCycles(rate, t) - phase;
    float perT = fxDriftPeriod(rate);
    float n = pfbmT(vec2(kOf(e.kp) * cells + 7.13 * seed, ty), per, perT);
    float w = cornerKeep(e, 0.6 * max(y, 8.0));
    if (w < 0.999) n = mix(pfbmT(vec2(kOf(e.kp2) * cells + 7.13 * seed, ty), per, perT), n, w);
    return n;
}

// edgeNoise, blended near the border with a rival side as near a corner; as in
// fireAt, only the side that weighs more is sampled.
float edgeNoise(FxEdge e, FxRival r, float y, float sy, float rate, float phase, float seed, float cells) {
    float per = max(floor(e.N * cells + 0.5), 1.0);
    float ty = sy - fxCycles(rate, t) - phase;
    float perT = fxDriftPeriod(rate);
    float n = pfbmT(vec2(kOf(e.kp) * cells + 7.13 * seed, ty), per, perT);
    float w2 = cornerKeep(e, 0.6 * max(y, 8.0));
    float wr = rivalKeep(r, 0.6 * max(y, 8.0));
    bool rival = wr < w2;
    float per2 = rival ? max(floor(r.sd.N * cells + 0.5), 1.0) : per;
    float w = min(w2, wr);
    if (w < 0.999) n = mix(pfbmT(vec2(kOf(rival ? r.sd.kp : e.kp2) * cells + 7.13 * seed, ty), per2, perT), n, w);
    return n;
}

float fogOf(float n, float y, float sy) {
    float r = 1.0 - abs(2.0 * n - 1.0); // ridged
    return r * exp(-2.4 * sy) * clamp(y + 2.0, 0.0, 1.0);
}

// rate, phase: the fog's clock runs at `rate` per second from `phase`.
float fogAt(FxEdge e, float base, float Hh, float rate, float phase, float seed) {
    float y = e.d - base;
    if (y < -2.0 || y > 1.3 * Hh) return 0.0;
    float sy = max(y, 0.0) / max(Hh, 1.0);
    return fogOf(edgeNoise(e, y, 2.4 * sy, 2.6 * rate, 2.6 * phase, seed, 3.0), y, sy);
}

float fogAt(FxEdge e, FxRival r, float base, float Hh, float rate, float phase, float seed) {
    float y = e.d - base;
    if (y < -2.0 || y > 1.3 * Hh) return 0.0;
    float sy = max(y, 0.0) / max(Hh, 1.0);
    return fogOf(edgeNoise(e, r, y, 2.4 * sy, 2.6 * rate, 2.6 * phase, seed, 3.0), y, sy);
}

float boltY(float i, float per, float tq, float seed, float amp) {
    float ii = mod(i, per);
    float pc = per / 4.0;
    float cc = floor(ii / 4.0);
    float f = fract(ii / 4.0);
    float coarse = mix(h21(vec2(mod(cc, pc) + 3.1 * seed, tq)), h21(vec2(mod(cc + 1.0, pc) + 3.1 * seed, tq)), f) - 0.5;
    float fine = h21(vec2(1.31 * ii + 7.7 * seed, tq + 0.5)) - 0.5;
    return amp * (1.5 * coarse + 0.8 * fine);
}

// Pins the bolt to the frame line at the side's ends.
float boltTaper(float i, float m, vec2 rng, float pp, float tl) {
    float a = rng.x > -1e8 ? (i / m - rng.x) * pp : 1e9;
    float b = rng.y < 1e8 ? (rng.y - i / m) * pp : 1e9;
    float l = max(tl, 1e-3);
    return smoothstep(0.0, l, a) * smoothstep(0.0, l, b);
}

float boltSide(vec4 kp, vec4 kc, vec2 rng, float d, float N, float base, float amp, float tq, float seed, float m,
               bool own) {
    float kk = own ? fxKof(kp, kc, base) : fxKraw(kp, kc, base);
    float per = max(floor(N * m + 0.5), 4.0);
    float pp = fxPeriodPx(kp, kc, base);
    float sp = pp / m;
    float v = kk * m;
    float i0 = floor(v);
    vec2 q = vec2((v - i0) * sp, d - base);
    float lo = rng.x * m - 1e-3;
    float hi = rng.y * m + 1e-3;
    float tl = min(3.0 * amp, 0.3 * max(kp.y * pp, 1.0));
    float best = 1e5;
    for (int j = -2; j <= 2; ++j) {
        float ia = i0 + float(j);
        float ib = ia + 1.0;
        if (ia < lo || ib > hi) continue;
        vec2 A = vec2(float(j) * sp, boltY(ia, per, tq, seed, amp) * boltTaper(ia, m, rng, pp, tl));
        vec2 B = vec2(float(j + 1) * sp, boltY(ib, per, tq, seed, amp) * boltTaper(ib, m, rng, pp, tl));
        best = min(best, sdSeg(q, A, B));
    }
    return best;
}

float boltD(FxEdge e, float base, float amp, float tt, float seed, float m, float reach) {
    float tq = floor(15.0 * tt) * 1.37 + 11.0 * seed; // struck anew 15 times a second
    float r = boltSide(e.kp, e.kc, e.rng, e.d1, e.N, base, amp, tq, seed, m, true);
    if (e.has2 && e.corner < reach)
        r = min(r, boltSide(e.kp2, e.kc2, e.rng2, e.d2, e.N, base, amp, tq, seed, m, false));
    return r;
}

// x: px to the border between the two nearest cells; y: the nearest cell's id.
vec2 voro(vec2 q, float s, float tt) {
    vec2 g = q / s;
    vec2 i0 = floor(g);
    vec2 f0 = fract(g);
    vec2 m1 = vec2(8.0);
    vec2 m2 = vec2(8.0);
    float d1 = 1e9;
    float d2 = 1e9;
    float id = 0.0;
    for (int yy = -1; yy <= 1; ++yy)
        for (int xx = -1; xx <= 1; ++xx) {
            vec2 o = vec2(float(xx), float(yy));
            vec2 hh = h22(i0 + o);
            vec2 r = o + 0.5 + 0.38 * sin(6.2831853 * hh + tt) - f0;
            float dd = dot(r, r);
            if (dd < d1) {
                d2 = d1;
                m2 = m1;
                d1 = dd;
                m1 = r;
                id = hh.x;
            } else if (dd < d2) {
                d2 = dd;
                m2 = r;
            }
        }
    vec2 dm = m2 - m1;
    return vec2(dot(0.5 * (m1 + m2), dm / max(length(dm), 1e-6)) * s, id);
}

// One side's ribbon: waves per pattern period kw (main and second harmonic), phases ph in cycles.
float ribbonSide(vec4 kp, vec4 kc, float d, float D, float A, vec2 kw, vec2 ph) {
    float Dl = patternLineDepth(kp, kc, D);
    float kk = fxKraw(kp, kc, Dl);
    float pp = fxPeriodPx(kp, kc, Dl);
    float a = 6.2831853 * (kk * kw.x + ph.x);
    float a2 = 6.2831853 * (kk * kw.y + ph.y) + 1.3;
    float yc = D + A * (0.7 * sin(a) + 0.3 * sin(a2));
    float slope = A * 6.2831853 * (0.7 * kw.x * cos(a) + 0.3 * kw.y * cos(a2)) / max(pp, 1.0);
    return curveDist(d - yc, slope, d - D, A);
}

// A ribbon around depth D, amplitude A, k waves per pattern period (rounded to whole waves per loop, so it
// closes at the ring's start), drifting at `rate` cycles per second from phase ph0.
float ribbon(FxEdge e, float D, float A, float k, float rate, float ph0) {
    vec2 kw = vec2(loopRate(k, e.N), loopRate(0.47 * k, e.N));
    vec2 ph = vec2(fxCycles(rate, t) + ph0, fxCycles(-0.6 * rate, t) - 0.6 * ph0);
    float r = ribbonSide(e.kp, e.kc, e.d1, D, A, kw, ph);
    if (!e.has2) return r;
    // Near a sharp corner the second side's ribbon runs on into it, across the owning side's ribbon band
    // only: it never leaves the slice past a convex corner nor runs on along a concave one. It is looked
    // for as far along the owning side as its band and glow reach, which is further at sharp tips.
    float m = max(e.kp.z < 0.5 * e.kp.w ? e.kc.x : e.kc.y, 0.0);
    float sinT = 2.0 * m / (1.0 + m * m);
    float cosT = (1.0 - m * m) / (1.0 + m * m);
    float reach = m * (D + A) + (2.0 * A * max(cosT, 0.0) + A + 3.0 * SIG) / max(sinT, 1e-3);
    if (e.corner < reach) r = min(r, max(ribbonSide(e.kp2, e.kc2, e.d2, D, A, kw, ph), abs(e.d1 - D) - A));
    return r;
}

// ---------------------------------------------------------------------------
// Common finish

// The pixel's place along its side and the side's length, in px, for the reveal "From Middle". A side runs
// from corner to corner with the halves of its corner arcs, across shallow vertices, so curved rings reveal by
// length as straight ones do. A ring that is all one run (a circle drawn as a polygon) is one side. Arcs at the
// ends of a run lie past the run's ends: the run's pieces cannot see them, and they show with the ends.
vec2 revealSide(FxEdge e) {
    int me = int(vIdx.x + 0.5);
    vec4 t1 = fxET(16 * me + 1);
    vec4 t2 = fxET(16 * me + 2);
    vec4 t3 = fxET(16 * me + 3);
    vec4 t4 = fxET(16 * me + 4);
    int flags = int(t2.z + 0.5);
    int prev = int(t2.x + 0.5);
    int next = int(t2.y + 0.5);
    // Past a sharp corner the pattern, and so the place, is the corner's other side's.
    if (e.side != t3.z) return vec2(e.kp.z, e.kp.w);
    if (t4.z <= 0.0) {
        if ((flags & 48) != 0) {
            // A loop laid out three times over: its middle copy.
            if (e.kp.w > 2.5 * t3.x) return vec2(e.kp.z - t3.x, t3.x);
            return vec2(e.kp.z, e.kp.w);
        }
        float a = (flags & 4) != 0 ? fxET(16 * prev + 1).y : 0.0;
        float b = (flags & 8) != 0 ? fxET(16 * next + 1).y : 0.0;
        return vec2(a + e.kp.z, a + e.kp.w + b);
    }
    float len = t1.y;
    vec4 n4 = fxET(16 * next + 4);
    if (n4.z > 0.0 && n4.xy == t4.xy && n4.z == t4.z) {
        // The first half of a corner's arc ends its side.
        vec4 p1 = fxET(16 * prev + 1);
        int pf = int(fxET(16 * prev + 2).z + 0.5);
        if (fxET(16 * prev + 4).z > 0.0) return vec2(p1.y + e.kp.z, p1.y + len);
        if ((pf & 48) != 0) {
            float run = fxET(16 * prev + 5).w;
            return vec2(run + e.kp.z, run);
        }
        int pp = int(fxET(16 * prev + 2).x + 0.5);
        float before = p1.y + ((pf & 4) != 0 ? fxET(16 * pp + 1).y : 0.0);
        return vec2(before + e.kp.z, before + len);
    }
    // The second half starts its side.
    vec4 n1 = fxET(16 * next + 1);
    vec4 n2 = fxET(16 * next + 2);
    int nf = int(n2.z + 0.5);
    if (n4.z > 0.0) return vec2(e.kp.z, len + n1.y);
    if ((nf & 48) != 0) return vec2(e.kp.z - len, fxET(16 * next + 5).w);
    float after = n1.y + ((nf & 8) != 0 ? fxET(16 * int(n2.y + 0.5) + 1).y : 0.0);
    return vec2(e.kp.z, len + after);
}

// Reveal visibility of this fragment (uRev.x: 0 to 1; uRev.y: mode). The soft edge's front runs from just
// before the start at reveal 0 to just past the end at 1, so the frame appears from nothing and is whole,
// corners included, the moment the fader reaches the top: no jump at either end of its travel.
float revealVis(FxEdge e, float xx) {
    if (uRev.x >= 0.9999) return 1.0;
    int mode = int(uRev.y + 0.5);
    if (mode == 0) {
        // Drawn along the outline with a 6 px soft edge.
        float L = max(e.L, 1.0);
        return clamp((uRev.x * (1.0 + 6.0 / L) - 3.0 / L - xx) * L / 6.0 + 0.5, 0.0, 1.0);
    }
    if (mode == 1) {
        // Every side grows from its middle towards its corners by length, with a 6 px soft edge.
        vec2 sd = revealSide(e);
        float L = max(sd.y, 1.0);
        float f = min(abs(sd.x / L - 0.5) * 2.0, 1.0); // glow past a side's end shows with the end
        return clamp((uRev.x * (1.0 + 12.0 / L) - 6.0 / L - f) * L / 12.0 + 0.5, 0.0, 1.0);
    }
    return uRev.x;
}

// Per unit: a random 80 % drop in about 7 % of the 1/17 s steps, plus a fast
// 15 % shimmer; exactly 1 at flicker 0.
float flickerAt(float unit, float tt) {
    return 1.0 - uMot.z * (0.8 * step(0.93, h21(vec2(3.1 * unit + 1.0, fxStep(17.0, tt)))) +
                           0.15 * (0.5 + 0.5 * sin(fxTurn(47.0, tt) + 2.3 * unit)));
}

// Output colour from the accumulators: premultiplied, alpha never below the
// brightest channel so additive glow still shows over a dark input.
vec4 finishColour(float vis, float fl) {
    float br = uOut.z * fl * (1.0 + 0.8 * uFx.z * uAud.x);
    vec3 rgb = min(gC * br + gG * uOut.x * 0.55 * br, vec3(1.0));
    float alpha = clamp(gA + luma(gG) * uOut.x * 0.5, 0.0, 1.0);
    alpha = max(alpha, max(rgb.r, max(rgb.g, rgb.b)));
    return vec4(rgb, alpha) * (uOut.w * vis);
}

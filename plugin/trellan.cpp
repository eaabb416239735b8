// The effect's hooks: programs and geometry objects, and the passes of one
// frame. Parameter values are pulled from the stores every frame; the
// geometry decides from its keys what, if anything, to rebuild.
#include "plugin/trellan.h"

#include "plugin/frame_request.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"
#include "slices/slice_source.h"
#include "slices/text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace fx {
namespace {

std::atomic<bool> gOwnerDiagnostics{false};
std::atomic<bool> gOwnerIdDiagnostics{false};
std::atomic<StyleBodySource> gStyleBodySource{nullptr};

const char* oneStyleBody(int32_t style) {
    return shaders::styleFragmentBody(style);
}
const char* ownersBody(int32_t) {
    return shaders::ownersFragmentBody();
}
const char* ownerIdsBody(int32_t) {
    return shaders::ownerIdsFragmentBody();
}

// Estimated fragment cost (style weight x band area) a full-size frame may have.
constexpr double kCostBudget = 2e7;
// Frames at full size before an unused reduced layer is let go.
constexpr int32_t kLayerKeepFrames = 120;

void setUniform4(GlProgram& p, const char* name, const float v[4]) {
    gl.uniform4f(p.uniform(name), v[0], v[1], v[2], v[3]);
}

} // namespace

void setOwnerDiagnostics(bool on) {
    gOwnerDiagnostics.store(on);
}
void setOwnerIdDiagnostics(bool on) {
    gOwnerIdDiagnostics.store(on);
}
void setStyleBodySource(StyleBodySource source) {
    gStyleBodySource.store(source);
}

FxConfig trellanConfig() {
    FxConfig c;
    c.params = paramDefs;
    c.paramCount = kParamCount;
    c.isSource = false;
    c.audioBuffer = true;
    return c;
}

Trellan::Trellan() : FxPlugin(trellanConfig()), ownerDiagnostics(gOwnerDiagnostics.load()) {
    const StyleBodySource source = gStyleBodySource.load();
    if (ownerDiagnostics)
        bodySource = gOwnerIdDiagnostics.load() ? &ownerIdsBody : &ownersBody;
    else
        bodySource = source ? source : &oneStyleBody;
    std::fill(std::begin(programIndex), std::end(programIndex), -1);
}
Trellan::~Trellan() = default;

double layerScale(double cost, double bandArea) {
    const double total = cost * bandArea;
    if (!(total > kCostBudget)) return 1.0;
    const double s = std::sqrt(kCostBudget / total);
    if (s > 0.9) return 1.0;
    if (s <= 0.4) return 0.4;
    return std::trunc(20.0 * s) / 20.0;
}

int32_t layerSide(int32_t viewportSide, double scale) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::lround(viewportSide * scale)));
}

bool Trellan::initEffect() {
    geometry.initGpu();
    return buildProgram(upscaleProgram, shaders::fragmentSource(shaders::upscaleFragmentBody()).c_str());
}

void Trellan::deinitEffect() {
    geometry.releaseGpu();
    releasePrograms();
    upscaleProgram.release();
    layerTarget.release();
}

Trellan::ProgramState Trellan::programState(int32_t style) const {
    if (style < 0 || style >= kStyleCount || programIndex[style] < 0) return ProgramState::none;
    return programs[static_cast<size_t>(programIndex[style])].state;
}

// Builds are started on the frame that first wants them and polled on the frames that want them
// again; a failure stays recorded, so a broken program is never rebuilt on every frame.
Trellan::StyleProgram& Trellan::programFor(int32_t style) {
    int32_t& index = programIndex[style];
    if (index < 0) {
        const char* body = bodySource(style);
        for (size_t i = 0; i < programs.size() && index < 0; ++i)
            if (programs[i].body == body) index = static_cast<int32_t>(i);
        if (index < 0) {
            programs.emplace_back();
            programs.back().body = body;
            index = static_cast<int32_t>(programs.size() - 1);
        }
    }
    StyleProgram& entry = programs[static_cast<size_t>(index)];
    if (entry.state == ProgramState::none) {
        ++buildsStarted;
        const bool started =
            entry.body &&
            startProgram(entry.build, shaders::fragmentSource(entry.body).c_str(), shaders::bandVertex());
        entry.state = started ? ProgramState::building : ProgramState::failed;
    }
    if (entry.state == ProgramState::building) {
        // Compile messages go nowhere: a style that cannot be built shows the input unchanged.
        switch (entry.build.poll(entry.program)) {
        case GlBuildState::linked:
            entry.state = ProgramState::ready;
            break;
        case GlBuildState::failed:
            entry.state = ProgramState::failed;
            break;
        case GlBuildState::pending:
            break;
        }
    }
    return entry;
}

void Trellan::releasePrograms() {
    for (StyleProgram& entry : programs) {
        entry.build.release();
        entry.program.release();
    }
    programs.clear();
    std::fill(std::begin(programIndex), std::end(programIndex), -1);
    shown = -1;
}

StyleInputs Trellan::styleInputs(const FrameInfo& f) const {
    StyleInputs in;
    in.dt = f.dt;
    in.beats = f.beats;
    in.restarted = f.restarted;
    in.viewportWidth = f.viewportWidth;
    in.viewportHeight = f.viewportHeight;
    in.bass = f.bass;
    in.mid = f.mid;
    in.high = f.high;
    in.bands = f.bands;
    in.audioLive = f.audioLive;
    in.style = roundAway(value(kStyle));
    in.colors = roundAway(value(kColors));
    in.hotCore = value(kHotCore);
    in.size = value(kSize);
    in.thickness = value(kThickness);
    in.inset = value(kInset);
    in.cornerSize = value(kCornerSize);
    in.effectHeight = value(kEffectHeight);
    in.energy = value(kEnergy);
    in.audioReact = value(kAudioReact);
    in.speed = value(kSpeed);
    in.bpmSync = roundAway(value(kBpmSync));
    in.animationSpeed = value(kAnimationSpeed);
    in.flicker = value(kFlicker);
    in.colorSpeed = value(kColorSpeed);
    in.reveal = value(kReveal);
    in.revealMode = roundAway(value(kRevealMode));
    in.introOnStart = value(kIntroOnStart);
    in.introTime = value(kIntroTime);
    in.glow = value(kGlow);
    in.glowSize = value(kGlowSize);
    in.brightness = value(kBrightness);
    in.fxOpacity = value(kFxOpacity);
    in.centerClear = value(kCenterClear);
    const ColorHsva a = colorHSVA(kColorA), b = colorHSVA(kColorB);
    const float ca[4] = {a.h, a.s, a.v, a.a}, cb[4] = {b.h, b.s, b.v, b.a};
    std::copy(ca, ca + 4, in.colorA);
    std::copy(cb, cb + 4, in.colorB);
    return in;
}

// Every drawn frame runs advanceClocks once on these inputs, whichever path it takes.
void Trellan::advanceEffectClocks(const FrameInfo& f) {
    advanceClocks(anim, styleInputs(f));
}

void Trellan::renderEffect(const FrameInfo& f) {
    // Until the chosen style's program is linked, the frame is wholly the style shown last (its row,
    // its uniforms, its program), or the base alone before any was shown: never a mix of two styles.
    const int32_t wanted = styleIndex(value(kStyle));
    StyleProgram& wantedProgram = programFor(wanted);
    if (wantedProgram.state == ProgramState::failed) {
        // The clocks run on as on every call of this hook, so patterns keep their place.
        advanceEffectClocks(f);
        passThrough(f);
        return;
    }
    if (wantedProgram.state == ProgramState::ready) shown = wanted;
    const int32_t styleIdx = shown >= 0 ? shown : wanted;
    GlProgram* pass = shown >= 0 ? &programs[static_cast<size_t>(programIndex[shown])].program : nullptr;
    const StylePreset& row = stylePresets[styleIdx];

    SliceSource& source = SliceSource::instance();
    source.start();
    source.setPresetPath(trimSpaces(readText(kPresetFile)));
    if (takeEvent(kReloadSlices)) source.requestReload();

    params().copyValues(frameValues);
    const GeomRequest request =
        makeGeomRequest(frameValues.data(), readText(kNameFilter), row, f.viewportWidth, f.viewportHeight);
    geometry.updateGeometry(request, source.current());

    // Base layer: input x Source Mix, or transparent black. Blending is off,
    // so this replaces the target, alpha included.
    gl.disable(GL_BLEND);
    if (ownerDiagnostics || value(kFrameOnly) > 0.5f || f.inputTexture == 0)
        clearTo(0.0f, 0.0f, 0.0f, 0.0f);
    else
        blit(frameBlitProgram(), frameVertexArray(), f.inputTexture, f.maxU, f.maxV, value(kSourceMix));

    StyleInputs in = styleInputs(f);
    in.style = styleIdx;
    const float reveal = advanceClocks(anim, in);
    if (reveal <= 0.0005f || !pass) return;
    holdSpectrum(anim, in);

    // Layer scale: heavy styles on large bands draw at reduced resolution.
    float aa = 1.0f;
    bool reduced = false;
    int32_t W = f.viewportWidth, H = f.viewportHeight;
    const double s = layerScale(static_cast<double>(row.cost), geometry.geometry().bandArea());
    if (s < 1.0) {
        W = layerSide(f.viewportWidth, s);
        H = layerSide(f.viewportHeight, s);
        if (ownerDiagnostics) {
            // Counts must not be resampled: draw the reduced grid into the
            // lower-left W x H of the host framebuffer instead.
            gl.viewport(0, 0, W, H);
            clearTo(0.0f, 0.0f, 0.0f, 0.0f);
            aa = static_cast<float>(f.viewportWidth) / static_cast<float>(W);
        } else if (layerTarget.ensure(W, H, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE)) {
            gl.bindFramebuffer(GL_FRAMEBUFFER, layerTarget.fbo);
            gl.viewport(0, 0, W, H);
            clearTo(0.0f, 0.0f, 0.0f, 0.0f);
            idleFrames = 0;
            reduced = true;
            aa = static_cast<float>(f.viewportWidth) / static_cast<float>(W);
        } else {
            gl.bindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        }
    }
    if (!reduced && layerTarget.fbo != 0 && ++idleFrames > kLayerKeepFrames) {
        layerTarget.release();
        idleFrames = 0;
    }

    gl.enable(GL_BLEND);
    gl.blendEquation(GL_FUNC_ADD);
    if (ownerDiagnostics)
        gl.blendFunc(GL_ONE, GL_ONE);
    else
        gl.blendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    GlProgram& stylePass = *pass;
    gl.useProgram(stylePass.id);
    const StyleUniforms u = styleUniforms(anim, in, row, reveal, aa);
    gl.uniform1f(stylePass.uniform("uAA"), u.aa);
    gl.uniform1i(stylePass.uniform("uJoin"), u.join);
    setUniform4(stylePass, "uStyle", u.style);
    setUniform4(stylePass, "uSz", u.sz);
    setUniform4(stylePass, "uFx", u.fx);
    setUniform4(stylePass, "uMot", u.mot);
    setUniform4(stylePass, "uRev", u.rev);
    setUniform4(stylePass, "uAud", u.aud);
    setUniform4(stylePass, "uFill", u.fill);
    gl.uniform1fv(stylePass.uniform("uSpec"), 32, u.spec);
    gl.uniform3fv(stylePass.uniform("uSC"), 3, u.sc);
    setUniform4(stylePass, "uOut", u.out);

    geometry.drawBands(stylePass, 0, 1);

    if (reduced) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        gl.viewport(f.viewportX, f.viewportY, f.viewportWidth, f.viewportHeight);
        gl.useProgram(upscaleProgram.id);
        bindTexture(0, layerTarget.texture.id);
        gl.uniform1i(upscaleProgram.uniform("uTex"), 0);
        gl.uniform2f(upscaleProgram.uniform("uSize"), static_cast<float>(W), static_cast<float>(H));
        drawFullScreen(frameVertexArray());
    }
    gl.disable(GL_BLEND);
}

} // namespace fx

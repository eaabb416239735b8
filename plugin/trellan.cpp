// The effect's hooks: programs and geometry objects, and the passes of one
// frame. Parameter values are pulled from the stores every frame; the
// geometry decides from its keys what, if anything, to rebuild.
#include "plugin/trellan.h"

#include "plugin/frame_request.h"
#include "shaders/shader_sources.h"
#include "shaders/style_presets.h"
#include "slices/slice_source.h"
#include "slices/text.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace fx {
namespace {

std::atomic<bool> gOwnerDiagnostics{false};

// Estimated fragment cost (style weight x band area) a full-size frame may have.
constexpr double kCostBudget = 2e7;
// Frames at full size before an unused reduced layer is let go.
constexpr int32_t kLayerKeepFrames = 120;

void setUniform4(GlProgram& p, const char* name, const float v[4]) {
    gl.uniform4f(p.uniform(name), v[0], v[1], v[2], v[3]);
}

} // namespace

void setOwnerDiagnostics(bool on) { gOwnerDiagnostics.store(on); }

FxConfig trellanConfig() {
    FxConfig c;
    c.params = paramDefs;
    c.paramCount = kParamCount;
    c.isSource = false;
    c.audioBuffer = true;
    return c;
}

Trellan::Trellan() : FxPlugin(trellanConfig()), ownerDiagnostics(gOwnerDiagnostics.load()) {}
Trellan::~Trellan() = default;

float layerScale(double cost, double bandArea) {
    const double total = cost * bandArea;
    if (!(total > kCostBudget)) return 1.0f;
    const double s = std::sqrt(kCostBudget / total);
    if (s > 0.9) return 1.0f;
    if (s <= 0.4) return 0.4f;
    return static_cast<float>(std::trunc(20.0 * s) / 20.0);
}

bool Trellan::initEffect() {
    geometry.initGpu();
    const char* body = ownerDiagnostics ? shaders::ownersFragmentBody() : shaders::stylePassFragmentBody();
    if (!buildProgram(stylePass, body, shaders::bandVertex())) return false;
    return buildProgram(upscaleProgram, shaders::upscaleFragmentBody());
}

void Trellan::deinitEffect() {
    geometry.releaseGpu();
    stylePass.release();
    upscaleProgram.release();
    layerTarget.release();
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
    in.style = value(kStyle);
    in.colors = value(kColors);
    in.hotCore = value(kHotCore);
    in.size = value(kSize);
    in.thickness = value(kThickness);
    in.inset = value(kInset);
    in.cornerSize = value(kCornerSize);
    in.effectHeight = value(kEffectHeight);
    in.energy = value(kEnergy);
    in.audioReact = value(kAudioReact);
    in.speed = value(kSpeed);
    in.bpmSync = value(kBpmSync);
    in.animationSpeed = value(kAnimationSpeed);
    in.flicker = value(kFlicker);
    in.colorSpeed = value(kColorSpeed);
    in.reveal = value(kReveal);
    in.revealMode = value(kRevealMode);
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

void Trellan::renderEffect(const FrameInfo& f) {
    const int32_t styleIdx = std::min(std::max(roundAway(value(kStyle)), 0), 29);
    const StylePreset& row = stylePresets[styleIdx];

    SliceSource& source = SliceSource::instance();
    source.start();
    source.setPresetPath(trimSpaces(readText(kPresetFile)));
    if (takeEvent(kReloadSlices)) source.requestReload();

    const GeomRequest request =
        makeGeomRequest(values.data(), readText(kNameFilter), row, f.viewportWidth, f.viewportHeight);
    geometry.updateGeometry(request);

    const std::vector<UnitBounds>& bounds = geometry.geometry().unitBounds();
    unitBoxes.resize(bounds.size() * 4);
    for (size_t i = 0; i < bounds.size(); ++i) {
        const UnitBounds& b = bounds[i];
        unitBoxes[i * 4 + 0] = (b.minX + b.maxX) * 0.5f;
        unitBoxes[i * 4 + 1] = (b.minY + b.maxY) * 0.5f;
        unitBoxes[i * 4 + 2] = (b.maxX - b.minX) * 0.5f;
        unitBoxes[i * 4 + 3] = (b.maxY - b.minY) * 0.5f;
    }
    geometry.setUnitBoxes(unitBoxes);

    // Base layer: input x Source Mix, or transparent black. Blending is off,
    // so this replaces the target, alpha included.
    gl.disable(GL_BLEND);
    if (ownerDiagnostics || value(kFrameOnly) > 0.5f || f.inputTexture == 0)
        clearTo(0.0f, 0.0f, 0.0f, 0.0f);
    else
        blit(frameBlitProgram(), frameVertexArray(), f.inputTexture, f.maxU, f.maxV, value(kSourceMix));

    const StyleInputs in = styleInputs(f);
    const float reveal = advanceClocks(anim, in);
    if (reveal <= 0.0005f) return;
    holdSpectrum(anim, in);

    // Layer scale: heavy styles on large bands draw at reduced resolution.
    float aa = 1.0f;
    bool reduced = false;
    int32_t W = f.viewportWidth, H = f.viewportHeight;
    const float s = layerScale(static_cast<double>(row.cost), geometry.geometry().bandArea());
    if (s < 1.0f) {
        W = std::max<int32_t>(1, static_cast<int32_t>(std::lround(f.viewportWidth * static_cast<double>(s))));
        H = std::max<int32_t>(1, static_cast<int32_t>(std::lround(f.viewportHeight * static_cast<double>(s))));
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

    gl.useProgram(stylePass.id);
    const StyleUniforms u = styleUniforms(anim, in, row, reveal, aa);
    gl.uniform1f(stylePass.uniform("uAA"), u.aa);
    gl.uniform2f(stylePass.uniform("uView"), u.view[0], u.view[1]);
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

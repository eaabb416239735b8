// The GL lifecycle and the frame driver of the effect base: input checks, the
// host state guard, the frame and beat clocks, the first-frame set-up, the
// audio reduction and the hand-over to the effect, with pass-through whenever
// the effect cannot draw. No exception leaves towards the host.
#include "plugin/audio.h"
#include "plugin/fx_plugin.h"
#include "plugin/host_state_guard.h"
#include "shaders/shader_sources.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace fx {
namespace {

// Atomic, so the clock can be swapped while another thread reads it for a frame.
std::atomic<TimeSource> gTimeSource{nullptr};

double steadySeconds() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e9;
}

void drainErrors() {
    drainGlErrors(8);
}

} // namespace

// The store is built in the initialiser list because declareParams walks its rows. A source
// declares zero inputs for both counts, an effect one.
FxPlugin::FxPlugin(const FxConfig& cfg)
    : config(cfg), store(cfg.params, cfg.paramCount, cfg.audioBuffer),
      blitProgram(std::make_unique<GlProgram>()), spectrum(new std::atomic<float>[kAudioElements]) {
    // A new array of atomics is not guaranteed to start at zero before C++20, so silence is
    // written explicitly.
    for (uint32_t i = 0; i < kAudioElements; ++i) spectrum[i].store(0.0f, std::memory_order_relaxed);
    declareParams();
    setInputCounts(cfg.isSource ? 0u : 1u, cfg.isSource ? 0u : 1u);
}

// Defined here because the header only forward-declares GlProgram, and unique_ptr needs the
// complete type to delete it.
FxPlugin::~FxPlugin() = default;

void setTimeSource(TimeSource source) {
    gTimeSource.store(source);
}

// Loads the pointer once, so the null test and the call see the same source even if it is swapped
// in between.
double readFrameClock() {
    TimeSource source = gTimeSource.load();
    return source ? source() : steadySeconds();
}

// Reads only the viewport and the clear colour; the frame driver takes its drawing area from this
// same saved viewport.
HostStateGuard::HostStateGuard(uint32_t hostFbo) : hostFbo_(hostFbo) {
    gl.getIntegerv(GL_VIEWPORT, viewport_);
    // Our clears leave transparent black behind; hosts clear with their own colour.
    gl.getFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
}

// Covers everything our passes may change: program, vertex array, array
// buffer, textures on units 0-7, framebuffer, viewport, blend, scissor, depth,
// culling, colour mask, unpack alignment and the clear colour.
HostStateGuard::~HostStateGuard() {
    // Apart from the framebuffer, viewport and clear colour, state goes back to fixed values, not
    // to what was set before: whatever the host had bound as its program or texture ends up as 0.
    gl.useProgram(0);
    gl.bindVertexArray(0);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    for (int unit = 7; unit >= 0; --unit) {
        gl.activeTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }
    gl.activeTexture(GL_TEXTURE0);
    gl.bindFramebuffer(GL_FRAMEBUFFER, hostFbo_);
    gl.viewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    gl.disable(GL_BLEND);
    gl.blendEquation(GL_FUNC_ADD);
    gl.blendFunc(GL_ONE, GL_ZERO);
    gl.disable(GL_SCISSOR_TEST);
    gl.disable(GL_DEPTH_TEST);
    gl.disable(GL_CULL_FACE);
    gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.clearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    drainErrors();
}

// Reports success even when loadGl fails; ProcessOpenGL then refuses each frame. Clearing lastTick
// makes the next frame a restart with a zero step, while elapsed time, frame count and beat
// position carry on from before.
uint32_t FxPlugin::InitGL(const ffgl::Viewport*) {
    glReady = loadGl();
    setupDone = false;
    effectReady = false;
    lastTick = 0.0;
    return ffgl::kSuccess;
}

// Makes GL calls only if loading succeeded. A throw from deinitEffect is swallowed so that the
// blit program and vertex array are still released.
uint32_t FxPlugin::DeInitGL() {
    if (glReady) {
        try {
            deinitEffect();
        } catch (...) {
        }
        blitProgram->release();
        deleteVertexArray(vertexArray);
        drainErrors();
    }
    setupDone = false;
    effectReady = false;
    return ffgl::kSuccess;
}

// Blending is switched off so the input replaces the target's content. Without an input texture or
// a built blit program, the target is cleared to transparent black.
void FxPlugin::passThrough(const FrameInfo& frame) {
    gl.disable(GL_BLEND);
    if (frame.inputTexture != 0 && blitProgram->id != 0)
        blit(*blitProgram, vertexArray, frame.inputTexture, frame.maxU, frame.maxV, 1.0f);
    else
        clearTo(0.0f, 0.0f, 0.0f, 0.0f);
}

// Turns the raw clock into a bounded step and adds that to elapsed. A gap of 0.05 s counts in
// full, 0.25 s counts as 0.1, and 0.7 s also counts as 0.1 but marks a restart. The first frame
// after InitGL steps by 0.
void FxPlugin::stepClocks(FrameInfo& f) {
    const double now = readFrameClock();
    double step = 0.0;
    if (lastTick > 0.0) {
        const double delta = now - lastTick;
        if (delta > 0.6) {
            f.restarted = true;
            step = 0.1;
        } else {
            f.restarted = false;
            // A clock that stands still or runs backwards gives a zero step, so effect time never
            // decreases.
            step = delta <= 0.0 ? 0.0 : (delta >= 0.1 ? 0.1 : delta);
        }
    } else {
        f.restarted = true;
    }
    lastTick = now;
    f.frameIndex = static_cast<int64_t>(frameCounter);
    frameCounter += 1;
    elapsed += step;
    f.time = elapsed;
    f.dt = static_cast<float>(step);

    const float hostBpmValue = hostBpm();
    // A missing or implausible tempo falls back to 120, which keeps the beat integration below
    // finite.
    f.bpm = (std::isfinite(hostBpmValue) && hostBpmValue > 1.0f && hostBpmValue < 1000.0f) ? hostBpmValue
                                                                                           : 120.0f;

    const float bar = hostBarPhase();
    if (std::isfinite(bar) && std::fabs(bar - lastBarPhase) > 1e-6f) {
        // Only a drop of more than half a bar counts as a wrap. From 0.98 to 0.02 adds a bar,
        // giving (0.02 + 1) * 4 = 4.08 beats; a slip from 0.50 to 0.45 just moves the beat back a
        // little.
        if (bar < lastBarPhase - 0.5f) barCount += 1.0;
        hostBeatSeen = true;
        lastBarPhase = bar;
        beatPos = (static_cast<double>(bar) + barCount) * 4.0;
    } else if (!hostBeatSeen) {
        // Runs only until the host's bar phase first moves: at 120 bpm a 0.1 s step adds 0.2
        // beats. After that the host's phase alone sets the position, and a phase that stands
        // still holds the beat.
        beatPos += static_cast<double>(f.bpm) * static_cast<double>(f.dt) / 60.0;
    }
    f.beats = beatPos;
}

// Only the clock fields of this FrameInfo are filled; audio levels, input and viewport keep their
// defaults, so advanceEffectClocks sees silence.
void FxPlugin::advanceWithoutDrawing() {
    FrameInfo f;
    stepClocks(f);
    if (!effectReady) return; // a pass-through frame moves no effect clocks either
    try {
        advanceEffectClocks(f);
    } catch (...) {
    }
}

void FxPlugin::firstFrameSetup(const FrameInfo& f) {
    setupDone = true; // not retried before the next InitGL
    try {
        if (vertexArray == 0) vertexArray = createVertexArray();
        const bool built =
            buildProgram(*blitProgram, shaders::fragmentSource(shaders::blitFragmentBody()).c_str());
        // The short circuit means initEffect runs only once the blit program and vertex array
        // exist.
        effectReady = built && vertexArray != 0 && initEffect();
    } catch (...) {
        effectReady = false;
    }
    // initEffect may have stopped halfway, so deinitEffect gets to clean up what it made. The blit
    // program is kept, since pass-through frames need it.
    if (!effectReady) {
        try {
            deinitEffect();
        } catch (...) {
        }
    }
    // Set-up may have left another framebuffer or viewport set, and drawing follows in this same
    // frame.
    gl.bindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
    gl.viewport(f.viewportX, f.viewportY, f.viewportWidth, f.viewportHeight);
}

// Copies the spectrum into a local array first. The host may write meanwhile, so one frame can mix
// old and new elements, but no single value is torn.
void FxPlugin::readAudio(FrameInfo& f) const {
    float bins[kAudioElements];
    for (uint32_t i = 0; i < kAudioElements; ++i) bins[i] = spectrum[i].load(std::memory_order_relaxed);
    const AudioLevels a = reduceSpectrum(bins, kAudioElements);
    f.bass = a.bass;
    f.mid = a.mid;
    f.high = a.high;
    for (int i = 0; i < 32; ++i) f.bands[i] = a.bands[i];
    f.audioLive = a.live;
}

uint32_t FxPlugin::ProcessOpenGL(const ffgl::ProcessRecord* rec) {
    if (!rec) return ffgl::kFail;

    FrameInfo f;
    if (rec->numInputTextures > 0 && rec->inputTextures && rec->inputTextures[0]) {
        const ffgl::TextureRecord& t = *rec->inputTextures[0];
        f.inputTexture = t.handle;
        f.inputWidth = t.width;
        f.inputHeight = t.height;
        // The host may hand a texture larger than the picture; sample only its used part.
        f.maxU = t.hardwareWidth ? static_cast<float>(t.width) / static_cast<float>(t.hardwareWidth) : 1.0f;
        f.maxV =
            t.hardwareHeight ? static_cast<float>(t.height) / static_cast<float>(t.hardwareHeight) : 1.0f;
    }
    // Fails before any GL call, so a frame without input leaves the host's state and the clocks
    // untouched.
    if (!config.isSource && f.inputTexture == 0) return ffgl::kFail;
    if (!glReady) return ffgl::kFail;

    drainErrors();
    // Declared before set-up and drawing, so every later return restores the host's state.
    HostStateGuard guard(rec->hostFbo);
    f.hostFbo = rec->hostFbo;
    f.viewportX = guard.viewport()[0];
    f.viewportY = guard.viewport()[1];
    f.viewportWidth = guard.viewport()[2];
    f.viewportHeight = guard.viewport()[3];
    // Returns before stepClocks: an empty viewport uses up no frame index and no time.
    if (f.viewportWidth < 1 || f.viewportHeight < 1) return ffgl::kFail;

    // Stepped before set-up, so a slow first frame only lengthens the next gap, which is capped at
    // 0.1 s.
    stepClocks(f);
    if (!setupDone) firstFrameSetup(f);

    if (store.audioIndex() >= 0) readAudio(f);

    bool drawn = false;
    if (effectReady) {
        try {
            renderEffect(f);
            drawn = true;
        } catch (...) {
        }
        // renderEffect may end, or throw, with its own target bound. The pass-through below must
        // reach the host's framebuffer, and a leftover scissor would clip its clear.
        gl.bindFramebuffer(GL_FRAMEBUFFER, f.hostFbo);
        gl.viewport(f.viewportX, f.viewportY, f.viewportWidth, f.viewportHeight);
        gl.disable(GL_SCISSOR_TEST);
    }
    if (!drawn) {
        try {
            passThrough(f);
        } catch (...) {
        }
    }
    // Success is returned even after a failed draw, since the frame has been handled by
    // pass-through.
    return ffgl::kSuccess;
}

} // namespace fx

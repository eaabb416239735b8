// Reusable effect base: turns a ParamDef table into host parameters and keeps
// their values in per-row stores with the host's unit conversions, runs the GL
// lifecycle and the frame driver with its clocks, and calls the effect through
// three hooks. The effect reads the stores by row and gets one FrameInfo per
// frame; it never sees protocol records.
#pragma once

#include "ffgl/instance.h"
#include "plugin/params.h"
#include "render/gl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fx {

struct FxConfig {
    const ParamDef* params = nullptr;
    int32_t paramCount = 0;
    bool isSource = false;
    bool audioBuffer = false;
};

struct HostSlot {
    int32_t row;     // -1 for "Audio FFT"
    int32_t element; // Color: 0 hue, 1 saturation, 2 brightness, 3 alpha
};

struct ColorHsva {
    float h, s, v, a;
};

// What the frame driver hands the effect for one frame.
struct FrameInfo {
    uint32_t inputTexture = 0;
    float maxU = 1.0f;
    float maxV = 1.0f;
    uint32_t inputWidth = 0;
    uint32_t inputHeight = 0;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    uint32_t hostFbo = 0;
    double time = 0.0;
    float dt = 0.0f;
    double beats = 0.0;
    float bpm = 120.0f;
    bool restarted = false;
    int64_t frameIndex = 0;
    float bass = 0.0f;
    float mid = 0.0f;
    float high = 0.0f;
    float bands[32] = {};
    bool audioLive = false;
};

// The monotonic clock the frame driver reads, in seconds. Process-wide; null
// restores the steady clock. Lets our own hosts step frames at exact times.
using TimeSource = double (*)();
void setTimeSource(TimeSource source);
double readFrameClock();

// Saves the viewport and the clear colour on creation and puts the host's GL
// state back on scope exit: everything a frame of ours may touch.
class HostStateGuard {
public:
    explicit HostStateGuard(uint32_t hostFbo);
    ~HostStateGuard();
    HostStateGuard(const HostStateGuard&) = delete;
    HostStateGuard& operator=(const HostStateGuard&) = delete;
    const GLint* viewport() const { return viewport_; }

private:
    uint32_t hostFbo_;
    GLint viewport_[4] = {0, 0, 0, 0};
    GLfloat clearColor_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

class FxPlugin : public ffgl::Instance {
public:
    explicit FxPlugin(const FxConfig& config);
    ~FxPlugin() override;

    const char* GetParameterDisplay(uint32_t index) override;
    uint32_t SetFloatParameter(uint32_t index, float x) override;
    uint32_t SetTextParameter(uint32_t index, const char* text) override;
    float GetFloatParameter(uint32_t index) override;
    const char* GetTextParameter(uint32_t index) override;

    uint32_t InitGL(const ffgl::Viewport* viewport) override;
    uint32_t DeInitGL() override;
    uint32_t ProcessOpenGL(const ffgl::ProcessRecord* frame) override;

    // Effect-side accessors, by table row.
    float value(int32_t row) const { return values[static_cast<size_t>(row)]; }
    ColorHsva colorHSVA(int32_t row) const;
    std::string readText(int32_t row) const;
    bool takeEvent(int32_t row);

    int32_t hostIndexOf(int32_t row) const { return firstHostIndex[static_cast<size_t>(row)]; }
    int32_t audioParam() const { return audioParamIndex; }

    // Lifecycle flags, for hosts and tests that need to tell the states apart.
    bool isGlReady() const { return glReady; }
    bool isEffectReady() const { return effectReady; }

    // One frame's clocks without its drawing: the frame clock, the beat and the
    // effect's own clocks move exactly as a drawn frame moves them. Lets a
    // preview reach a late time without drawing every frame on the way. Only
    // after a drawn first frame, from the thread that draws.
    void advanceWithoutDrawing();

protected:
    // The effect's hooks. initEffect runs once per InitGL on the first frame;
    // false (or a throw) means pass-through until the next InitGL. deinitEffect
    // must be harmless in any state.
    virtual bool initEffect() = 0;
    virtual void deinitEffect() = 0;
    virtual void renderEffect(const FrameInfo& frame) = 0;
    // The part of renderEffect that moves the effect's clocks, alone.
    virtual void advanceEffectClocks(const FrameInfo&) {}

    void passThrough(const FrameInfo& frame);
    GLuint frameVertexArray() const { return vertexArray; }
    GlProgram& frameBlitProgram() { return blitProgram; }

    const ParamDef& def(int32_t row) const { return config.params[row]; }
    // Host index to slot; null when out of range.
    const HostSlot* slotOf(uint32_t index) const;

    GLuint vertexArray = 0;
    FxConfig config;
    std::vector<HostSlot> hostMap;
    std::vector<int32_t> firstHostIndex;
    std::vector<float> values;
    std::vector<float> colors;
    std::vector<std::string> texts;
    std::unique_ptr<std::atomic<int32_t>[]> eventCounts;
    std::vector<int32_t> eventSeen;
    mutable std::mutex textMutex;
    char displayBuffer[32] = {};
    int32_t audioParamIndex = -1;

    bool glReady = false;
    bool setupDone = false;
    bool effectReady = false;
    GlProgram blitProgram;
    double lastTick = 0.0;
    double elapsed = 0.0;
    double beatPos = 0.0;
    float lastBarPhase = 0.0f;
    double barCount = 0.0;
    bool hostBeatSeen = false;
    uint64_t frameCounter = 0;

private:
    void firstFrameSetup(const FrameInfo& frame);
    void stepClocks(FrameInfo& frame);
};

} // namespace fx

// Reusable effect base: declares the host parameters of a ParamDef table and
// answers the host's parameter calls from a ParamStore, runs the GL lifecycle
// and the frame driver with its clocks, and calls the effect through three
// hooks. The effect reads the store by row and gets one FrameInfo per frame;
// it never sees protocol records. No GL header here: the GL half lives in
// fx_frame.cpp and plugin/host_state_guard.h.
#pragma once

#include "ffgl/instance.h"
#include "plugin/param_store.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace fx {

struct GlProgram;

struct FxConfig {
    const ParamDef* params = nullptr;
    int32_t paramCount = 0;
    bool isSource = false;
    bool audioBuffer = false;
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

// Values of the host's "Audio FFT" buffer an instance keeps.
constexpr uint32_t kAudioElements = 2048;

class FxPlugin : public ffgl::Instance {
public:
    explicit FxPlugin(const FxConfig& config);
    ~FxPlugin() override;

    const char* GetParameterDisplay(uint32_t index) override;
    uint32_t SetFloatParameter(uint32_t index, float x) override;
    uint32_t SetTextParameter(uint32_t index, const char* text) override;
    float GetFloatParameter(uint32_t index) override;
    const char* GetTextParameter(uint32_t index) override;
    uint32_t SetBufferElement(uint32_t index, uint32_t element, float value) override;
    float GetBufferElement(uint32_t index, uint32_t element) override;

    uint32_t InitGL(const ffgl::Viewport* viewport) override;
    uint32_t DeInitGL() override;
    uint32_t ProcessOpenGL(const ffgl::ProcessRecord* frame) override;

    // The parameter values, by table row.
    const ParamStore& params() const { return store; }
    ParamStore& params() { return store; }
    float value(int32_t row) const { return store.value(row); }
    ColorHsva colorHSVA(int32_t row) const { return store.color(row); }
    std::string readText(int32_t row) const { return store.text(row); }
    bool takeEvent(int32_t row) { return store.takeEvent(row); }

    int32_t hostIndexOf(int32_t row) const { return store.hostIndexOf(row); }
    int32_t audioParam() const { return store.audioIndex(); }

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
    uint32_t frameVertexArray() const { return vertexArray; }
    GlProgram& frameBlitProgram() { return *blitProgram; }

    const ParamDef& def(int32_t row) const { return store.def(row); }

    uint32_t vertexArray = 0;
    FxConfig config;

    bool glReady = false;
    bool setupDone = false;
    bool effectReady = false;
    double lastTick = 0.0;
    double elapsed = 0.0;
    double beatPos = 0.0;
    float lastBarPhase = 0.0f;
    double barCount = 0.0;
    bool hostBeatSeen = false;
    uint64_t frameCounter = 0;

private:
    // The host parameter declarations, one per host index of the store.
    void declareParams();
    void firstFrameSetup(const FrameInfo& frame);
    void stepClocks(FrameInfo& frame);
    void readAudio(FrameInfo& frame) const;

    ParamStore store;
    std::unique_ptr<GlProgram> blitProgram;
    // The host's live audio spectrum: an input of the frame, written by the
    // host between frames (relaxed, as the parameter values are).
    std::unique_ptr<std::atomic<float>[]> spectrum;
};

} // namespace fx

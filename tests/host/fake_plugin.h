// A small FFGL effect for testing the headless host: it records every call,
// draws its input scaled by "Gain", restores the host's GL state (or leaves one
// piece of it wrong on purpose), and can misbehave in the ways real plug-ins do.
// Not a model of the real effect: just enough protocol to drive the host.
#pragma once

#include "ffgl/abi.h"

#include <string>
#include <vector>

namespace fx::test {

// One piece of GL state the fake leaves wrong after restoring the rest.
enum class Leak {
    none,
    program,
    vertexArray,
    arrayBuffer,
    textureOnUnit3,
    activeUnit,
    framebuffer,
    viewport,
    blend,
    blendEquation,
    blendFunc,
    scissor,
    depthTest,
    cullFace,
    colorMask,
    unpackAlignment,
    clearColor,
    glError,
};

struct FakeBehaviour {
    Leak leak = Leak::none;
    bool restoreState = true;     // false: leave whatever the frame found or did
    bool infoFails = false;       // code 0 answers the failure pointer
    bool initialiseFails = false; // code 34 answers failure
    bool instantiateFails = false;
    bool garbageMetadata = false; // null names, failure counts, absurd element counts
};

struct FakeLog {
    std::vector<uint32_t> codes;
    ffgl::Viewport instantiateViewport{};
    uint32_t numInputs = 0;
    bool nullInputEntry = false;
    ffgl::TextureRecord input{};
    uint32_t hostFbo = 0;
    float gain = -1.0f;
    float mode = -1.0f;
    std::string label;
    std::string hostName;
    uint32_t sampleRate = 0;
    ffgl::BeatInfo beat{};
    std::vector<float> fft;
    std::vector<double> times;
    ffgl::Viewport resized{};
    int liveInstances = 0;
    int frames = 0;
};

FakeBehaviour& fakeBehaviour();
FakeLog& fakeLog();
void resetFake();

// The fake's entry point, for in-process hosting.
ffgl::Mixed fakePlugMain(uint32_t code, ffgl::Mixed input, void* instance);

// Parameter layout the fake declares.
enum FakeParam : uint32_t { kGain = 0, kMode = 1, kLabel = 2, kAudio = 3, kImage = 4, kFakeParamCount = 5 };
constexpr uint32_t kFakeFftBins = 8;

} // namespace fx::test

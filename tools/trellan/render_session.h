// One headless rendering of the plug-in for the tool's subcommands: a GL
// context, the plug-in's own plugMain linked in-process, one instance, the
// layout published before the first frame, and a frame clock the session
// steps itself so frames land at exact times.
#pragma once

#include "host/gl_context.h"
#include "host/image.h"
#include "host/plugin_host.h"
#include "tools/trellan/param_values.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fx {
class FxPlugin;
}

namespace fx::tool {

struct RenderSetup {
    std::string layout;    // layout file; empty: the plug-in's automatic search
    std::string documents; // root of the automatic search; empty: the user's Documents
    std::string input = "testcard";
    int32_t width = 1920, height = 1080;
    bool ownerDiagnostics = false;
    bool ownerIds = false; // with ownerDiagnostics: each pixel's owner by number instead of the count
};

class RenderSession {
public:
    // Null with a message on stderr when anything cannot be set up.
    static std::unique_ptr<RenderSession> open(const RenderSetup& setup, const char* tool);
    ~RenderSession();
    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    // Sends every given value in real units; false with a message when refused.
    bool apply(const ParamValues& values);
    // A constant spectrum level on every bin.
    bool setAudioLevel(float level);
    bool setAudio(const std::vector<float>& bins);
    // Asked before every frame for that frame's spectrum (seconds from the
    // first frame); an empty answer keeps the last one. Null: no per-frame audio.
    using AudioSource = std::function<std::vector<float>(double seconds)>;
    void setAudioSource(AudioSource source) { audioSource_ = std::move(source); }

    // Runs frames at `fps` until the frame clock reaches `seconds` (counted
    // from this session's first frame); the last one is at exactly `seconds`.
    // With a tempo, the host's bar phase follows the clock. Frames before the
    // last runUp() seconds only move the plug-in's clocks, undrawn: the picture
    // is the one drawing every frame gives, at the cost of the run-up.
    bool runTo(double seconds, double fps, double bpm = 0.0);
    // Draws every frame on the way instead (slow; what the jump is checked against).
    void setStepAll(bool all) { stepAll_ = all; }
    // Drawn frames before a jump's target: the spectrum hold of a moving audio
    // source decays by e^-7 a second and needs two to forget the skipped
    // frames; without one a few frames suffice.
    double runUp() const { return audioSource_ ? 2.0 : 0.1; }
    host::Image pixels() const;
    host::PluginInstance& instance() { return *inst_; }
    host::PluginHost& host() { return *host_; }

private:
    RenderSession() = default;
    bool frameAt(double t, double bpm);
    bool skipAt(double t, double bpm);

    const char* tool_ = "trellan";
    std::unique_ptr<host::GlContext> context_;
    std::unique_ptr<host::PluginHost> host_;
    std::unique_ptr<host::PluginInstance> inst_;
    FxPlugin* plugin_ = nullptr; // the instance itself: linked in-process
    double clock_ = -1.0;        // time of the last frame; -1 before the first
    bool stepAll_ = false;
    AudioSource audioSource_;
};

// A synthetic beat for previews, 2048 bins as a host would send: a bass kick
// on every beat that decays before the next, a softer snare on beats 2 and 4
// and hi-hats on the eighths, over a faint floor. Not music, just enough
// rhythm to see audio react move.
std::vector<float> syntheticBeat(double seconds, double bpm);

} // namespace fx::tool

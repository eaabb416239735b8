// The tool's headless rendering: everything between "these parameters, this
// layout" and pixels, shared by the rendering subcommands.
#include "tools/trellan/render_session.h"

#include "plugin/fx_plugin.h"
#include "plugin/params.h"
#include "plugin/trellan.h"
#include "slices/slice_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Sets up the plug-in in-process behind a GL context and a host, then steps it to chosen times and
// reads back pixels. open() builds everything in dependency order, apply() and the audio setters
// feed parameters and spectrum, and runTo() advances time through frameAt() and skipAt(). Time
// reaches the plug-in through the file-wide gClock, so sessions alive together would share one
// clock. The destructor takes the process-wide time source away again.
extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace fx::tool {
namespace {

// The plug-in reads its frame clock from here while a session runs.
double gClock = 0.0;
double sessionClock() {
    return gClock;
}

} // namespace

// Every early return destroys the half-built session, so the destructor has to cope with members
// that are still null.
std::unique_ptr<RenderSession> RenderSession::open(const RenderSetup& setup, const char* tool) {
    std::unique_ptr<RenderSession> s(new RenderSession());
    s->tool_ = tool;

    host::Image input;
    std::string error;
    if (setup.input == "testcard") {
        input = host::makeTestCard(setup.width, setup.height);
    } else if (!host::loadPng(setup.input, input, &error)) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, setup.input.c_str(), error.c_str());
        return nullptr;
    }

    s->context_ = host::GlContext::create({}, &error);
    if (!s->context_) {
        std::fprintf(stderr, "%s: no OpenGL 4.1 context: %s\n", tool, error.c_str());
        return nullptr;
    }

    // The slice source reads on its own thread; have the layout published
    // before the first frame so the picture does not depend on timing.
    SliceSource& source = SliceSource::instance();
    if (!setup.documents.empty()) source.setDocumentsRoot(setup.documents);
    std::string layoutPath;
    if (!setup.layout.empty()) {
        std::error_code ec;
        // Made absolute once, so the slice source and the preset parameter set further down name
        // the same file.
        layoutPath = std::filesystem::absolute(setup.layout, ec).string();
        source.setPresetPath(layoutPath);
    }
    // Read before start(), so the wait is measured from a point ahead of the scan that start()
    // sets off.
    const uint64_t begun = source.scansBegun();
    source.start();
    source.waitForScan(begun, std::chrono::seconds(5));

    // Installed before the plug-in starts, so no instance code runs on another clock.
    setTimeSource(&sessionClock);
    setOwnerDiagnostics(setup.ownerDiagnostics);
    setOwnerIdDiagnostics(setup.ownerDiagnostics && setup.ownerIds);
    s->host_ = std::make_unique<host::PluginHost>(&plugMain);
    if (!s->host_->start(&error)) {
        std::fprintf(stderr, "%s: the plug-in did not start: %s\n", tool, error.c_str());
        return nullptr;
    }
    s->inst_ = s->host_->instantiate(setup.width, setup.height, {}, &error);
    if (!s->inst_ || !s->inst_->setInput(input)) {
        std::fprintf(stderr, "%s: no instance: %s\n", tool, error.c_str());
        return nullptr;
    }
    // The handle is first given its static type, because dynamic_cast needs a class pointer to
    // check that this is the plug-in's own effect. skipAt() needs that type for a call the host
    // interface is not used for.
    s->plugin_ = dynamic_cast<FxPlugin*>(static_cast<ffgl::Instance*>(s->inst_->handle()));
    if (!s->plugin_) {
        std::fprintf(stderr, "%s: the instance is not the plug-in's effect\n", tool);
        return nullptr;
    }
    // Only the preset row is marked as given, so apply() leaves the other parameters alone.
    if (!layoutPath.empty()) {
        ParamValues v = defaultParamValues();
        v.texts[kPresetFile] = layoutPath;
        v.given[kPresetFile] = true;
        if (!s->apply(v)) return nullptr;
    }
    return s;
}

// The instance goes before the host that made it is stopped. context_ is declared first among the
// owning members, so it is destroyed after both.
RenderSession::~RenderSession() {
    inst_.reset();
    if (host_) host_->stop();
    host_.reset();
    setTimeSource(nullptr);
    setOwnerDiagnostics(false);
}

bool RenderSession::apply(const ParamValues& v) {
    const host::PluginDescription& desc = host_->description();
    for (int32_t row = 0; row < kParamCount; ++row) {
        if (!v.given[static_cast<size_t>(row)]) continue;
        const ParamDef& def = paramDefs[row];
        // Looked up by name because table rows and host indices differ: one Color row takes four
        // consecutive host parameters.
        const int32_t index = desc.find(def.name);
        if (index < 0) return false;
        const auto at = static_cast<uint32_t>(index);
        const float n = v.numbers[static_cast<size_t>(row)];
        bool ok = true;
        if (def.type == ParamType::Text || def.type == ParamType::File) {
            ok = inst_->setText(at, v.texts[static_cast<size_t>(row)]);
        } else if (def.type == ParamType::Color) {
            const ColorHsva& c = v.colors[static_cast<size_t>(row)];
            ok = inst_->setParam(at, c.h) && inst_->setParam(at + 1, c.s) && inst_->setParam(at + 2, c.v) &&
                 inst_->setParam(at + 3, c.a);
        } else if (def.type == ParamType::Event) {
            // An event is a press and a release: the value, then zero.
            ok = inst_->setParam(at, n) && inst_->setParam(at, 0.0f);
        } else {
            ok = inst_->setParam(at, n);
        }
        if (!ok) {
            std::fprintf(stderr, "%s: the plug-in refused \"%s\"\n", tool_, def.name);
            return false;
        }
    }
    return true;
}

bool RenderSession::setAudio(const std::vector<float>& bins) {
    const int32_t fft = host_->description().find("Audio FFT");
    return fft >= 0 && inst_->setFft(static_cast<uint32_t>(fft), bins);
}

bool RenderSession::setAudioLevel(float level) {
    return setAudio(std::vector<float>(2048, level));
}

// Clock, bar phase and spectrum are all set before processFrame(), so the frame is drawn from
// values of the same moment.
bool RenderSession::frameAt(double t, double bpm) {
    gClock = 1000.0 + t; // any steady origin above zero
    if (bpm > 0.0) {
        // Four beats to the bar: at 120 bpm, t = 3 gives 1.5 bars, so the phase sent is 0.5.
        const double bars = t * bpm / 60.0 / 4.0;
        inst_->setBeat(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars)));
    }
    clock_ = t;
    if (audioSource_) {
        const std::vector<float> bins = audioSource_(t);
        if (!bins.empty() && !setAudio(bins)) {
            std::fprintf(stderr, "%s: the plug-in refused the audio at %.3f s\n", tool_, t);
            return false;
        }
    }
    if (!inst_->processFrame().succeeded()) {
        std::fprintf(stderr, "%s: the frame at %.3f s failed\n", tool_, t);
        return false;
    }
    return true;
}

// Moves clock and bar phase just as frameAt() does, but never asks the audio source; the run-up
// makes up for that.
bool RenderSession::skipAt(double t, double bpm) {
    gClock = 1000.0 + t;
    if (bpm > 0.0) {
        const double bars = t * bpm / 60.0 / 4.0;
        inst_->setBeat(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars)));
    }
    clock_ = t;
    plugin_->advanceWithoutDrawing();
    return true;
}

// Continues from the last frame, so successive calls only move forward. To 10 s without an audio
// source, frames before 9.9 s are skipped and the rest drawn.
bool RenderSession::runTo(double seconds, double fps, double bpm) {
    // The first frame is drawn: it builds the programs and the geometry.
    if (clock_ < 0.0 && !frameAt(0.0, bpm)) return false;
    const double step = 1.0 / fps;
    const double drawFrom = stepAll_ ? 0.0 : seconds - runUp();
    // Frame times accumulate exactly as when every frame is drawn.
    while (clock_ + step < seconds - 1e-9) {
        const double t = clock_ + step;
        if (!(t < drawFrom ? skipAt(t, bpm) : frameAt(t, bpm))) return false;
    }
    // The target frame is always drawn, never skipped; a target already reached draws nothing and
    // succeeds.
    return seconds <= clock_ || frameAt(seconds, bpm);
}

host::Image RenderSession::pixels() const {
    return inst_->readPixels();
}

std::vector<float> syntheticBeat(double seconds, double bpm) {
    // Negative times count as zero, and a tempo of zero or less falls back to 120. At 0.75 s and
    // 120 bpm this is 1.5 beats: halfway through a backbeat, with a hi-hat just struck.
    const double beats = std::max(seconds, 0.0) * (bpm > 0.0 ? bpm : 120.0) / 60.0;
    const double inBeat = beats - std::floor(beats);
    const double eighth = 2.0 * beats - std::floor(2.0 * beats);
    // Beats count from zero, so the odd ones are 2 and 4 of the bar.
    const bool backbeat = static_cast<long long>(std::floor(beats)) % 2 == 1;
    const double kick = std::exp(-5.0 * inBeat);
    const double snare = backbeat ? std::exp(-8.0 * inBeat) : 0.0;
    const double hat = std::exp(-14.0 * eighth);
    std::vector<float> bins(2048, 0.0f);
    // Bin 0 stays at zero. The kick is strongest in the lowest bins, the snare peaks at bin 60 and
    // the hi-hat starts above bin 150.
    for (size_t k = 1; k < bins.size(); ++k) {
        const double f = static_cast<double>(k);
        const double v = 0.02 + 0.5 * kick * std::exp(-f / 25.0) +
                         0.12 * snare * std::exp(-std::abs(f - 60.0) / 50.0) +
                         0.06 * hat * (f > 150.0 ? std::exp(-(f - 150.0) / 400.0) : 0.0);
        bins[k] = static_cast<float>(std::min(v, 1.0));
    }
    return bins;
}

} // namespace fx::tool

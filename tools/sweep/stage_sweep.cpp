// stage_sweep: every style over a catalogue of ordinary stages and the host's
// own layout files, at sweeps of the settings and of time, each render
// measured (bright pixels outside the slices, seams between owning primitives,
// pops between neighbouring settings and times, equal slices alike, thin and
// small slices lit). Prints a table, writes contact sheets, and fails on a
// fault that the committed baseline of known faults does not list.
#include "geometry/outlines.h"
#include "geometry/slice_geom.h"
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "plugin/fx_plugin.h"
#include "plugin/params.h"
#include "plugin/trellan.h"
#include "shaders/style_table.h"
#include "slices/preset_reader.h"
#include "slices/slice_set.h"
#include "slices/slice_source.h"
#include "tools/sweep/fixtures.h"
#include "tools/sweep/metrics.h"
#include "tools/sweep/sheets.h"
#include "tools/trellan/options.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <CLI/CLI.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The plug-in's entry point, linked into this program; Engine::open() hands it to the host.
extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace fx::sweep {
namespace {

const char* const kTool = "stage_sweep";

// Thresholds of a clean sweep.
constexpr float kOutsideLimitPx = 6.0f;   // beyond the soft glow
// The checks compare strictly, so a value equal to its threshold passes: a seam ratio of 3.0 is no
// fault, nor is a thin strip at 0.5.
constexpr double kSeamMax = 3.0;          // across / along
constexpr double kChangeMaxPct = 2.0;     // lit pixels changing > 1/4 scale per step
constexpr double kSameExactMaxPct = 5.0;  // equal slices: lit pixels differing > 1/4 scale
constexpr double kSameCoverMaxPct = 25.0; // styles varying with position: lit-area difference
constexpr double kThinMin = 0.5;          // strip peak against the 30 px strip
constexpr int kSmallMin = 128;            // 24 px slice: some pixel above half scale

// Styles whose pictures vary with the slice's place on purpose (hashes of the
// unit's centre, patterns in frame coordinates): equal slices are compared by
// lit area only. Read off the style bodies; see the README.
const std::set<int> kPositionSeeded = {4, 8, 13, 14, 24, 26, 27};

// A steady clock, so a change of the system time during a long sweep does not distort the
// durations.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Results

using Row = SheetRow;

// "thin" and "small" measure how much light is left, so their lowest value is the worst. Whatever
// picks a worst row has to ask here; a new check of that kind must be added to the test.
bool higherIsWorse(const std::string& check) {
    return check != "thin" && check != "small";
}

// Arguments the format does not use are ignored by snprintf, so one function serves one to four
// values. They all arrive as double: the format may hold only floating-point conversions such as
// %.0f, even for counts. Text past 255 characters is cut.
std::string fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// One tab-separated line per row, in the order deserialise() reads. `where` comes last because it
// is free text and may be empty. Values keep six significant digits: 12.3456789 is written as
// 12.3457.
std::string serialise(const Row& r) {
    std::ostringstream o;
    o.precision(6);
    o << r.style << '\t' << r.fixture << '\t' << r.check << '\t' << r.value << '\t' << (r.fault ? 1 : 0)
      << '\t' << r.where;
    return o.str();
}

// The first five columns must be there, else the line is refused. The rest of the line is `where`,
// and its read is not checked because an empty one is valid.
bool deserialise(const std::string& line, Row& r) {
    std::istringstream in(line);
    std::string style, value, fault;
    if (!std::getline(in, style, '\t') || !std::getline(in, r.fixture, '\t') ||
        !std::getline(in, r.check, '\t') || !std::getline(in, value, '\t') || !std::getline(in, fault, '\t'))
        return false;
    std::getline(in, r.where);
    r.style = std::atoi(style.c_str());
    r.value = std::atof(value.c_str());
    r.fault = fault == "1";
    return true;
}

// ---------------------------------------------------------------------------
// Rendering: one GL context and plug-in per process; a fresh instance per
// case, so every case starts its clocks at 0 whatever ran before it.

double gClock = 1000.0;
// Installed as the plug-in's time source while an Engine is open. Time moves only when frame()
// sets gClock, so a picture does not depend on how fast the machine renders.
double sweepClock() {
    return gClock;
}

struct Setting {
    const char* name;
    float value;
};

// One way of drawing a style. The label keys the image in Runner::run(), names the tile folder and
// opens the row's `where`, whose first word is cut at a space; labels therefore must be unique
// within an item and hold no spaces.
struct Case {
    std::string label; // "" for the base render
    std::vector<Setting> settings;
    bool audio = false;
};

// Drives the plug-in through a real host: open() once, then for each Shot start(), apply(),
// runTo() or frame(), and pixels(). The slice source, the clock and the owner switches belong to
// the process, so one process should hold one Engine.
class Engine {
public:
    bool open() {
        std::string error;
        context_ = host::GlContext::create({}, &error);
        if (!context_) {
            std::fprintf(stderr, "%s: no OpenGL context: %s\n", kTool, error.c_str());
            return false;
        }
        SliceSource::instance().start();
        // The clock is replaced before the plug-in starts, so from its start it reads the sweep's
        // time.
        setTimeSource(&sweepClock);
        host_ = std::make_unique<host::PluginHost>(&plugMain);
        if (!host_->start(&error)) {
            std::fprintf(stderr, "%s: the plug-in did not start: %s\n", kTool, error.c_str());
            return false;
        }
        return true;
    }
    // The host stops while the clock and the GL context are still in place. After an open() that
    // failed early there is no host to stop.
    ~Engine() {
        if (host_) host_->stop();
        setTimeSource(nullptr);
    }

    // The slice source is the process's: have it read the fixture's file
    // before any frame, so the first frame already frames it.
    bool useLayout(const std::string& path) {
        // Items on the same fixture reuse the scan already made.
        if (path == layout_) return true;
        SliceSource& source = SliceSource::instance();
        // The count is taken before the path changes. Taken afterwards, it could already include
        // the scan of the new file, and the wait would be for a further one.
        const uint64_t begun = source.scansBegun();
        source.setPresetPath(path);
        if (!source.waitForScan(begun, std::chrono::seconds(10))) {
            std::fprintf(stderr, "%s: the slice source did not read %s\n", kTool, path.c_str());
            return false;
        }
        // Remembered only after a successful scan, so a layout that failed is tried again next
        // time.
        layout_ = path;
        return true;
    }

    // One instance of a style on a fixture. Its clocks run from its first
    // frame; frames at the same clock (dt 0) leave them where they are, so
    // every setting of a case is drawn at exactly the same moment.
    struct Shot {
        std::unique_ptr<host::PluginInstance> inst;
        // Negative until the first frame; runTo() then starts from 0.
        double clock = -1.0;
        bool audio = false;
    };

    // Makes a new instance in `shot`, replacing one it may hold, and sets what stays the same for
    // all cases of an item. The settings that vary come from apply(), which has to run before the
    // first frame. False means the shot must not be drawn.
    bool start(Shot& shot, const Fixture& fx, const std::string& layoutPath, int style, bool owners) {
        if (!useLayout(layoutPath)) return false;
        // These switches are process-wide, so they are on only around this one instantiation and
        // are cleared before the result is checked. A failed instance therefore cannot leave them
        // on for the next.
        setOwnerDiagnostics(owners);
        setOwnerIdDiagnostics(owners);
        std::string error;
        shot.inst = host_->instantiate(fx.width, fx.height, {}, &error);
        setOwnerDiagnostics(false);
        setOwnerIdDiagnostics(false);
        shot.clock = -1.0;
        if (!shot.inst) {
            std::fprintf(stderr, "%s: no instance: %s\n", kTool, error.c_str());
            return false;
        }
        ++instances;
        const int32_t file = host_->description().find("Preset File");
        return file >= 0 && shot.inst->setText(static_cast<uint32_t>(file), layoutPath) &&
               set(shot, "Screen", static_cast<float>(fx.screen)) &&
               set(shot, "Style", static_cast<float>(style)) && set(shot, "Frame Only", 1.0f) &&
               set(shot, "Join Borders", fx.join ? 1.0f : 0.0f);
    }

    // Parameters are found by name on each call, so nothing here depends on their order in the
    // plug-in. An unknown name and a refused value both end in the same message and false.
    bool set(Shot& shot, const char* name, float v) {
        const int32_t at = host_->description().find(name);
        if (at >= 0 && shot.inst->setParam(static_cast<uint32_t>(at), v)) return true;
        std::fprintf(stderr, "%s: the plug-in refused \"%s\" = %g\n", kTool, name, static_cast<double>(v));
        return false;
    }

    // Every setting a case may touch: the case's value, else the default.
    bool apply(Shot& shot, const Case& c) {
        // The loop walks this list, not the case's settings: a setting whose name is missing here
        // would be ignored. Add a parameter to it before using it in a variant.
        static const char* const touched[] = {"Corner Radius", "Size",        "Effect Height",
                                              "Reveal",        "Reveal Mode", "Audio React"};
        for (const char* name : touched) {
            // Starting from the default matters because many cases share one instance: after
            // "size=200", the next case puts Size back without having to know about it.
            float v = paramDefs[findParamRow(name)].defaultValue;
            for (const Setting& s : c.settings)
                if (std::strcmp(s.name, name) == 0) v = s.value;
            if (c.audio && std::strcmp(name, "Audio React") == 0) v = 2.0f;
            if (!set(shot, name, v)) return false;
        }
        shot.audio = c.audio;
        return true;
    }

    // Draws one frame at `t` seconds of the shot's time. The clock is set before the plug-in is
    // called, and an audio shot gets the beat and spectrum of that same moment, so sound and time
    // stay in step.
    bool frame(Shot& shot, double t) {
        gClock = 1000.0 + t;
        if (shot.audio) {
            constexpr double kBpm = 120.0;
            // At 120 beats a minute and four beats a bar, a bar lasts 240 / 120 = 2 s: t = 1.5
            // gives a bar phase of 0.75 and t = 2 wraps to 0.
            const double bars = t * kBpm / 240.0;
            const int32_t fft = host_->description().find("Audio FFT");
            shot.inst->setBeat(static_cast<float>(kBpm), static_cast<float>(bars - std::floor(bars)));
            shot.inst->setFft(static_cast<uint32_t>(fft), tool::syntheticBeat(t, kBpm));
        }
        ++frames;
        shot.clock = t;
        if (shot.inst->processFrame().succeeded()) return true;
        std::fprintf(stderr, "%s: a frame failed\n", kTool);
        return false;
    }

    // Runs the clocks to `t` at 10 frames a second. Frames before `drawFrom`
    // have the reveal at 0, which ends them before drawing (the clocks advance
    // all the same); `reveal` is restored for the rest.
    bool runTo(Shot& shot, double t, double drawFrom, float reveal) {
        // Assumes that apply() has already set the case's reveal. `drawFrom` must not lie beyond
        // `t`, or the shot is left with Reveal at 0.
        bool hidden = false;
        // A new shot run to 2.0 takes 21 frames: 0, 0.1 and so on to 2.0. The last step is cut to
        // `t` exactly, and the 1e-9 margins absorb the rounding of the repeated 0.1, which could
        // otherwise add a frame or hide the last one. A shot already at `t` still gets one frame
        // there.
        for (double at = shot.clock < 0 ? 0.0 : shot.clock + 0.1;; at += 0.1) {
            const double ft = std::min(at, t);
            const bool hide = ft < drawFrom - 1e-9;
            // The parameter is set only when the state flips, so a run that hides its early frames
            // sets it twice at most.
            if (hide != hidden && !set(shot, "Reveal", hide ? 0.0f : reveal)) return false;
            hidden = hide;
            if (!frame(shot, ft)) return false;
            if (ft >= t - 1e-9) break;
        }
        return true;
    }

    host::Image pixels(Shot& shot) { return shot.inst->readPixels(); }

    // Frames drawn with the reveal at 0 count too, so `frames` runs well ahead of the number of
    // renders.
    int64_t instances = 0, frames = 0;

private:
    // Members are destroyed in reverse order, so the host goes before the GL context it runs in.
    // Keep this order.
    std::unique_ptr<host::GlContext> context_;
    std::unique_ptr<host::PluginHost> host_;
    std::string layout_;
};

// ---------------------------------------------------------------------------
// The plan

struct Options {
    bool fast = false;
    int jobs = 1;
    std::string out = "sweep-out";
    std::string baseline;
    std::string testdata;
    bool writeBaseline = false;
    bool sheets = true;
    bool fromRows = false; // measure nothing: tabulate the rows files already in `out`
    std::vector<int> styles;
    std::vector<std::string> fixtures; // names; empty: all of the mode
};

// A fixture made ready for measuring. prepare() fills the list before the jobs fork, and each
// Runner only reads it.
struct Prepared {
    Fixture fixture;
    std::string layoutPath;
    std::vector<std::vector<float>> rings; // the chosen slices, render px, y up
    SliceSet set;
    bool complex = false; // a unit's bands may be built in the background
};

// The radius is a parameter of its own because it belongs to the case, while the rest comes from
// the fixture. Every geometry request of the sweep is built here, so the measured outlines share
// the fixture's screen, join mode and size.
GeomRequest requestFor(const Fixture& f, float radius) {
    GeomRequest req;
    req.screen = f.screen;
    req.joinMode = f.join ? 2 : 0;
    req.cornerRadius = radius;
    req.renderWidth = f.width;
    req.renderHeight = f.height;
    return req;
}

// The outlines as the plug-in draws them (corner arcs sampled), one list of
// rings per unit.
std::vector<std::vector<std::vector<float>>> roundedUnits(const Prepared& p, float radius) {
    SliceGeom g;
    g.buildOutlines(requestFor(p.fixture, radius), &p.set);
    const std::vector<Primitive>& prims = g.primitives();
    const std::vector<int32_t>& ringOf = g.primitiveRings();
    std::map<int32_t, std::map<int32_t, std::vector<float>>> units; // unit -> ring -> points
    for (size_t i = 0; i < prims.size(); ++i) {
        const Primitive& q = prims[i];
        std::vector<float>& ring = units[q.unit][ringOf[i]];
        // Only the start of each primitive is added: its end is the start of the next one in the
        // ring. This relies on a ring's primitives arriving in drawing order.
        ring.push_back(q.a.x);
        ring.push_back(q.a.y);
        if (!q.isArc) continue;
        const float a0 = std::atan2(q.a.y - q.centre.y, q.a.x - q.centre.x);
        // The sweep is brought into the range from -pi to pi, so the arc is followed the short way
        // round. From 170 to -170 degrees the plain difference is -340, which becomes +20.
        float da = std::atan2(q.b.y - q.centre.y, q.b.x - q.centre.x) - a0;
        while (da > 3.14159265f) da -= 6.2831853f;
        while (da < -3.14159265f) da += 6.2831853f;
        // Eleven points between the ends: k = 0 was added above, and k = 12 is the next
        // primitive's start.
        for (int k = 1; k < 12; ++k) {
            const float a = a0 + da * static_cast<float>(k) / 12.0f;
            ring.push_back(q.centre.x + q.radius * std::cos(a));
            ring.push_back(q.centre.y + q.radius * std::sin(a));
        }
    }
    std::vector<std::vector<std::vector<float>>> out;
    // Unit and ring numbers only group the points and are dropped here. Keeping a unit's rings
    // together lets outsideDistance() fill them even-odd, so a hole stays a hole.
    for (auto& [unit, rings] : units) {
        out.emplace_back();
        for (auto& [ring, points] : rings) out.back().push_back(std::move(points));
    }
    return out;
}

// The unit of work shared out among the jobs; `fixture` is an index into the prepared list.
struct Item {
    int style;
    size_t fixture;
};

struct Variant {
    Case c;
    bool owners;          // measure seams
    // The named case must come earlier in the list. Runner::run() looks up its image by label, and
    // a label not drawn yet would give an empty image, which measureChange() scores as 0.
    std::string stepFrom; // label of the case this one is a small step from ("" none)
};

// The list is in drawing order. The step cases are small moves from a neighbour (20 to 21, 50 to
// 50.5, 400 to 404), where the picture should hardly change, and they are drawn without an owner
// map.
std::vector<Variant> settingsVariants(bool fast) {
    std::vector<Variant> v;
    auto add = [&](std::string label, std::vector<Setting> s, bool owners, std::string from = "") {
        Variant x;
        x.c.label = std::move(label);
        x.c.settings = std::move(s);
        x.owners = owners;
        x.stepFrom = std::move(from);
        v.push_back(std::move(x));
    };
    add("cr=1", {{"Corner Radius", 1}}, true, "base");
    // A fast run keeps just the first step, from the base to a corner radius of 1.
    if (fast) return v;
    add("cr=20", {{"Corner Radius", 20}}, true);
    add("cr=21", {{"Corner Radius", 21}}, false, "cr=20");
    add("cr=150", {{"Corner Radius", 150}}, true);
    add("size=1", {{"Size", 1}}, true);
    add("size=50", {{"Size", 50}}, true);
    add("size=50.5", {{"Size", 50.5f}}, false, "size=50");
    add("size=200", {{"Size", 200}}, true);
    add("eh=4", {{"Effect Height", 4}}, true);
    add("eh=400", {{"Effect Height", 400}}, true);
    add("eh=404", {{"Effect Height", 404}}, false, "eh=400");
    add("eh=1500", {{"Effect Height", 1500}}, true);
    // Built by hand because add() has no argument for the audio flag.
    Variant a;
    a.c.label = "audio=2";
    a.c.audio = true;
    a.owners = true;
    v.push_back(a);
    const char* modes[] = {"draw", "middle", "fade"};
    for (int m = 0; m < 3; ++m)
        for (float r : {0.25f, 0.5f, 0.99f}) {
            char label[32];
            std::snprintf(label, sizeof label, "reveal=%s:%g", modes[m], static_cast<double>(r));
            add(label, {{"Reveal Mode", static_cast<float>(m)}, {"Reveal", r}}, false);
        }
    // 0.99 -> 1: the last step of every mode (1 is the base render, whatever the mode).
    for (int m = 0; m < 3; ++m) {
        // `from` has to spell the earlier label letter for letter; %g prints 0.99f as "0.99",
        // which the literal here matches.
        char label[32], from[32];
        std::snprintf(label, sizeof label, "reveal=%s:1", modes[m]);
        std::snprintf(from, sizeof from, "reveal=%s:0.99", modes[m]);
        add(label, {{"Reveal Mode", static_cast<float>(m)}, {"Reveal", 1.0f}}, false, from);
    }
    return v;
}

// Seconds of the nearby-time series, frames 1/50 s apart: 1.94 to 2.16 holds
// steps of the 15-per-second bolt strikes (2.0, 2.067, 2.133), the 12-per-second
// speed lines (2.0, 2.083), the 17-per-second flicker, Honeycomb's 1.4-per-second
// steps (2.143) and Pixel Blocks' half-second colour steps (2.0); 4.96 to 5.04
// holds Shattered Glass's new impact (5 s).
struct Series {
    // Start of a series and its number of frames: {1.94, 12} gives eleven comparisons and ends at
    // 1.94 + 11 * 0.02 = 2.16.
    double from;
    int frames;
};
// Keep these in rising order: one instance plays them all, and its time only runs forward.
const Series kSeries[] = {{1.94, 12}, {4.96, 5}};

// ---------------------------------------------------------------------------
// Measuring one item: every case of one style on one fixture

struct ItemResult {
    std::vector<Row> rows;
    int64_t renders = 0;
};

// Measures items one after another on one Engine. It keeps references to the options and the
// fixtures, so both must outlive it; distance fields are cached across items.
class Runner {
public:
    Runner(const Options& o, const std::vector<Prepared>& fixtures) : o_(o), fixtures_(fixtures) {}

    bool open() { return engine_.open(); }

    // Draws the base render first, then whatever the fixture's roles ask for, and reduces it all
    // to one row per check. The rows are handed over at the end, so an item that fails midway
    // leaves at most its raw peak; the caller adds an "error" row for it.
    bool run(const Item& item, ItemResult& result) {
        const Prepared& p = fixtures_[item.fixture];
        const Fixture& f = p.fixture;
        const int style = item.style;
        std::map<std::string, host::Image> images;

        // Worst value of each check over the cases of this item.
        std::map<std::string, Row> worst;
        // Keeps one row per check. Only a strictly worse value replaces it, so on a tie the
        // earlier case is named. Each fault limit points the same way as "worse", so the kept row
        // is at fault if any case was.
        auto note = [&](const std::string& check, double value, bool fault, const std::string& where) {
            Row r{style, f.name, check, where, value, fault};
            auto it = worst.find(check);
            const bool worse = it == worst.end() ||
                               (higherIsWorse(check) ? value > it->second.value : value < it->second.value);
            if (worse) worst[check] = r;
        };
        // The label comes first because writeSheets() takes the first word of `where` as the case.
        auto place = [](const std::string& label, int x, int y) {
            return (label.empty() ? std::string("base") : label) + " @" + std::to_string(x) + "," +
                   std::to_string(y);
        };

        constexpr double kTime = 2.0;
        Engine::Shot main, owners;
        // The shared instance is brought to 2 s once, drawing only the last frame. Each case that
        // follows on it is a single further frame at the same time, so differences between cases
        // come from the settings alone.
        if (!engine_.start(main, f, p.layoutPath, style, false) || !engine_.apply(main, Case{}) ||
            !engine_.runTo(main, kTime, kTime, 1.0f))
            return false;

        // A case that changes the geometry of a unit with many primitives would
        // have its bands built in the background on a running instance: it gets
        // an instance of its own, whose first set is built in the frame.
        auto geometric = [](const Case& c) {
            // Reveal and its mode leave the outlines and bands alone; any other setting is taken
            // to change them.
            for (const Setting& s : c.settings)
                if (std::strcmp(s.name, "Reveal") != 0 && std::strcmp(s.name, "Reveal Mode") != 0)
                    return true;
            return c.audio;
        };
        auto shoot = [&](const Case& c, bool seams) -> bool {
            // An audio case also gets its own instance, because the sound has to run with it from
            // the first frame and would leave its traces on the shared one.
            const bool fresh = c.audio || (p.complex && geometric(c));
            host::Image img;
            if (fresh) {
                Engine::Shot own;
                // The audio case draws its last half second, from 1.5 s on; the others show only
                // the final frame.
                if (!engine_.start(own, f, p.layoutPath, style, false) || !engine_.apply(own, c) ||
                    !engine_.runTo(own, kTime, c.audio ? kTime - 0.5 : kTime, 1.0f))
                    return false;
                img = engine_.pixels(own);
            } else {
                if (!engine_.apply(main, c) || !engine_.frame(main, kTime)) return false;
                img = engine_.pixels(main);
            }
            ++result.renders;
            const std::string label = c.label.empty() ? "base" : c.label;
            // The radius is looked up again because the area that counts as inside depends on it.
            float radius = 0.0f;
            for (const Setting& s : c.settings)
                if (std::strcmp(s.name, "Corner Radius") == 0) radius = s.value;
            const Outside out = measureOutside(img, fieldFor(item.fixture, radius), kOutsideLimitPx);
            note("outside", out.count > 0 ? out.farthest : 0.0, out.count > 0,
                 out.count > 0
                     ? place(c.label, out.x, out.y) + fmt(" %.0f px", static_cast<double>(out.count))
                     : "");
            if (seams) {
                Engine::Shot freshOwners;
                Engine::Shot& o = fresh ? freshOwners : owners;
                // The owner instance starts on first use and serves the cases that follow; a fresh
                // case has one of its own that ends with it. It needs no run-up, as only the owner
                // ids are read from its frame. The colours come from `img`.
                if (!o.inst && !engine_.start(o, f, p.layoutPath, style, true)) return false;
                if (!engine_.apply(o, c) || !engine_.frame(o, kTime)) return false;
                ++result.renders;
                const Seam sm = measureSeams(img, decodeOwners(engine_.pixels(o)));
                // An owner map that does not fit the frame adds no seam row, instead of a
                // misleading ratio of 0.
                if (sm.usable)
                    note("seam", sm.ratio, sm.ratio > kSeamMax,
                         place(c.label, sm.x, sm.y) + fmt(" jump %.0f", sm.across));
            }
            // The image is kept for later step comparisons and for the tiles. `img` is empty after
            // this, so all measuring has to come before it.
            images[label] = std::move(img);
            return true;
        };

        if (!shoot(Case{}, true)) return false;
        // This reference survives the cases added below, since inserting into a std::map does not
        // move its elements.
        const host::Image& b = images["base"];

        if (f.roles & (kRoleStrip12 | kRoleStrip20 | kRoleStrip30)) {
            const Peak pk = measurePeak(b);
            // Raw peaks: the thin check needs the same style's 30 px strip.
            Row r{style,
                  f.name,
                  "peak",
                  fmt("p99 %.0f alpha %.0f", pk.p99, pk.alphaP99),
                  static_cast<double>(pk.p99),
                  false};
            // Goes straight into the rows and not through note(): it is no check yet. runSweep()
            // turns it into "thin" once the peaks of all jobs are known.
            result.rows.push_back(r);
        }
        if (f.roles & kRoleSmall) {
            const Peak pk = measurePeak(b);
            note("small", pk.max, pk.max < kSmallMin,
                 fmt("base brightest %.0f, %.0f px above half", pk.max, static_cast<double>(pk.aboveHalf)));
        }
        if (f.roles & kRoleEqual) {
            const Sameness sm = sameness(p, b);
            // For these styles only the lit area is compared, against 25 %; the others are
            // compared pixel by pixel, against 5 %.
            if (kPositionSeeded.count(style))
                note("same", 100.0 * sm.coverage, 100.0 * sm.coverage > kSameCoverMaxPct,
                     fmt("base lit area differs %.0f %% (position-seeded style)", 100.0 * sm.coverage));
            else
                note("same", 100.0 * sm.exact, 100.0 * sm.exact > kSameExactMaxPct,
                     place("", sm.x, sm.y) + fmt(" vs the middle panel, %.0f compared", sm.compared));
        }
        // In a fast run the fixture named "u" gets the shortened list even without the settings
        // role.
        if (f.roles & kRoleSettings || (o_.fast && f.name == "u")) {
            for (const Variant& v : settingsVariants(o_.fast)) {
                if (!shoot(v.c, v.owners)) return false;
                if (!v.stepFrom.empty()) {
                    // Both images are in the map by now: shoot() has just stored the variant, and
                    // the list order puts its neighbour earlier.
                    const Change ch = measureChange(images[v.stepFrom], images[v.c.label]);
                    note("change", 100.0 * ch.share, 100.0 * ch.share > kChangeMaxPct,
                         v.c.label + " from " + v.stepFrom +
                             fmt(" box %.0f,%.0f-%.0f,%.0f", ch.x0, ch.y0, ch.x1, ch.y1));
                }
            }
        }
        if ((f.roles & kRoleTimes) && !o_.fast) {
            // The series needs its own instance because `main` already stands at 2.0 s, past the
            // series' start at 1.94.
            Engine::Shot series;
            if (!engine_.start(series, f, p.layoutPath, style, false) || !engine_.apply(series, Case{}))
                return false;
            for (const Series& s : kSeries) {
                // Reaches the start in coarse 0.1 s steps and draws only the frame there, the
                // first one to compare with.
                if (!engine_.runTo(series, s.from, s.from, 1.0f)) return false;
                host::Image last = engine_.pixels(series);
                ++result.renders;
                for (int k = 1; k < s.frames; ++k) {
                    const double t0 = series.clock;
                    if (!engine_.frame(series, s.from + 0.02 * k)) return false;
                    host::Image next = engine_.pixels(series);
                    ++result.renders;
                    const Change ch = measureChange(last, next);
                    note("time", 100.0 * ch.share, 100.0 * ch.share > kChangeMaxPct,
                         fmt("t=%.2f from %.2f", t0 + 0.02, t0) +
                             fmt(" box %.0f,%.0f-%.0f,%.0f", ch.x0, ch.y0, ch.x1, ch.y1));
                    // The share is a fraction and the threshold a percentage, hence the division:
                    // 0.025 is above 2 / 100. The tile's label has to equal the first word of the
                    // row noted above for writeSheets() to find it, so both use the same format.
                    if (o_.sheets && ch.share > kChangeMaxPct / 100.0) {
                        saveTile(f, style, fmt("t=%.2f", t0 + 0.02), next);
                    }
                    last = std::move(next);
                }
            }
        }
        if (o_.sheets)
            for (const auto& [label, img] : images) saveTile(f, style, label, img);
        for (auto& [check, row] : worst) result.rows.push_back(row);
        return true;
    }

    // Read once per job, for the totals line of its rows file.
    int64_t frames() const { return engine_.frames; }

private:
    // Inside: the slices, and with a corner radius also the rounded outline
    // (which runs outside a slice at a concave corner).
    const DistanceField& fieldFor(size_t fixture, float radius) {
        // The field depends on the stage and the radius alone, so every style on a fixture shares
        // it. Comparing the float exactly works because the radii come from the same few
        // constants.
        const std::pair<size_t, float> key{fixture, radius};
        auto it = fields_.find(key);
        if (it != fields_.end()) return it->second;
        const Prepared& p = fixtures_[fixture];
        std::vector<std::vector<std::vector<float>>> shapes;
        // Each slice is a shape of its own, so overlapping slices add up instead of cancelling out
        // under the even-odd rule.
        for (const auto& ring : p.rings) shapes.push_back({ring});
        if (radius > 0.0f)
            for (auto& unit : roundedUnits(p, radius)) shapes.push_back(std::move(unit));
        // The returned reference stays valid as the cache grows, since map elements do not move.
        return fields_[key] = outsideDistance(shapes, p.fixture.width, p.fixture.height);
    }

    // The panels away from the stage's edge: their neighbours' bands reach
    // into every one of them alike. The reference is the middle one.
    Sameness sameness(const Prepared& p, const host::Image& img) {
        std::vector<Box> boxes;
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const auto& ring : p.rings)
            for (size_t i = 0; i + 1 < ring.size(); i += 2) {
                minX = std::min(minX, ring[i]);
                maxX = std::max(maxX, ring[i]);
                minY = std::min(minY, ring[i + 1]);
                maxY = std::max(maxY, ring[i + 1]);
            }
        const float H = static_cast<float>(p.fixture.height);
        size_t reference = 0;
        float best = 1e9f;
        for (const auto& ring : p.rings) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (size_t i = 0; i + 1 < ring.size(); i += 2) {
                x0 = std::min(x0, ring[i]);
                x1 = std::max(x1, ring[i]);
                y0 = std::min(y0, ring[i + 1]);
                y1 = std::max(y1, ring[i + 1]);
            }
            // Drops each panel that comes within 1 px of the stage's outer box. A 3 x 3 grid keeps
            // just the middle one and then has nothing to compare; with no panel left, the result
            // is all zeros.
            if (x0 < minX + 1 || x1 > maxX - 1 || y0 < minY + 1 || y1 > maxY - 1) continue;
            const int m = 10; // half the gap: the band near the edge, no neighbour's slice
            // The box turns from y up to y down, so y1 gives the top row.
            Box b{static_cast<int32_t>(std::lround(x0)) - m, static_cast<int32_t>(std::lround(H - y1)) - m,
                  static_cast<int32_t>(std::lround(x1)) + m, static_cast<int32_t>(std::lround(H - y0)) + m};
            const float d =
                std::hypot(0.5f * (x0 + x1) - 0.5f * (minX + maxX), 0.5f * (y0 + y1) - 0.5f * (minY + maxY));
            if (d < best) {
                best = d;
                // Taken before the push_back below, so it is the index this box is about to get.
                reference = boxes.size();
            }
            boxes.push_back(b);
        }
        return measureSameness(img, boxes, reference);
    }

    // The path is tiles/<fixture>/<label>/<style>.png, which writeSheets() takes apart again:
    // change one only together with the other.
    void saveTile(const Fixture& f, int style, const std::string& label, const host::Image& img) {
        const std::filesystem::path dir = std::filesystem::path(o_.out) / "tiles" / f.name / label;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const host::Image t = thumbnail(img, cropFor(f.name), 384, 216);
        host::savePng((dir / (std::to_string(style) + ".png")).string(), t);
    }

    // All cases of a fixture share one crop, 60 px around its slices, so their tiles line up.
    Box cropFor(const std::string& name) {
        for (const Prepared& p : fixtures_)
            if (p.fixture.name == name) return stageBox(p.rings, p.fixture.width, p.fixture.height, 60);
        return {0, 0, 1, 1};
    }

    const Options& o_;
    const std::vector<Prepared>& fixtures_;
    Engine engine_;
    std::map<std::pair<size_t, float>, DistanceField> fields_;
};

// ---------------------------------------------------------------------------
// Baseline of known faults: "style<TAB>fixture<TAB>check<TAB>value", with
// lines beginning with # ignored.

struct Key {
    // One known fault. The order by style, fixture and check is also the order of lines in the
    // baseline file.
    int style;
    std::string fixture, check;
    bool operator<(const Key& o) const {
        return std::tie(style, fixture, check) < std::tie(o.style, o.fixture, o.check);
    }
};

// A missing file gives an empty map, which makes every fault count as new. Lines with fewer than
// four columns are skipped, and of two lines with one key the later wins.
std::map<Key, double> readBaseline(const std::string& path) {
    std::map<Key, double> b;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        std::string style, fixture, check, value;
        if (!std::getline(l, style, '\t') || !std::getline(l, fixture, '\t') ||
            !std::getline(l, check, '\t') || !std::getline(l, value, '\t'))
            continue;
        b[{std::atoi(style.c_str()), fixture, check}] = std::atof(value.c_str());
    }
    return b;
}

// Worse than the baseline by more than the noise of a measure.
bool worseThan(const std::string& check, double value, double known) {
    // The margins follow each check's scale. Known thin 0.40 is worse below 0.30, known outside 10
    // px above 13 px.
    if (check == "thin") return value < known - 0.1;
    if (check == "small") return value < known - 20;
    if (check == "outside") return value > known + 3;
    // A known ratio of 4 is worse above 4 * 1.25 + 0.5 = 5.5. The fixed part keeps small values
    // from failing on a tiny shift.
    if (check == "seam") return value > known * 1.25 + 0.5;
    return value > known * 1.25 + 1.0; // percentages
}

void writeBaseline(const std::string& path, const std::vector<Row>& rows,
                   const std::set<std::pair<int, std::string>>& ran) {
    // The old list is read in full before the file is opened for writing below, which empties it.
    std::map<Key, double> b = readBaseline(path);
    // Lines of what ran are replaced; others stay (a fast run keeps the full sweep's lines).
    for (auto it = b.begin(); it != b.end();)
        it = ran.count({it->first.style, it->first.fixture}) ? b.erase(it) : std::next(it);
    std::set<Key> fresh;
    for (const Row& r : rows) {
        if (!r.fault) continue;
        const Key k{r.style, r.fixture, r.check};
        // Rows of one key from several runs (a fast run beside a full one): the worst stands.
        auto it = b.find(k);
        // The first row of a key sets the value whatever stood there; further rows of that key
        // count only when they are worse. `fresh` tells the two apart.
        if (fresh.insert(k).second || it == b.end() ||
            (higherIsWorse(r.check) ? r.value > it->second : r.value < it->second))
            b[k] = r.value;
    }
    std::ofstream out(path);
    out << "# Known faults of the stage sweep (tools/sweep): style, fixture, check, worst value measured.\n"
           "# A fault listed here fails the sweep only when it gets worse; regenerate with\n"
           "#   build/linux/tools/sweep/stage_sweep --write-baseline\n"
           "# The goal is an empty list.\n";
    // Written at the stream's default of six digits; the margins in worseThan() are far wider than
    // that rounding.
    for (const auto& [k, v] : b) out << k.style << '\t' << k.fixture << '\t' << k.check << '\t' << v << '\n';
    std::printf("baseline written: %s (%zu known faults)\n", path.c_str(), b.size());
}

// ---------------------------------------------------------------------------

// The command line, with CLI11 as the trellan tool reads its own; -1 when the
// sweep can run, else the exit status.
int parse(int argc, char** argv, Options& o) {
    CLI::App app("Renders every style over the fixture catalogue (and every screen of the host's files in\n"
                 "DIR, default ../shared/testdata/advanced-output beside the repository) and measures each\n"
                 "render.",
                 kTool);
    // Read as text so that readNumber() can check the range and whole number and word the error
    // itself.
    std::string jobs = "1";
    std::vector<std::string> styles;
    app.add_flag("--fast", o.fast, "the subset the test suite runs");
    app.add_option("--jobs", jobs, "processes, each with a GL context of its own, 1 to 64 (default 1)")
        ->type_name("N");
    app.add_option("--out", o.out, "where the table, rows, tiles and sheets go (default sweep-out)")
        ->type_name("DIR");
    app.add_option("--baseline", o.baseline, "the known faults (default tools/sweep/known-faults.txt)")
        ->type_name("FILE");
    app.add_flag("--write-baseline", o.writeBaseline,
                 "record the faults found as known instead of failing on them");
    // Each use of the option takes a single argument, split at commas, so it does not swallow the
    // words that follow.
    app.add_option("--styles", styles, "styles by number or name, comma-separated (default all)")
        ->type_name("0,5,12")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("--fixtures", o.fixtures, "fixtures by name, comma-separated (default all of the mode)")
        ->type_name("u,circle")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("--testdata", o.testdata, "the host's layout files")->type_name("DIR");
    app.add_flag(
        "--no-sheets", [&o](int64_t) { o.sheets = false; }, "write no contact sheets or tiles");
    app.add_flag("--from-rows", o.fromRows,
                 "render nothing: tabulate the rows an earlier (or interrupted) run left in DIR");
    app.footer("Writes DIR/table.txt, the rows DIR/rows-*.tsv and contact sheets DIR/sheets/*.png. Exits 1\n"
               "on a fault that the baseline does not list or that got worse than listed; --write-baseline\n"
               "records the faults found instead.");
    // 0 or more means the run ends here, after a help text or a usage error for instance.
    if (int rc = tool::parseCommandLine(app, argc, argv); rc >= 0) return rc;
    double n = 0.0;
    if (!tool::readNumber(jobs, 1.0, 64.0, true, "--jobs", kTool, n)) return 2;
    o.jobs = static_cast<int>(n);
    // Empty parts of a list ("1,,2", "u,") are skipped.
    o.fixtures.erase(std::remove(o.fixtures.begin(), o.fixtures.end(), std::string()), o.fixtures.end());
    // Names and numbers may be mixed. The first unknown one ends the run and prints the list of
    // styles.
    for (const std::string& s : styles) {
        if (s.empty()) continue;
        const int32_t style = tool::styleByNameOrNumber(s);
        if (style < 0 || style >= fx::kStyleCount) {
            std::fprintf(stderr, "%s: no style '%s'; the styles are:\n%s", kTool, s.c_str(),
                         tool::styleList().c_str());
            return 2;
        }
        o.styles.push_back(style);
    }
    return -1;
}

// Turns the chosen fixtures into layout files on disk and parsed geometry. It runs once, before
// any job starts, so the jobs do not write the layouts themselves. False, for a layout the reader
// refuses, ends the whole sweep.
bool prepare(const Options& o, std::vector<Prepared>& out) {
    std::vector<Fixture> all = catalogue();
    if (!o.fast)
        for (Fixture& f : hostFixtures(o.testdata)) all.push_back(std::move(f));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(o.out) / "layouts", ec);
    for (Fixture& f : all) {
        // Fixtures named on the command line override the fast filter. The host's files are not
        // loaded in a fast run, though, so naming one there selects nothing.
        if (!o.fixtures.empty()) {
            if (std::find(o.fixtures.begin(), o.fixtures.end(), f.name) == o.fixtures.end()) continue;
        } else if (o.fast && !(f.roles & kRoleFast)) {
            continue;
        }
        Prepared p;
        std::string text = f.xml;
        if (f.layoutPath.empty()) {
            // Absolute, because this path is handed to the plug-in as its preset file.
            p.layoutPath =
                std::filesystem::absolute(std::filesystem::path(o.out) / "layouts" / (f.name + ".xml"), ec)
                    .string();
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the slice source reads it.
            std::ofstream(p.layoutPath) << f.xml;
        } else {
            p.layoutPath = f.layoutPath;
            std::ifstream in(f.layoutPath, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
        }
        if (!parseSliceSet(text, p.set)) {
            std::fprintf(stderr, "%s: the reader refuses %s\n", kTool, p.layoutPath.c_str());
            return false;
        }
        SliceGeom g;
        g.buildOutlines(requestFor(f, 0.0f), &p.set);
        // Asked on the outlines without a corner radius; Runner::run() uses the answer for all
        // settings of the fixture.
        p.complex = g.mayBuildCellGrids();
        for (const Ring& r : collectOutlines(requestFor(f, 0.0f), &p.set)) {
            std::vector<float> flat;
            for (const Vec2& v : r) {
                flat.push_back(v.x);
                flat.push_back(v.y);
            }
            p.rings.push_back(std::move(flat));
        }
        // Moved only now: the requests above still read the fixture.
        p.fixture = std::move(f);
        out.push_back(std::move(p));
    }
    return true;
}

// The table: per style, per check, the worst value over the fixtures and where.
void printTable(std::FILE* to, const std::vector<Row>& rows, const std::vector<int>& styles) {
    const char* checks[] = {"outside", "seam", "change", "time", "same", "thin", "small", "error"};
    std::fprintf(to, "%-18s", "style");
    for (const char* c : checks) std::fprintf(to, " %12s", c);
    std::fprintf(to, "\n");
    for (int s : styles) {
        std::fprintf(to, "%2d %-15.15s", s, stylePresets[s].name);
        for (const char* c : checks) {
            const Row* w = nullptr;
            int faults = 0;
            for (const Row& r : rows)
                if (r.style == s && r.check == c) {
                    if (r.fault) ++faults;
                    // A strict comparison keeps the first of equal rows. The pointer refers into
                    // `rows`, which must not change while the table prints.
                    if (!w || (higherIsWorse(c) ? r.value > w->value : r.value < w->value)) w = &r;
                }
            if (!w)
                std::fprintf(to, " %12s", "-");
            else
                std::fprintf(to, " %9.1f%s%-2s", w->value, faults ? "!" : " ",
                             faults > 1 ? std::to_string(faults).c_str() : "");
        }
        std::fprintf(to, "\n");
    }
    std::fprintf(to,
                 "\n(worst value over the fixtures; ! a fault, with the number of fixtures at fault)\n\n");
    std::fprintf(to, "Faults, worst first within each style and check:\n");
    std::vector<const Row*> faults;
    for (const Row& r : rows)
        if (r.fault) faults.push_back(&r);
    // Faults of equal value keep the order in which they were measured.
    std::stable_sort(faults.begin(), faults.end(), [](const Row* a, const Row* b) {
        if (a->style != b->style) return a->style < b->style;
        if (a->check != b->check) return a->check < b->check;
        return higherIsWorse(a->check) ? a->value > b->value : a->value < b->value;
    });
    for (const Row* r : faults)
        std::fprintf(to, "  %2d %-15.15s %-7s %-44.44s %8.2f  %s\n", r->style, stylePresets[r->style].name,
                     r->check.c_str(), r->fixture.c_str(), r->value, r->where.c_str());
}

} // namespace

// Parses the options, prepares the fixtures, has the jobs measure, then gathers their rows and
// judges them against the baseline. Rows files are the only way results come back, even with a
// single job, which is why --from-rows can skip the measuring. Returns 0 when no fault is new or
// worse, 1 for such a fault or a failed run, and 2 for bad usage.
int runSweep(int argc, char** argv) {
    Options o;
    // Set before parsing, so that an option given on the command line replaces them.
    o.baseline = std::string(TRELLAN_SOURCE_DIR) + "/tools/sweep/known-faults.txt";
    o.testdata = std::string(TRELLAN_SOURCE_DIR) + "/../shared/testdata/advanced-output";
    if (int rc = parse(argc, argv, o); rc >= 0) return rc;
    if (o.styles.empty())
        for (int s = 0; s < kStyleCount; ++s) o.styles.push_back(s);

    std::vector<Prepared> fixtures;
    if (!prepare(o, fixtures)) return 1;
    if (fixtures.empty()) {
        std::fprintf(stderr, "%s: no fixture chosen\n", kTool);
        return 2;
    }
    if (!o.fast && !std::filesystem::is_directory(o.testdata))
        std::printf("host layout files not found (%s): the catalogue only\n", o.testdata.c_str());

    // Fixtures measured at their base render only come first, the settings
    // and time sweeps after: an interrupted sweep has seen every stage.
    std::vector<Item> items;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t f = 0; f < fixtures.size(); ++f) {
            const bool sweeps = (fixtures[f].fixture.roles & (kRoleSettings | kRoleTimes)) != 0;
            if (sweeps == (pass == 1))
                for (int s : o.styles) items.push_back({s, f});
        }
    std::printf("%s: %zu styles x %zu fixtures (%s), %d job%s\n", kTool, o.styles.size(), fixtures.size(),
                o.fast ? "fast subset" : "full sweep", o.jobs, o.jobs > 1 ? "s" : "");
    // Flushed before the fork, so no child starts with a copy of unprinted text.
    std::fflush(stdout);

    const double start = now();
    // Each job runs every jobs-th item in a process of its own (a GL context
    // and slice source each) and leaves its rows in a file.
    std::vector<pid_t> children;
    // With --from-rows the loop does not run at all and the rows on disk are used as they are.
    for (int j = 0; j < (o.fromRows ? 0 : o.jobs); ++j) {
        // With one job nothing is forked: pid 0 sends this process down the child's path, and it
        // goes on to the tabulation afterwards.
        const pid_t pid = o.jobs > 1 ? fork() : 0;
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid > 0) {
            children.push_back(pid);
            continue;
        }
        // Created after the fork, so each process opens its own GL context and plug-in and shares
        // none with its siblings.
        Runner runner(o, fixtures);
        const std::string path =
            (std::filesystem::path(o.out) / ("rows-" + std::to_string(j) + ".tsv")).string();
        std::ofstream rowsOut(path);
        bool ok = runner.open();
        int64_t renders = 0;
        // With three jobs, job 1 takes items 1, 4, 7 and so on. Neighbouring items are the same
        // fixture in different styles, so each job gets a mix of all stages.
        for (size_t i = static_cast<size_t>(j); ok && i < items.size(); i += static_cast<size_t>(o.jobs)) {
            const double t0 = now();
            ItemResult r;
            if (!runner.run(items[i], r)) {
                // A case that cannot be rendered is a fault of its own; the sweep goes on.
                r.rows.push_back({items[i].style, fixtures[items[i].fixture].fixture.name, "error",
                                  "rendering failed", 1.0, true});
            }
            renders += r.renders;
            for (const Row& row : r.rows) rowsOut << serialise(row) << '\n';
            // Flushed after each item, so an interrupted sweep keeps the rows of everything it
            // finished.
            rowsOut.flush();
            std::fprintf(stderr, "[%zu/%zu] %2d %-15s %-40s %3lld renders %6.1f s\n", i + 1, items.size(),
                         items[i].style, stylePresets[items[i].style].name,
                         fixtures[items[i].fixture].fixture.name.c_str(), static_cast<long long>(r.renders),
                         now() - t0);
        }
        rowsOut << "#renders\t" << renders << '\t' << runner.frames() << '\n';
        if (o.jobs > 1) std::_Exit(ok ? 0 : 1);
        if (!ok) return 1;
    }
    bool childrenOk = true;
    for (pid_t pid : children) {
        int status = 0;
        // Every child is waited for, even after one has failed, so none is still writing when this
        // returns.
        waitpid(pid, &status, 0);
        childrenOk = childrenOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (!childrenOk) {
        std::fprintf(stderr, "%s: a job failed\n", kTool);
        return 1;
    }

    std::vector<Row> rows;
    int64_t renders = 0, frames = 0;
    // Read in job order until a number is missing; 64 is also the upper limit of --jobs.
    for (int j = 0; j < 64; ++j) {
        std::ifstream in(std::filesystem::path(o.out) / ("rows-" + std::to_string(j) + ".tsv"));
        if (!in) break;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#renders\t", 0) == 0) {
                long long r = 0, f = 0;
                // 9 is the length of "#renders" and its tab.
                std::sscanf(line.c_str() + 9, "%lld\t%lld", &r, &f);
                renders += r;
                frames += f;
                continue;
            }
            Row r{};
            if (deserialise(line, r)) rows.push_back(r);
        }
    }
    const double seconds = now() - start;

    // Thin strips against the 30 px one of the same style.
    std::map<int, double> peak30;
    for (const Row& r : rows)
        if (r.check == "peak" && r.fixture == "strip30") peak30[r.style] = r.value;
    // The rows to judge. Raw "peak" rows do not get in: they either become "thin" rows or are
    // dropped.
    std::vector<Row> measured;
    for (const Row& r : rows) {
        if (r.check != "peak") {
            measured.push_back(r);
            continue;
        }
        // The 30 px strip is the yardstick and is not judged itself. A style whose 30 px strip was
        // not measured, as when --fixtures leaves it out, gets no thin check.
        if (r.fixture == "strip30" || !peak30.count(r.style)) continue;
        // The floor of 1 avoids dividing by zero when the 30 px strip stayed dark. A strip peaking
        // at 90 against 200 scores 0.45, below the 0.5 limit.
        const double ref = std::max(peak30[r.style], 1.0);
        Row t = r;
        t.check = "thin";
        t.value = r.value / ref;
        t.fault = t.value < kThinMin;
        t.where = r.where + fmt(" against %.0f on the 30 px strip", ref);
        measured.push_back(t);
    }

    const std::map<Key, double> known = readBaseline(o.baseline);
    // These hold pointers into `measured`, so nothing may be added to it from here on.
    std::vector<const Row*> fresh, worse, remaining;
    std::set<Key> seen;
    for (const Row& r : measured) {
        if (!r.fault) continue;
        const Key k{r.style, r.fixture, r.check};
        // Every fault goes in, known or not; a baseline key missing from this set is no longer
        // found.
        seen.insert(k);
        auto it = known.find(k);
        if (it == known.end())
            fresh.push_back(&r);
        else if (worseThan(r.check, r.value, it->second))
            worse.push_back(&r);
        else
            remaining.push_back(&r);
    }
    // What ran: every finished item leaves rows (an interrupted run leaves some items without).
    std::set<std::pair<int, std::string>> ran;
    // Taken from `rows` and not from `measured`, so that a strip whose only row was a raw peak
    // still counts as having run.
    for (const Row& r : rows) ran.insert({r.style, r.fixture});
    std::vector<std::string> fixed;
    // Only pairs that ran can lose a fault: after a partial run the other lines of the baseline
    // say nothing either way.
    for (const auto& [k, v] : known)
        if (ran.count({k.style, k.fixture}) && !seen.count(k))
            fixed.push_back(std::to_string(k.style) + " " + stylePresets[k.style].name + " / " + k.fixture +
                            " / " + k.check);

    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    const std::string tablePath = (std::filesystem::path(o.out) / "table.txt").string();
    // If the file cannot be opened, the table still goes to the terminal below.
    if (std::FILE* t = std::fopen(tablePath.c_str(), "w")) {
        std::fprintf(t,
                     "stage sweep (%s): thresholds: outside > %.0f px: none brighter than half scale; seam "
                     "ratio <= %.0f;\n"
                     "change and time <= %.0f %% of lit pixels per step; equal slices <= %.0f %% differing "
                     "(position-seeded\n"
                     "styles: lit area within %.0f %%); thin strips' peak >= %.1f of the 30 px strip's; 24 "
                     "px slice: a pixel >= %d\n\n",
                     o.fast ? "fast subset" : "full sweep", kOutsideLimitPx, kSeamMax, kChangeMaxPct,
                     kSameExactMaxPct, kSameCoverMaxPct, kThinMin, kSmallMin);
        printTable(t, measured, o.styles);
        std::fclose(t);
    }
    printTable(stdout, measured, o.styles);
    // Done after the thin check, since the sheets show the judged rows.
    if (o.sheets) writeSheets(o.out, measured);

    std::printf("\n%lld renders, %lld frames in %.0f s (%.0f ms per render, %d job%s)\n",
                static_cast<long long>(renders), static_cast<long long>(frames), seconds,
                renders > 0 ? 1000.0 * seconds * o.jobs / static_cast<double>(renders) : 0.0, o.jobs,
                o.jobs > 1 ? "s" : "");
    std::printf("table: %s\n", tablePath.c_str());
    // Recording the faults counts as success, however many there are.
    if (o.writeBaseline) {
        writeBaseline(o.baseline, measured, ran);
        return 0;
    }
    std::printf("known faults remaining: %zu (baseline %s)\n", remaining.size(), o.baseline.c_str());
    if (!fixed.empty()) {
        std::printf("known faults no longer found (%zu): remove them with --write-baseline\n", fixed.size());
        for (const std::string& s : fixed) std::printf("  fixed: %s\n", s.c_str());
    }
    for (const Row* r : fresh)
        std::printf("NEW FAULT: %d %s / %s / %s = %.2f  %s\n", r->style, stylePresets[r->style].name,
                    r->fixture.c_str(), r->check.c_str(), r->value, r->where.c_str());
    for (const Row* r : worse)
        std::printf("WORSE: %d %s / %s / %s = %.2f (known %.2f)  %s\n", r->style, stylePresets[r->style].name,
                    r->fixture.c_str(), r->check.c_str(), r->value,
                    known.at({r->style, r->fixture, r->check}), r->where.c_str());
    // Known faults that stayed within the margins of worseThan() do not fail the run.
    return fresh.empty() && worse.empty() ? 0 : 1;
}

} // namespace fx::sweep

int main(int argc, char** argv) {
    return fx::sweep::runSweep(argc, argv);
}

// Throughput of the Advanced Output reader on a large generated preset, beside
// a general XML parser building its document tree from the same bytes.
// Prints MB/s for both and their ratio; it asserts no speed.
#include "slices/preset_reader.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kScreens = 8;
constexpr int kSlicesPerScreen = 500;
constexpr int kContourPoints = 66;

// Puts n points on an ellipse whose height is 0.7 of its width. With n = 4 and a phase near 45
// degrees they are the corners of an upright rectangle: r = 20 gives about 14.1 to each side and
// 9.9 up and down.
void appendPoints(std::string& s, const char* indent, int n, float cx, float cy, float r, float phase) {
    // The longest line has nine tabs and two numbers of at most 24 characters, about 72 in all, so
    // nothing is cut off.
    char line[160];
    for (int i = 0; i < n; ++i) {
        const float a = phase + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        // Floats widened to double and printed with 17 significant digits give long fractions, so
        // both parsers face lengthy number text.
        std::snprintf(line, sizeof line, "%s<v x=\"%.17g\" y=\"%.17g\"/>\n", indent,
                      static_cast<double>(cx + r * std::cos(a)),
                      static_cast<double>(cy + r * 0.7f * std::sin(a)));
        s += line;
    }
}

// The name and value go in unescaped, so callers must pass text that is legal inside an attribute.
void appendRange(std::string& s, const char* name, const char* value) {
    s += "\t\t\t\t\t\t\t<ParamRange name=\"";
    s += name;
    s += "\" T=\"DOUBLE\" default=\"0\" value=\"";
    s += value;
    s += "\">\n\t\t\t\t\t\t\t\t<PhaseSourceStatic name=\"PhaseSourceStatic\" phase=\"0.5\"/>\n"
         "\t\t\t\t\t\t\t\t<BehaviourDouble name=\"BehaviourDouble\"/>\n"
         "\t\t\t\t\t\t\t\t<ValueRange name=\"defaultRange\" min=\"-1\" max=\"1\"/>\n"
         "\t\t\t\t\t\t\t\t<ValueRange name=\"minMax\" min=\"-1\" max=\"1\"/>\n"
         "\t\t\t\t\t\t\t</ParamRange>\n";
}

// About 40 MiB shaped like the host's presets: per slice, parameters, input
// rectangle and contour, and the output-side rectangle, contour and warpers
// whose points the reader must pass over.
std::string makeLargePreset() {
    std::string s;
    // 48 MiB is above the expected size, so the appends do not keep copying a growing string.
    s.reserve(48u << 20);
    s += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"Bench &amp; Co\">\n"
         "\t<versionInfo name=\"Host\" majorVersion=\"7\" minorVersion=\"22\" microVersion=\"9\" "
         "revision=\"47596\"/>\n"
         "\t<ScreenSetup name=\"ScreenSetup\">\n\t\t<Params name=\"ScreenSetupParams\"/>\n"
         "\t\t<CurrentCompositionTextureSize width=\"3840\" height=\"2160\"/>\n\t\t<screens>\n";
    int n = 0;
    for (int sc = 0; sc < kScreens; ++sc) {
        s +=
            "\t\t\t<Screen name=\"Screen\" uniqueId=\"1666869860661\">\n\t\t\t\t<Params name=\"Params\">\n"
            "\t\t\t\t\t<Param name=\"Name\" T=\"STRING\" default=\"\" value=\"Screen\"/>\n\t\t\t\t</Params>\n"
            "\t\t\t\t<layers>\n";
        // n runs on across screens while i restarts, so names, positions and sizes keep varying
        // over all 8 * 500 = 4000 slices.
        for (int i = 0; i < kSlicesPerScreen; ++i, ++n) {
            // The centre stays within 100 to 3699 by 100 to 1999 and r within 20 to 79, so each
            // shape lies inside the 3840 by 2160 composition. For n = 100 the centre is (200,
            // 1600) and r is 60.
            const float cx = static_cast<float>(100 + (n * 37) % 3600);
            const float cy = static_cast<float>(100 + (n * 53) % 1900);
            const float r = 20.0f + static_cast<float>(n % 60);
            // Every third element is a Polygon. The same tag closes the element at the end of the
            // loop body, so the two must stay in step.
            const char* tag = n % 3 == 0 ? "Polygon" : "Slice";
            s += "\t\t\t\t\t<";
            s += tag;
            s += " uniqueId=\"16705371192";
            s += std::to_string(n);
            s += "\" IsVirgin=\"0\">\n\t\t\t\t\t\t<Params name=\"Common\">\n"
                 "\t\t\t\t\t\t\t<Param name=\"Name\" T=\"STRING\" default=\"Layer\" value=\"Slice &#x263A; ";
            s += std::to_string(n);
            s += "\"/>\n\t\t\t\t\t\t\t<Param name=\"Enabled\" T=\"BOOL\" default=\"1\" value=\"1\"/>\n"
                 "\t\t\t\t\t\t</Params>\n\t\t\t\t\t\t<Params name=\"Output\">\n"
                 "\t\t\t\t\t\t\t<Param name=\"Flip\" T=\"UINT8\" default=\"0\" value=\"0\"/>\n";
            appendRange(s, "Brightness", "0");
            // This value has more digits than the 17 a double needs, an over-long literal for any
            // parser that converts it.
            appendRange(s, "Contrast", "0.25000000000000011102");
            s += "\t\t\t\t\t\t</Params>\n\t\t\t\t\t\t<InputRect orientation=\"0\">\n";
            // Of the 164 points written per slice, only these 4 and the 66 of the input contour
            // belong to the input side.
            appendPoints(s, "\t\t\t\t\t\t\t", 4, cx, cy, r, 0.785f);
            s += "\t\t\t\t\t\t</InputRect>\n\t\t\t\t\t\t<OutputRect orientation=\"0\">\n";
            appendPoints(s, "\t\t\t\t\t\t\t", 4, cx, cy, r, 0.785f);
            s += "\t\t\t\t\t\t</OutputRect>\n\t\t\t\t\t\t<InputContour "
                 "closed=\"1\">\n\t\t\t\t\t\t\t<points>\n";
            appendPoints(s, "\t\t\t\t\t\t\t\t", kContourPoints, cx, cy, r, 0.0f);
            // One letter per contour point, so the segment text follows kContourPoints.
            s += "\t\t\t\t\t\t\t</points>\n\t\t\t\t\t\t\t<segments>" + std::string(kContourPoints, 'L') +
                 "</segments>\n\t\t\t\t\t\t</InputContour>\n"
                 "\t\t\t\t\t\t<OutputContour closed=\"1\">\n\t\t\t\t\t\t\t<points>\n";
            appendPoints(s, "\t\t\t\t\t\t\t\t", kContourPoints, cx, cy, r, 0.0f);
            s += "\t\t\t\t\t\t\t</points>\n\t\t\t\t\t\t</OutputContour>\n"
                 "\t\t\t\t\t\t<Warper>\n\t\t\t\t\t\t\t<Homography>\n\t\t\t\t\t\t\t\t<src>\n";
            appendPoints(s, "\t\t\t\t\t\t\t\t\t", 4, cx, cy, r, 0.785f);
            s += "\t\t\t\t\t\t\t\t</src>\n\t\t\t\t\t\t\t\t<dst>\n";
            // The slightly different phase keeps the destination corners from being a copy of the
            // source corners.
            appendPoints(s, "\t\t\t\t\t\t\t\t\t", 4, cx, cy, r, 0.8f);
            s += "\t\t\t\t\t\t\t\t</dst>\n\t\t\t\t\t\t\t</Homography>\n"
                 "\t\t\t\t\t\t\t<BezierWarper controlWidth=\"4\" "
                 "controlHeight=\"4\">\n\t\t\t\t\t\t\t\t<vertices>\n";
            // Sixteen points match the 4 by 4 control grid declared just above.
            appendPoints(s, "\t\t\t\t\t\t\t\t\t", 16, cx, cy, r, 0.1f);
            s += "\t\t\t\t\t\t\t\t</vertices>\n\t\t\t\t\t\t\t</BezierWarper>\n\t\t\t\t\t\t</"
                 "Warper>\n\t\t\t\t\t</";
            s += tag;
            s += ">\n";
        }
        s += "\t\t\t\t</layers>\n\t\t\t</Screen>\n";
    }
    s += "\t\t</screens>\n\t</ScreenSetup>\n</XmlState>\n";
    return s;
}

// Built on the first call and kept, so both benchmarks and the final report use the same bytes.
// Each benchmark calls it before its timed loop, which keeps the generation out of the
// measurement.
const std::string& preset() {
    static const std::string text = makeLargePreset();
    return text;
}

void BM_Reader(benchmark::State& state) {
    const std::string& text = preset();
    // The same set receives each parse, so the count check in the loop would also catch a parse
    // that added to the old slices instead of replacing them.
    fx::SliceSet set;
    for (auto _ : state) {
        const bool ok = fx::parseSliceSet(text, set);
        benchmark::DoNotOptimize(ok);
        // Leaving the loop by return is needed after SkipWithError, which only marks the run as
        // failed.
        if (!ok || set.slices.size() != size_t(kScreens * kSlicesPerScreen)) {
            state.SkipWithError("the generated preset did not read back");
            return;
        }
    }
    // This call produces the bytes_per_second counter that RatioReporter looks up; without it
    // there is no ratio.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.counters["slices"] = static_cast<double>(set.slices.size());
}
BENCHMARK(BM_Reader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PugixmlTree(benchmark::State& state) {
    const std::string& text = preset();
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so the time includes allocating and freeing
        // the tree. load_buffer works on a copy, which leaves the shared text unchanged for the
        // next pass.
        pugi::xml_document doc;
        const pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(doc.first_child());
        if (!r) {
            state.SkipWithError("pugixml refused the generated preset");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PugixmlTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints as usual, then the reader's speed as a multiple of the tree parser's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    // Collects the speeds as results arrive and leaves the printing to the base class; the ratio
    // has to wait for Finalize, when both are known.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Failed runs have no useful speed, and aggregates such as mean or median would
            // overwrite the plain result under the same key.
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const auto it = r.counters.find("bytes_per_second");
            // The key is the name up to the first slash, because MinTime appends a suffix:
            // BM_Reader/min_time:2.000 is stored as BM_Reader, the name Finalize searches for.
            // With repetitions the last run wins.
            if (it != r.counters.end())
                bytesPerSecond_[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
                    it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto a = bytesPerSecond_.find("BM_Reader");
        const auto b = bytesPerSecond_.find("BM_PugixmlTree");
        // A filter on the command line or a failed run can leave one side out; then no ratio is
        // printed, and a zero speed is never divided by.
        if (a == bytesPerSecond_.end() || b == bytesPerSecond_.end() || b->second <= 0) return;
        std::printf("\ninput: %.1f MiB generated preset\n",
                    static_cast<double>(preset().size()) / (1024.0 * 1024.0));
        // Speeds are in units of 1,000,000 bytes, while the input size above is in MiB.
        std::printf("reader:          %8.1f MB/s\n", a->second / 1e6);
        std::printf("pugixml (tree):  %8.1f MB/s\n", b->second / 1e6);
        std::printf("ratio reader/pugixml: %.2f\n", a->second / b->second);
    }

private:
    std::map<std::string, double> bytesPerSecond_;
};

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the flags it knows from argv, so it must run before the check for
    // leftovers.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

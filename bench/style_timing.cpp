// Per-style frame cost on the software renderer: warm frames of every style at
// 1920 x 1080 over samples/stage.xml, timed to glFinish, less the floor of a
// frame without band pass, printed next to the preset's cost weight, both
// normalised, flagged where they disagree by more than a factor of 1.5. Each
// style runs its own band program (edge field and its body): none pays for the others.
// Prints figures only and asserts nothing; its absolute times say nothing
// about a real GPU, only the ratios between styles do.
#include "plugin/trellan.h"
#include "render/gl.h"
#include "shaders/style_table.h"
#include "tools/trellan/param_values.h"
#include "tools/trellan/render_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A weight is worth a look when the measured cost differs from it by more than this, either way.
constexpr double kFlagRatio = 1.5;

struct Row {
    double ms = 0.0;
    float scale = 1.0f;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

} // namespace

int main(int argc, char** argv) {
    std::string layout = TRELLAN_STAGE_XML;
    int warm = 2, measured = 3, rounds = 2, width = 1920, height = 1080;
    if (argc % 2 == 0) {
        std::fprintf(stderr, "style_timing: %s needs a value\n", argv[argc - 1]);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--layout"))
            layout = argv[i + 1];
        else if (!std::strcmp(argv[i], "--warm"))
            warm = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--frames"))
            measured = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--size") || std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "usage: style_timing [--layout FILE.xml] [--warm N] [--frames N] [--rounds "
                                 "N] [--size WxH]\n");
            return 2;
        }
    }

    fx::tool::RenderSetup setup;
    setup.layout = layout;
    setup.width = width;
    setup.height = height;
    const double fps = 60.0;
    // Slot kStyleCount is the floor: "Reveal" 0, so the frame pays for the
    // base layer and the frame driver but draws no band pass.
    std::vector<Row> rows(fx::kStyleCount + 1);
    std::vector<std::vector<double>> times(fx::kStyleCount + 1);
    // Rounds run the styles forwards, then backwards: on a shared machine the
    // load drifts, and alternating the order spreads the drift over all styles.
    for (int round = 0; round < rounds; ++round)
        for (int32_t n = 0; n <= fx::kStyleCount; ++n) {
            const int32_t style = round % 2 ? fx::kStyleCount - n : n;
            const bool floor = style == fx::kStyleCount;
            // A fresh session per style and round: its program is compiled outside the timing.
            auto session = fx::tool::RenderSession::open(setup, "style_timing");
            if (!session) return 1;
            fx::tool::ParamValues v = fx::tool::defaultParamValues();
            v.numbers[fx::kStyle] = floor ? 0.0f : static_cast<float>(style);
            v.given[fx::kStyle] = true;
            if (floor) {
                v.numbers[fx::kReveal] = 0.0f;
                v.given[fx::kReveal] = true;
            }
            if (!session->apply(v)) return 1;
            for (int k = 0; k < warm + measured; ++k) {
                const auto t0 = std::chrono::steady_clock::now();
                if (!session->runTo(k / fps, fps)) return 1;
                fx::gl.finish();
                const auto t1 = std::chrono::steady_clock::now();
                if (k >= warm)
                    times[static_cast<size_t>(style)].push_back(
                        std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
            const auto& effect =
                *static_cast<const fx::Trellan*>(static_cast<ffgl::Instance*>(session->instance().handle()));
            rows[static_cast<size_t>(style)].ms = median(times[static_cast<size_t>(style)]);
            if (!floor)
                rows[static_cast<size_t>(style)].scale =
                    fx::layerScale(fx::stylePresets[style].cost, effect.geometryGpu().geometry().bandArea());
            std::fprintf(stderr, "\rstyle_timing: round %d, %d/%d", round + 1, n + 1, fx::kStyleCount + 1);
        }
    std::fprintf(stderr, "\n");

    // The styles differ only in the band pass: their weights are compared with
    // the time above the floor.
    const double floorMs = rows[fx::kStyleCount].ms;
    auto net = [&](int32_t s) { return std::max(rows[static_cast<size_t>(s)].ms - floorMs, 0.0); };
    double netMean = 0.0, costMean = 0.0;
    for (int32_t s = 0; s < fx::kStyleCount; ++s) {
        netMean += net(s);
        costMean += fx::stylePresets[s].cost;
    }
    netMean /= fx::kStyleCount;
    costMean /= fx::kStyleCount;

    std::printf("Layout %s at %dx%d; per style %d round(s) of %d warm-up + %d measured frames\n"
                "(rounds alternate the style order), median ms per frame to glFinish.\n"
                "floor: a frame with \"Reveal\" 0 (base layer and frame driver, no band pass): %.1f ms.\n"
                "band ms = ms/frame - floor; band/mean and cost/mean divide by the mean over all styles;\n"
                "ratio = (band/mean) / (cost/mean), flagged beyond a factor of 1.5 either way.\n"
                "layer: the resolution scale the cost rule chose (below 1: drawn reduced and scaled up).\n\n",
                layout.c_str(), width, height, rounds, warm, measured, floorMs);
    std::printf(
        "| style | name | ms/frame | band ms | layer | cost | band/mean | cost/mean | ratio | flag |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (int32_t s = 0; s < fx::kStyleCount; ++s) {
        const Row& r = rows[static_cast<size_t>(s)];
        const double netN = netMean > 0.0 ? net(s) / netMean : 0.0;
        const double costN = fx::stylePresets[s].cost / costMean, ratio = netN / costN;
        const char* flag = ratio > kFlagRatio ? "heavier than its weight"
                                              : (ratio < 1.0 / kFlagRatio ? "lighter than its weight" : "");
        std::printf("| %d | %s | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %s |\n", s,
                    fx::stylePresets[s].name, r.ms, net(s), static_cast<double>(r.scale),
                    static_cast<double>(fx::stylePresets[s].cost), netN, costN, ratio, flag);
    }
    return 0;
}

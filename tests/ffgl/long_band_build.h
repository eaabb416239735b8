// A layout and settings whose band stage runs long on the band worker: a
// grid of slices of 256 short wiggles each (the most a slice keeps), every
// one a unit crowded enough for a cell grid of its own, under the widest
// band, in a view of kLongBuildWidth x kLongBuildHeight. The unload child
// unloads the module while such a build runs; a pipeline test checks that the
// same steps do leave one running. Steps: set the layout, one frame (it
// starts the slice source), wait for the set, one frame (outlines in the
// frame, bands on the worker).
#pragma once

#include <cmath>
#include <sstream>
#include <string>

namespace fx::test {

// Real units, as the headless host sends them.
struct LongBuildSetting {
    const char* name;
    float value;
};
inline constexpr LongBuildSetting kLongBuildSettings[] = {{"Size", 200.0f}, {"Effect Height", 1500.0f}};
// The view the build is for: the composition (1920 x 1080) at half size.
inline constexpr int kLongBuildWidth = 960;
inline constexpr int kLongBuildHeight = 540;

// The layout file's text: 4 x 4 wiggly rings on a 1920 x 1080 composition.
inline std::string longBandBuildLayout() {
    constexpr int kColumns = 4, kRows = 4, kPoints = 256;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"long build\">\n<ScreenSetup "
         "name=\"ScreenSetup\">\n<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/>\n<screens>\n"
         "<Screen name=\"Screen 1\"><layers>\n";
    for (int k = 0; k < kColumns * kRows; ++k) {
        const double cx = 1920.0 * (k % kColumns + 0.5) / kColumns,
                     cy = 1080.0 * (k / kColumns + 0.5) / kRows;
        const double radius = 0.4 * 1080.0 / kRows;
        x << "<Polygon uniqueId=\"" << k + 1
          << "\"><Params name=\"Common\"><Param name=\"Name\" T=\"STRING\" value=\"W" << k + 1
          << "\"/></Params>\n<InputContour closed=\"1\"><points>\n";
        for (int i = 0; i < kPoints; ++i) {
            const double t = 6.283185307179586 * i / kPoints;
            const double r = radius * (1.0 + 0.08 * std::sin(32.0 * t));
            x << "<v x=\"" << cx + r * std::cos(t) << "\" y=\"" << cy + r * std::sin(t) << "\"/>\n";
        }
        x << "</points></InputContour></Polygon>\n";
    }
    x << "</layers></Screen>\n</screens>\n</ScreenSetup>\n</XmlState>\n";
    return x.str();
}

} // namespace fx::test

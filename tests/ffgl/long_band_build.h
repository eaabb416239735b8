// A layout and settings whose band stage runs long on the band worker: one
// contour of thousands of short wiggles (a unit crowded enough for cell
// grids) under the widest band. The unload child unloads the module while
// such a build runs; a pipeline test checks that the same steps do leave one
// running. Steps: set the layout, one frame (it starts the slice source),
// wait for the set, one frame (outlines in the frame, bands on the worker).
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

// The layout file's text: composition 1920 x 1080.
inline std::string longBandBuildLayout(int points = 8000) {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XmlState name=\"long build\">\n<ScreenSetup "
         "name=\"ScreenSetup\">\n<CurrentCompositionTextureSize width=\"1920\" height=\"1080\"/>\n<screens>\n"
         "<Screen name=\"Screen 1\"><layers>\n<Polygon uniqueId=\"1\"><Params name=\"Common\"><Param "
         "name=\"Name\" T=\"STRING\" value=\"Wiggle\"/></Params>\n<InputContour closed=\"1\"><points>\n";
    for (int i = 0; i < points; ++i) {
        const double t = 6.283185307179586 * i / points;
        const double r = 480.0 + 6.0 * std::sin(400.0 * t);
        x << "<v x=\"" << 960.0 + r * std::cos(t) << "\" y=\"" << 540.0 + r * std::sin(t) << "\"/>\n";
    }
    x << "</points></InputContour></Polygon>\n</layers></Screen>\n</screens>\n</ScreenSetup>\n</XmlState>\n";
    return x.str();
}

} // namespace fx::test

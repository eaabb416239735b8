// The stage sweep's fixtures: ordinary stages written by the project itself in
// the host's layout format (shapes VJs map: U, L and T shapes, circles, LED
// strips, small panels, rotated screens, crowds), plus every screen of the
// host's own files when the folder of them is present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fx::sweep {

using Polygon = std::vector<float>; // x0, y0, x1, y1, ... composition px, y down

// What a fixture asks of the sweep's checks beyond the ones every fixture gets.
enum FixtureRole : uint32_t {
    kRoleSettings = 1u << 0, // the settings sweeps run on it
    kRoleTimes = 1u << 1,    // the nearby-time and periodic-event series run on it
    kRoleEqual = 1u << 2,    // its slices are equal: their crops are compared
    kRoleStrip12 = 1u << 3,  // thin strips, compared with the 30 px one
    kRoleStrip20 = 1u << 4,
    kRoleStrip30 = 1u << 5,
    kRoleSmall = 1u << 6, // a slice too small for most features: must still light up
    kRoleFast = 1u << 7,  // part of the fast subset
};

struct Fixture {
    std::string name;                   // short, unique, used in the table and the baseline
    std::string layoutPath;             // a host file to read; empty: `xml` is written out
    std::string xml;                    // the layout text for generated fixtures
    int32_t width = 1280, height = 720; // render size
    int32_t screen = 0;                 // "Screen" option index: 0 all, N the N-th screen
    bool join = false;                  // "Join Borders"
    uint32_t roles = 0;
};

// The generated catalogue.
std::vector<Fixture> catalogue();

// Every screen with slices of every host layout file in `folder` (missing or
// empty folder: none). Files the reader refuses are skipped with a note on stderr.
std::vector<Fixture> hostFixtures(const std::string& folder);

// The layout text of a set of slices on one screen.
std::string layoutXml(const std::vector<Polygon>& slices, float compWidth, float compHeight);

} // namespace fx::sweep

// Hand-built lookup tables and band instances for one polygon unit with straight sides and sharp
// corners, laid out as the edge field reads them, plus CPU reference distances for checking pictures.
// Deliberately independent of the geometry library, so shader faults and table faults stay apart.
#pragma once

#include <array>
#include <vector>

namespace fx::test {

using Point = std::array<float, 2>;

// A band instance: ends, indices, reaches, end edges.
constexpr int kInstanceFloats = 16;
// Vertices of one band quad's strip.
constexpr int kStripVertices = 6;

struct BandTables {
    std::vector<float> edge;  // 256 x 512 RGBA
    std::vector<float> unit;  // 256 x 4 RGBA
    std::vector<float> grid;  // 256 x 8 RGBA
    std::vector<float> cells; // 2048 x cellRows RG
    std::vector<float> list;  // 2048 x listRows R
    int cellRows = 1;
    int listRows = 1;
    std::vector<float> instances; // kInstanceFloats per primitive
    int primitives = 0;
    float ringLength = 0.0f;
    float periods = 0.0f;
    float innerDepth = 0.0f; // how deep inside the quads reach at least
};

// `ring` runs counter-clockwise (solid side on the left), one primitive per side;
// both reaches are `reach` px.
BandTables polygonTables(const std::vector<Point>& ring, float period, float reach);

// Makes the unit complex: an nx x ny grid over [0, w] x [0, h] whose every cell
// lists every primitive, and empty neighbour lists.
void useGrid(BandTables& tables, float w, float h, int nx, int ny);

// Distance from q to the ring's outline, and whether q lies inside.
float outlineDistance(const std::vector<Point>& ring, Point q);
bool insideRing(const std::vector<Point>& ring, Point q);

} // namespace fx::test

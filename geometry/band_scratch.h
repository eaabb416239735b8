// Working buffers of the band stage, kept by fx::SliceGeom between rebuilds
// so that a rebuild allocates nothing once the buffers have grown: the chord
// index and candidates of the neighbour search, and the records, tree and
// per-worker outputs of the cell grids. No state survives a stage beyond
// capacity; nothing outside bands.cpp and cell_grid.cpp reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace fx::detail {

// Neighbour search: one unit's chord boxes, sorted by their left edge.
struct ChordBox {
    double minX, minY, maxX, maxY;
};

// Sorts by distance, then by the lower index.
struct Candidate {
    float s; // distance between the two primitives, bulges taken off
    int32_t k;
    bool operator<(const Candidate& o) const { return s < o.s || (s == o.s && k < o.k); }
};

// Per primitive: how far its neighbour search reaches.
struct SearchReach {
    float radius = 0.0f; // search radius f
    float margin = 0.0f; // chord box growth g
};

// Grid of one unit: a primitive as the tree walk and the distance need it,
// in the order of the tree's leaves. Coordinates stay floats (the distance
// widens them to double exactly as before).
struct GridPrim {
    float ax, ay, bx, by;
    float cx, cy, radius, turn;
    // Straight pieces: b - a and its squared length (at least 1e-8), in
    // double as the distance uses them, worked out once per build.
    double abx, aby, den;
    int32_t local; // index within the unit
    int32_t isArc;
};
static_assert(sizeof(GridPrim) == 64, "one cache line per primitive");

// Chord direction and start of a primitive, in double: what the quad extents
// are measured against.
struct GridAxis {
    double ax, ay, dx, dy;
};

struct GridExtents {
    double minAlong, maxAlong, minAcross, maxAcross;
};

// A tree node: box, children (-1 in a leaf), and in a leaf its range of the
// unit's index list (count 0 in an inner node).
struct BvhNode {
    float minX, minY, maxX, maxY;
    int32_t left, right;
    int32_t first, count;
};
static_assert(sizeof(BvhNode) == 32, "tree nodes are 32 bytes");

// What one grid worker writes besides its cells: its list, the extents it
// saw, its candidates of the cell in hand (leaf position and measure, in walk
// order) and the entries they give, and per primitive the first and last
// column it was listed in on the row in hand.
struct GridWorkerOut {
    std::vector<float> list;
    std::vector<GridExtents> extents;
    std::vector<int32_t> foundAt;
    std::vector<double> foundVal;
    std::vector<float> entries;
    std::vector<int64_t> rowSeen;
    std::vector<int32_t> rowFirst;
    std::vector<int32_t> rowLast;
    std::vector<int32_t> rowTouched;
    bool failed = false;
};

struct BandScratch {
    // Neighbour search.
    std::vector<ChordBox> chordBoxes;
    std::vector<int32_t> chordOrder;
    std::vector<double> chordKeys;
    std::vector<SearchReach> reaches;
    std::vector<Candidate> found;

    // Cell grid of the unit in hand.
    std::vector<GridPrim> leaves;   // leaf order
    std::vector<GridAxis> axes;     // unit order
    std::vector<double> boxes;      // unit order: exact grown chord boxes, 4 per primitive
    std::vector<double> quadWorld;  // unit order: world box of each quad, 4 per primitive
    std::vector<int32_t> treeIndex; // leaf position -> index within the unit
    std::vector<BvhNode> nodes;
    std::vector<uint8_t> touched;     // per cell: some quad of the unit reaches it
    std::vector<GridExtents> extents; // merged over the workers
    std::vector<GridWorkerOut> workers;
};

} // namespace fx::detail

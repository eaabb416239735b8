// The order of joined units: left to right, and top to bottom among units
// that start within half a pixel of each other. Kept apart from the polygon
// library so that it can be tested on hand-made units.
#include "geometry/join.h"

#include <utility>

namespace fx {

namespace {

struct UnitKey {
    float minX = 1.0e9f;
    float maxY = -1.0e9f;
};

UnitKey keyOf(const Unit& unit) {
    UnitKey key;
    if (unit.rings.empty()) return key;
    for (const Vec2& p : unit.rings.front()) {
        if (p.x < key.minX) key.minX = p.x;
        if (p.y > key.maxY) key.maxY = p.y;
    }
    return key;
}

bool before(const UnitKey& a, const UnitKey& b) {
    const float dx = a.minX - b.minX;
    if (dx > 0.5f || dx < -0.5f) return a.minX < b.minX;
    return a.maxY > b.maxY;
}

} // namespace

void sortUnits(std::vector<Unit>& units) {
    std::vector<std::pair<UnitKey, Unit>> keyed;
    keyed.reserve(units.size());
    for (Unit& unit : units) keyed.emplace_back(keyOf(unit), std::move(unit));
    // Insertion sort: always terminates in bounds whatever the tolerance does
    // to transitivity, and keeps equal units in walk order.
    for (size_t i = 1; i < keyed.size(); ++i) {
        size_t j = i;
        while (j > 0 && before(keyed[i].first, keyed[j - 1].first)) --j;
        if (j != i) {
            auto moving = std::move(keyed[i]);
            for (size_t k = i; k > j; --k) keyed[k] = std::move(keyed[k - 1]);
            keyed[j] = std::move(moving);
        }
    }
    units.clear();
    for (auto& entry : keyed) units.push_back(std::move(entry.second));
}

} // namespace fx

// libFuzzer target for the Advanced Output reader: any bytes must parse without
// a crash, a leak or undefined behaviour, and every kept slice must respect the
// reader's bounds. It checks no particular result for particular input.
#include "slices/preset_reader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    fx::SliceSet set;
    const bool ok = fx::parseSliceSet(std::string_view(text, size), set);
    check(size >= 16 || !ok);
    check(set.slices.size() <= 4096);
    check(set.generation == 0 && set.sourcePath.empty());
    for (const fx::Slice& s : set.slices) {
        check(!s.name.empty());
        check(s.points.size() >= 6 && s.points.size() <= 512 && s.points.size() % 2 == 0);
        check(s.screen >= 1 && s.screen <= set.screenCount);
        check(!s.isRect || s.points.size() == 8);
        for (float v : s.points) check(std::isfinite(v) && std::fabs(v) < 1000000.0f);
    }

    // The value decoder on its own: an entity is never shorter than what it writes.
    const std::string decoded = fx::decodeEntities(text, text + size);
    check(decoded.size() <= size);
    fx::readNumber(std::string_view(text, size < 64 ? size : 64));
    return 0;
}

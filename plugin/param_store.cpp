// The per-row parameter stores and their conversions.
#include "plugin/param_store.h"

#include <cmath>
#include <cstdio>

namespace fx {
namespace {

static_assert(std::atomic<float>::is_always_lock_free,
              "parameter values are read by the frame without a lock");

const char kEmptyText[] = "";

// NaN fails both comparisons and comes back as NaN, so setHostValue turns non-finite values away
// before it gets here.
float clamp01(float x) {
    return x <= 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// The number of names is the number of separators plus one, so an empty name keeps its place:
// "a||b" gives three names with the middle one empty. Null is split like an empty text and gives
// one empty name.
std::vector<std::string> splitOptions(const char* options) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = options ? options : ""; *p; ++p) {
        if (*p == '|') {
            names.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    names.push_back(current);
    return names;
}

} // namespace

// Builds the host index map in row order: a Color row takes four consecutive slots, any other row
// takes one. In paramDefs, "Color A" is row 12 and takes host indices 12 to 15, "Color B" takes 16
// to 19, and "Size", row 14, lands on 20. A host index is therefore not a row number.
ParamStore::ParamStore(const ParamDef* rows, int32_t rowCount, bool audioSlot) {
    // A null table or a count of zero or less gives a store without rows.
    const size_t n = static_cast<size_t>(rows && rowCount > 0 ? rowCount : 0);
    defs_.assign(rows, rows + n);
    names_.resize(n);
    options_.resize(n);
    firstHostIndex_.assign(n, 0);
    texts_.assign(n, std::string());
    eventSeen_.assign(n, 0);
    // Before C++20 a new atomic holds no defined value, so the loop below stores into every row's
    // elements before anything can read them.
    values_.reset(new std::atomic<float>[n > 0 ? n : 1]);
    colors_.reset(new std::atomic<float>[n > 0 ? n * 4 : 1]);
    eventCounts_.reset(new std::atomic<int32_t>[n > 0 ? n : 1]);
    for (size_t i = 0; i < n; ++i) {
        const ParamDef& d = defs_[i];
        const int32_t row = static_cast<int32_t>(i);
        names_[i] = d.name ? d.name : "";
        values_[i].store(0.0f, std::memory_order_relaxed);
        eventCounts_[i].store(0);
        for (size_t e = 0; e < 4; ++e) colors_[i * 4 + e].store(0.0f, std::memory_order_relaxed);
        // Must be taken before this row's slots are pushed, since the current map size is the
        // index of its first slot.
        firstHostIndex_[i] = static_cast<int32_t>(hostMap_.size());
        switch (d.type) {
        case ParamType::Float:
        case ParamType::Integer:
        case ParamType::Boolean:
            values_[i].store(d.defaultValue, std::memory_order_relaxed);
            break;
        case ParamType::Option:
            options_[i] = splitOptions(d.options);
            values_[i].store(d.defaultValue, std::memory_order_relaxed);
            break;
        case ParamType::Text:
            texts_[i] = d.options ? d.options : "";
            break;
        // An Event starts at 0, below the edge threshold. A File row's text starts empty, because
        // its options field is an extension and not a text.
        case ParamType::Event:
        case ParamType::File:
            break;
        case ParamType::Color: {
            const ColorHsva c = colorOfRgb(d.defaultColor);
            const float hsva[4] = {c.h, c.s, c.v, c.a};
            for (int32_t e = 0; e < 4; ++e) {
                colors_[i * 4 + static_cast<size_t>(e)].store(hsva[e], std::memory_order_relaxed);
                hostMap_.push_back({row, e});
            }
            // Leaves the switch and goes to the next row: the four colour slots are already in,
            // and the push below would add a fifth.
            continue;
        }
        }
        hostMap_.push_back({row, 0});
    }
    // Added last, so the host indices of the rows are the same with or without it.
    if (audioSlot) {
        audioIndex_ = static_cast<int32_t>(hostMap_.size());
        hostMap_.push_back({-1, 0});
    }
}

int32_t ParamStore::rowOf(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int32_t>(i);
    return -1;
}

// Units matter to Float and Integer rows only; an Option value is taken as an index even when the
// host sends normalised values.
float ParamStore::toUnits(int32_t row, float x, HostUnits units) const {
    const ParamDef& d = def(row);
    switch (d.type) {
    case ParamType::Float:
    case ParamType::Integer: {
        // Normalised 0.5 on a range of 1 to 64 gives 1 + 0.5 * 63 = 32.5, which an Integer row
        // rounds to 33.
        float v = units == HostUnits::real ? x : d.minValue + clamp01(x) * (d.maxValue - d.minValue);
        // fmax returns its other argument when one is NaN, so NaN becomes the minimum here.
        v = std::fmin(std::fmax(v, d.minValue), d.maxValue);
        if (d.type == ParamType::Integer) v = std::floor(v + 0.5f);
        return v;
    }
    case ParamType::Boolean:
        return x > 0.5f ? 1.0f : 0.0f;
    case ParamType::Option:
        // Rounds to the nearest index: 1.4 gives 1 and 1.5 gives 2. Negative values and NaN give
        // 0.
        return x > 0.0f ? std::trunc(x + 0.5f) : 0.0f;
    case ParamType::Event:
        return x;
    case ParamType::Color:
        return clamp01(x);
    case ParamType::Text:
    case ParamType::File:
        break;
    }
    return 0.0f;
}

ColorHsva ParamStore::colorOfRgb(uint32_t rgb) {
    const Hsv hsv =
        rgbToHsv(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f);
    return {hsv.h, hsv.s, hsv.v, 1.0f};
}

// Undoes the scaling of toUnits but not its rounding: normalised 0.5 stored as 33 in a range of 1
// to 64 reads back as 32 / 63, about 0.508. A range without width skips the division and returns
// the value as it is.
float ParamStore::toHost(int32_t row, float value, HostUnits units) const {
    const ParamDef& d = def(row);
    if ((d.type == ParamType::Float || d.type == ParamType::Integer) && units == HostUnits::normalised &&
        d.maxValue > d.minValue)
        return (value - d.minValue) / (d.maxValue - d.minValue);
    return value;
}

bool ParamStore::setHostValue(uint32_t index, float x, HostUnits units) {
    const HostSlot* slot = slotOf(index);
    if (!slot) return false;
    if (slot->row < 0) return true; // the spectrum arrives through element values only
    // The stored value stays as it was, so the frame never reads NaN or infinity from a host.
    if (!std::isfinite(x)) return false;
    const size_t r = static_cast<size_t>(slot->row);
    switch (def(slot->row).type) {
    case ParamType::Color:
        colors_[r * 4 + static_cast<size_t>(slot->element)].store(clamp01(x), std::memory_order_relaxed);
        return true;
    case ParamType::Event:
        // Counts only a step from 0.5 or below to above it: 0, 1, 1, 0, 1 counts two. The old
        // value has to be read before the store below replaces it.
        if (x > 0.5f && values_[r].load(std::memory_order_relaxed) <= 0.5f) eventCounts_[r].fetch_add(1);
        values_[r].store(x, std::memory_order_relaxed);
        return true;
    case ParamType::Text:
    case ParamType::File:
        return false;
    // Converted before storing, so value() and copyValues() hand the frame numbers already in the
    // row's units.
    default:
        values_[r].store(toUnits(slot->row, x, units), std::memory_order_relaxed);
        return true;
    }
}

float ParamStore::hostValue(uint32_t index, HostUnits units) const {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return 0.0f;
    const size_t r = static_cast<size_t>(slot->row);
    if (def(slot->row).type == ParamType::Color)
        return colors_[r * 4 + static_cast<size_t>(slot->element)].load(std::memory_order_relaxed);
    return toHost(slot->row, value(slot->row), units);
}

bool ParamStore::setHostText(uint32_t index, const char* text) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return false;
    // Bounded scan: a host string without a terminator within the limit is cut there.
    const char* s = text ? text : "";
    size_t n = 0;
    while (n < kMaxTextBytes && s[n] != '\0') ++n;
    // Copied before the lock is taken, so the mutex is held only for the move.
    std::string copy(s, n);
    std::lock_guard<std::mutex> lock(textMutex_);
    texts_[static_cast<size_t>(slot->row)] = std::move(copy);
    return true;
}

const char* ParamStore::hostText(uint32_t index) const {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return kEmptyText;
    std::lock_guard<std::mutex> lock(textMutex_);
    return texts_[static_cast<size_t>(slot->row)].c_str();
}

const char* ParamStore::display(uint32_t index) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return kEmptyText;
    const size_t r = static_cast<size_t>(slot->row);
    switch (def(slot->row).type) {
    case ParamType::Text:
    case ParamType::File:
        return hostText(index);
    case ParamType::Color:
        std::snprintf(displayBuffer_, sizeof displayBuffer_, "%.2f",
                      static_cast<double>(colors_[r * 4 + static_cast<size_t>(slot->element)].load(
                          std::memory_order_relaxed)));
        break;
    case ParamType::Float:
        std::snprintf(displayBuffer_, sizeof displayBuffer_, "%.2f", static_cast<double>(value(slot->row)));
        break;
    // Integer, Boolean, Option and Event rows are shown as whole numbers. The half is added in
    // double because float has no room for it in large values: 8388609 + 0.5 would become 8388610.
    default: {
        const double rounded = std::floor(static_cast<double>(value(slot->row)) + 0.5);
        // Out-of-int range values (an option index far past its list) saturate.
        const int32_t shown = rounded >= 2147483647.0    ? 2147483647
                              : rounded <= -2147483648.0 ? static_cast<int32_t>(-2147483647 - 1)
                                                         : static_cast<int32_t>(rounded);
        std::snprintf(displayBuffer_, sizeof displayBuffer_, "%d", static_cast<int>(shown));
        break;
    }
    }
    return displayBuffer_;
}

std::vector<float> ParamStore::values() const {
    std::vector<float> all;
    copyValues(all);
    return all;
}

// Color, Text and File rows keep their place with 0, so the buffer can be indexed by row. Rows are
// loaded one after another, so a host write during the loop may show in one row and not in
// another.
void ParamStore::copyValues(std::vector<float>& into) const {
    into.resize(defs_.size());
    for (size_t i = 0; i < into.size(); ++i) into[i] = values_[i].load(std::memory_order_relaxed);
}

// The row is not checked, so the caller must pass a valid one. The parts are four separate loads,
// so a colour being changed can be read half old and half new.
ColorHsva ParamStore::color(int32_t row) const {
    const size_t r = static_cast<size_t>(row) * 4;
    return {colors_[r].load(std::memory_order_relaxed), colors_[r + 1].load(std::memory_order_relaxed),
            colors_[r + 2].load(std::memory_order_relaxed), colors_[r + 3].load(std::memory_order_relaxed)};
}

// Returns a copy made under the lock, so the caller can keep it while the host sets a new text.
std::string ParamStore::text(int32_t row) const {
    std::lock_guard<std::mutex> lock(textMutex_);
    return texts_[static_cast<size_t>(row)];
}

// Compares the running count with the one seen last: three presses since the last call return true
// once, then false. eventSeen_ is neither atomic nor locked, so calls must come from one thread at
// a time.
bool ParamStore::takeEvent(int32_t row) {
    const size_t r = static_cast<size_t>(row);
    const int32_t now = eventCounts_[r].load();
    if (now == eventSeen_[r]) return false;
    eventSeen_[r] = now;
    return true;
}

// Goes through setHostValue, so limits, rounding and event edges apply as for a host. An Event row
// has to go back to 0.5 or below before it can fire again. The row is checked first because def
// and hostIndexOf do not check it.
bool ParamStore::setValue(int32_t row, float v) {
    if (row < 0 || row >= rowCount()) return false;
    const ParamType type = def(row).type;
    if (type == ParamType::Color || type == ParamType::Text || type == ParamType::File) return false;
    return setHostValue(static_cast<uint32_t>(hostIndexOf(row)), v, HostUnits::real);
}

// Uses the four consecutive slots the constructor gave the row. Each part is stored on its own, so
// one that is not finite keeps its old value while the others change.
void ParamStore::setColor(int32_t row, ColorHsva hsva) {
    if (row < 0 || row >= rowCount() || def(row).type != ParamType::Color) return;
    const uint32_t first = static_cast<uint32_t>(hostIndexOf(row));
    const float parts[4] = {hsva.h, hsva.s, hsva.v, hsva.a};
    for (uint32_t e = 0; e < 4; ++e) setHostValue(first + e, parts[e], HostUnits::real);
}

// Passed as a C string, so the text also ends at its first zero byte.
void ParamStore::setText(int32_t row, const std::string& text) {
    if (row < 0 || row >= rowCount()) return;
    setHostText(static_cast<uint32_t>(hostIndexOf(row)), text.c_str());
}

} // namespace fx

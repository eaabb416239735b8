// The parameter values of one instance, kept per table row, with every
// conversion between what a host sends and the units the effect reads: real
// units or normalised values, rounding, thresholds, event edges and the four
// host parameters of a Color row. No GL and no protocol records: the effect
// base answers the host from it, and tools set and read parameters through it
// by row or by name.
#pragma once

#include "plugin/params.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fx {

struct HostSlot {
    int32_t row;     // -1 for "Audio FFT"
    int32_t element; // Color: 0 hue, 1 saturation, 2 brightness, 3 alpha
};

struct ColorHsva {
    float h, s, v, a;
};

// How a host sends Float and Integer values.
enum class HostUnits { normalised, real };

class ParamStore {
public:
    // Rows as the table gives them, with their initial values; `audioSlot`
    // adds the "Audio FFT" host parameter after the last row.
    ParamStore(const ParamDef* rows, int32_t rowCount, bool audioSlot);
    ParamStore(const ParamStore&) = delete;
    ParamStore& operator=(const ParamStore&) = delete;

    // Texts longer than this are cut to it.
    static constexpr size_t kMaxTextBytes = 4096;

    // ---- Rows and host indices
    int32_t rowCount() const { return static_cast<int32_t>(defs_.size()); }
    const ParamDef& def(int32_t row) const { return defs_[static_cast<size_t>(row)]; }
    // Row of a name exactly as the host shows it (a Color row by its own
    // name), or -1.
    int32_t rowOf(const std::string& name) const;
    // Option rows: their option names, in index order; empty for other kinds.
    const std::vector<std::string>& optionNames(int32_t row) const {
        return options_[static_cast<size_t>(row)];
    }
    int32_t hostCount() const { return static_cast<int32_t>(hostMap_.size()); }
    // Host index to slot; null when out of range.
    const HostSlot* slotOf(uint32_t index) const {
        return index < hostMap_.size() ? &hostMap_[index] : nullptr;
    }
    int32_t hostIndexOf(int32_t row) const { return firstHostIndex_[static_cast<size_t>(row)]; }
    // Host index of "Audio FFT", -1 without it.
    int32_t audioIndex() const { return audioIndex_; }

    // ---- What the host sends and asks, by host index
    // False (nothing stored) for an index out of range, a value that is not
    // finite, or a Text or File row. "Audio FFT" accepts and ignores values.
    bool setHostValue(uint32_t index, float x, HostUnits units);
    float hostValue(uint32_t index, HostUnits units) const;
    // False for an index out of range or "Audio FFT". A null text is empty.
    bool setHostText(uint32_t index, const char* text);
    // The row's text; valid until the row's text is set again. Empty for an
    // index out of range or "Audio FFT".
    const char* hostText(uint32_t index) const;
    // The host's display text ("%.2f" or "%d"; texts as they are); valid until
    // the next display call on this store.
    const char* display(uint32_t index);

    // ---- Conversions of one row, without storing anything
    // A host value in the row's units: normalised values scaled into the
    // range, then limited to it; Integer rows rounded; Boolean rows 0 or 1;
    // Option rows as an index >= 0 (never limited to the list: readers clamp).
    float toUnits(int32_t row, float x, HostUnits units) const;
    // A value in the row's units as the host reads it back.
    float toHost(int32_t row, float value, HostUnits units) const;
    // An opaque 0xRRGGBB colour as a Color row keeps it.
    static ColorHsva colorOfRgb(uint32_t rgb);

    // ---- The effect's side, by row
    float value(int32_t row) const {
        return values_[static_cast<size_t>(row)].load(std::memory_order_relaxed);
    }
    // All rows' values at once, in row order.
    std::vector<float> values() const;
    // The same into a buffer the caller keeps, so a frame allocates nothing once it has its size.
    void copyValues(std::vector<float>& into) const;
    ColorHsva color(int32_t row) const;
    std::string text(int32_t row) const;
    // True once for every run of rising edges since the last call.
    bool takeEvent(int32_t row);

    // ---- Setting by row in the row's own units (tools, tests): as the host
    // would with real units. False for a value that is not finite or a row
    // of another kind (Color, Text and File rows have their own setters).
    bool setValue(int32_t row, float value);
    void setColor(int32_t row, ColorHsva hsva);
    void setText(int32_t row, const std::string& text);

private:
    std::vector<ParamDef> defs_;
    std::vector<std::string> names_; // as the host shows them, one per row
    std::vector<std::vector<std::string>> options_;
    std::vector<HostSlot> hostMap_;
    std::vector<int32_t> firstHostIndex_;
    int32_t audioIndex_ = -1;
    // Host threads write values and colours while the frame reads them: each
    // value is one relaxed atomic, so a read sees a whole float, old or new.
    std::unique_ptr<std::atomic<float>[]> values_;
    std::unique_ptr<std::atomic<float>[]> colors_; // four per row
    std::unique_ptr<std::atomic<int32_t>[]> eventCounts_;
    std::vector<int32_t> eventSeen_; // the effect's side only
    std::vector<std::string> texts_;
    mutable std::mutex textMutex_;
    char displayBuffer_[32] = {};
};

} // namespace fx

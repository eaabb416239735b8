// Reusable effect base: turns a ParamDef table into host parameters and keeps
// their values in per-row stores with the host's unit conversions. The effect
// reads the stores by row; it never sees protocol records.
#pragma once

#include "ffgl/instance.h"
#include "plugin/params.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fx {

struct FxConfig {
    const ParamDef* params = nullptr;
    int32_t paramCount = 0;
    bool isSource = false;
    bool audioBuffer = false;
};

struct HostSlot {
    int32_t row;     // -1 for "Audio FFT"
    int32_t element; // Color: 0 hue, 1 saturation, 2 brightness, 3 alpha
};

struct ColorHsva {
    float h, s, v, a;
};

class FxPlugin : public ffgl::Instance {
public:
    explicit FxPlugin(const FxConfig& config);
    ~FxPlugin() override;

    const char* GetParameterDisplay(uint32_t index) override;
    uint32_t SetFloatParameter(uint32_t index, float x) override;
    uint32_t SetTextParameter(uint32_t index, const char* text) override;
    float GetFloatParameter(uint32_t index) override;
    const char* GetTextParameter(uint32_t index) override;

    // Effect-side accessors, by table row.
    float value(int32_t row) const { return values[static_cast<size_t>(row)]; }
    ColorHsva colorHSVA(int32_t row) const;
    std::string readText(int32_t row) const;
    bool takeEvent(int32_t row);

    int32_t hostIndexOf(int32_t row) const { return firstHostIndex[static_cast<size_t>(row)]; }
    int32_t audioParam() const { return audioParamIndex; }

protected:
    const ParamDef& def(int32_t row) const { return config.params[row]; }
    // Host index to slot; null when out of range.
    const HostSlot* slotOf(uint32_t index) const;

    FxConfig config;
    std::vector<HostSlot> hostMap;
    std::vector<int32_t> firstHostIndex;
    std::vector<float> values;
    std::vector<float> colors;
    std::vector<std::string> texts;
    std::unique_ptr<std::atomic<int32_t>[]> eventCounts;
    std::vector<int32_t> eventSeen;
    mutable std::mutex textMutex;
    char displayBuffer[32] = {};
    int32_t audioParamIndex = -1;
};

} // namespace fx

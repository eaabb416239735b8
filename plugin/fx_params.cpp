// Declaration of the host parameters from the table, and the conversions
// between host values and the per-row stores.
#include "plugin/fx_plugin.h"

#include "ffgl/dispatch.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace fx {
namespace {

constexpr size_t kMaxTextBytes = 4096;
constexpr uint32_t kAudioElements = 2048;
const char kEmptyText[] = "";

float clamp01(float x) { return x <= 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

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

FxPlugin::FxPlugin(const FxConfig& cfg) : config(cfg) {
    const size_t rows = static_cast<size_t>(cfg.paramCount > 0 ? cfg.paramCount : 0);
    firstHostIndex.assign(rows, 0);
    values.assign(rows, 0.0f);
    colors.assign(rows * 4, 0.0f);
    texts.assign(rows, std::string());
    eventCounts.reset(new std::atomic<int32_t>[rows > 0 ? rows : 1]);
    for (size_t i = 0; i < rows; ++i) eventCounts[i].store(0);
    eventSeen.assign(rows, 0);

    static const char* const kColorSuffix[4] = {"", "_saturation", "_brightness", "_alpha"};
    static const uint32_t kColorType[4] = {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness,
                                           ffgl::kTypeAlpha};

    for (size_t i = 0; i < rows; ++i) {
        const ParamDef& d = cfg.params[i];
        const int32_t row = static_cast<int32_t>(i);
        firstHostIndex[i] = static_cast<int32_t>(paramCount());
        ffgl::ParamDecl decl;
        decl.name = d.name ? d.name : "";
        decl.group = d.group ? d.group : "";
        switch (d.type) {
        case ParamType::Float:
        case ParamType::Integer:
            decl.type = d.type == ParamType::Float ? ffgl::kTypeStandard : ffgl::kTypeInteger;
            decl.defaultValue = d.defaultValue;
            decl.hasRange = true;
            decl.range = {d.minValue, d.maxValue};
            values[i] = d.defaultValue;
            break;
        case ParamType::Boolean:
            decl.type = ffgl::kTypeBoolean;
            decl.defaultValue = d.defaultValue > 0.5f ? 1.0f : 0.0f;
            values[i] = d.defaultValue;
            break;
        case ParamType::Option: {
            decl.type = ffgl::kTypeOption;
            decl.defaultValue = d.defaultValue;
            std::vector<std::string> names = splitOptions(d.options);
            for (size_t j = 0; j < names.size(); ++j)
                decl.elements.push_back({names[j], static_cast<float>(j)});
            values[i] = d.defaultValue;
            break;
        }
        case ParamType::Event:
            decl.type = ffgl::kTypeEvent;
            decl.defaultValue = 0.0f;
            break;
        case ParamType::Text:
            texts[i] = d.options ? d.options : "";
            decl.type = ffgl::kTypeText;
            decl.defaultText = texts[i];
            break;
        case ParamType::File:
            decl.type = ffgl::kTypeFile;
            decl.fileExtensions.push_back(d.options ? d.options : "");
            break;
        case ParamType::Color: {
            Hsv hsv = rgbToHsv(((d.defaultColor >> 16) & 0xFF) / 255.0f, ((d.defaultColor >> 8) & 0xFF) / 255.0f,
                               (d.defaultColor & 0xFF) / 255.0f);
            const float hsva[4] = {hsv.h, hsv.s, hsv.v, 1.0f};
            for (int e = 0; e < 4; ++e) {
                colors[i * 4 + e] = hsva[e];
                ffgl::ParamDecl c;
                c.name = decl.name + kColorSuffix[e];
                c.group = decl.group;
                c.type = kColorType[e];
                c.defaultValue = hsva[e];
                declareParam(std::move(c));
                hostMap.push_back({row, e});
            }
            continue;
        }
        }
        declareParam(std::move(decl));
        hostMap.push_back({row, 0});
    }

    if (cfg.audioBuffer) {
        audioParamIndex = static_cast<int32_t>(paramCount());
        ffgl::ParamDecl a;
        a.name = "Audio FFT";
        a.type = ffgl::kTypeBuffer;
        a.usage = ffgl::kUsageFft;
        a.bufferValues.assign(kAudioElements, 0.0f);
        declareParam(std::move(a));
        hostMap.push_back({-1, 0});
    }

    setInputCounts(cfg.isSource ? 0u : 1u, cfg.isSource ? 0u : 1u);
}

FxPlugin::~FxPlugin() = default;

const HostSlot* FxPlugin::slotOf(uint32_t index) const { return index < hostMap.size() ? &hostMap[index] : nullptr; }

uint32_t FxPlugin::SetFloatParameter(uint32_t index, float x) {
    const HostSlot* slot = slotOf(index);
    if (!slot) return ffgl::kFail;
    if (slot->row < 0) return ffgl::kSuccess; // the spectrum arrives through element values only
    if (!std::isfinite(x)) return ffgl::kFail;
    const ParamDef& d = def(slot->row);
    const size_t r = static_cast<size_t>(slot->row);
    switch (d.type) {
    case ParamType::Float:
    case ParamType::Integer: {
        float v = ffgl::hostUsesRanges() ? x : d.minValue + clamp01(x) * (d.maxValue - d.minValue);
        v = std::fmin(std::fmax(v, d.minValue), d.maxValue);
        if (d.type == ParamType::Integer) v = std::floor(v + 0.5f);
        values[r] = v;
        break;
    }
    case ParamType::Boolean:
        values[r] = x > 0.5f ? 1.0f : 0.0f;
        break;
    case ParamType::Option:
        values[r] = x > 0.0f ? std::trunc(x + 0.5f) : 0.0f;
        break;
    case ParamType::Event:
        if (x > 0.5f && values[r] <= 0.5f) eventCounts[r].fetch_add(1);
        values[r] = x;
        break;
    case ParamType::Color:
        colors[r * 4 + static_cast<size_t>(slot->element)] = clamp01(x);
        break;
    case ParamType::Text:
    case ParamType::File:
        return ffgl::kFail;
    }
    return ffgl::kSuccess;
}

float FxPlugin::GetFloatParameter(uint32_t index) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return 0.0f;
    const ParamDef& d = def(slot->row);
    const size_t r = static_cast<size_t>(slot->row);
    switch (d.type) {
    case ParamType::Color:
        return colors[r * 4 + static_cast<size_t>(slot->element)];
    case ParamType::Float:
    case ParamType::Integer:
        if (!ffgl::hostUsesRanges() && d.maxValue > d.minValue) return (values[r] - d.minValue) / (d.maxValue - d.minValue);
        return values[r];
    default:
        return values[r];
    }
}

uint32_t FxPlugin::SetTextParameter(uint32_t index, const char* text) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return ffgl::kFail;
    // Bounded scan: a host string without a terminator within the limit is cut there.
    const char* s = text ? text : "";
    size_t n = 0;
    while (n < kMaxTextBytes && s[n] != '\0') ++n;
    std::string copy(s, n);
    std::lock_guard<std::mutex> lock(textMutex);
    texts[static_cast<size_t>(slot->row)] = std::move(copy);
    return ffgl::kSuccess;
}

const char* FxPlugin::GetTextParameter(uint32_t index) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return kEmptyText;
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[static_cast<size_t>(slot->row)].c_str();
}

const char* FxPlugin::GetParameterDisplay(uint32_t index) {
    const HostSlot* slot = slotOf(index);
    if (!slot || slot->row < 0) return kEmptyText;
    const ParamDef& d = def(slot->row);
    const size_t r = static_cast<size_t>(slot->row);
    switch (d.type) {
    case ParamType::Text:
    case ParamType::File:
        return GetTextParameter(index);
    case ParamType::Color:
        std::snprintf(displayBuffer, sizeof displayBuffer, "%.2f",
                      static_cast<double>(colors[r * 4 + static_cast<size_t>(slot->element)]));
        break;
    case ParamType::Float:
        std::snprintf(displayBuffer, sizeof displayBuffer, "%.2f", static_cast<double>(values[r]));
        break;
    default: {
        double rounded = std::floor(static_cast<double>(values[r]) + 0.5);
        // Out-of-int range values (an option index far past its list) saturate.
        int32_t shown = rounded >= 2147483647.0 ? 2147483647
                        : rounded <= -2147483648.0 ? static_cast<int32_t>(-2147483647 - 1)
                                                   : static_cast<int32_t>(rounded);
        std::snprintf(displayBuffer, sizeof displayBuffer, "%d", static_cast<int>(shown));
        break;
    }
    }
    return displayBuffer;
}

ColorHsva FxPlugin::colorHSVA(int32_t row) const {
    const size_t r = static_cast<size_t>(row) * 4;
    return {colors[r], colors[r + 1], colors[r + 2], colors[r + 3]};
}

std::string FxPlugin::readText(int32_t row) const {
    std::lock_guard<std::mutex> lock(textMutex);
    return texts[static_cast<size_t>(row)];
}

bool FxPlugin::takeEvent(int32_t row) {
    const size_t r = static_cast<size_t>(row);
    int32_t now = eventCounts[r].load();
    if (now == eventSeen[r]) return false;
    eventSeen[r] = now;
    return true;
}

} // namespace fx

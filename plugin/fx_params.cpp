// The host's side of the parameters: one declaration per host index of the
// store, and the parameter calls answered from the store in the host's units.
#include "plugin/fx_plugin.h"

#include "ffgl/dispatch.h"

namespace fx {
namespace {

// Asked on each call instead of being stored, so reads and writes both follow the units the host
// currently uses.
HostUnits hostUnits() {
    return ffgl::hostUsesRanges() ? HostUnits::real : HostUnits::normalised;
}

} // namespace

// Declaration order has to match the store's host indexes, because later calls arrive by index
// alone. A float, a colour and a boolean row give declarations 0, 1 to 4 and 5, with the audio
// buffer last at 6.
void FxPlugin::declareParams() {
    static const char* const kColorSuffix[4] = {"", "_saturation", "_brightness", "_alpha"};
    static const uint32_t kColorType[4] = {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness,
                                           ffgl::kTypeAlpha};
    for (int32_t row = 0; row < store.rowCount(); ++row) {
        const ParamDef& d = store.def(row);
        ffgl::ParamDecl decl;
        decl.name = d.name ? d.name : "";
        decl.group = d.group ? d.group : "";
        switch (d.type) {
        case ParamType::Float:
        case ParamType::Integer:
            decl.type = d.type == ParamType::Float ? ffgl::kTypeStandard : ffgl::kTypeInteger;
            decl.defaultValue = d.defaultValue;
            // Default and limits are passed in the parameter's own units, not scaled to 0..1.
            decl.hasRange = true;
            decl.range = {d.minValue, d.maxValue};
            break;
        case ParamType::Boolean:
            decl.type = ffgl::kTypeBoolean;
            decl.defaultValue = d.defaultValue > 0.5f ? 1.0f : 0.0f;
            break;
        case ParamType::Option: {
            decl.type = ffgl::kTypeOption;
            decl.defaultValue = d.defaultValue;
            const std::vector<std::string>& names = store.optionNames(row);
            // Each option's value is its position in the list, so the third name is sent as 2.
            for (size_t j = 0; j < names.size(); ++j)
                decl.elements.push_back({names[j], static_cast<float>(j)});
            break;
        }
        case ParamType::Event:
            decl.type = ffgl::kTypeEvent;
            decl.defaultValue = 0.0f;
            break;
        case ParamType::Text:
            decl.type = ffgl::kTypeText;
            decl.defaultText = store.text(row);
            break;
        case ParamType::File:
            decl.type = ffgl::kTypeFile;
            decl.fileExtensions.push_back(d.options ? d.options : "");
            break;
        // One colour row becomes four host parameters. The first suffix is empty, so a row named
        // Tint gives Tint for the hue, then Tint_saturation, Tint_brightness and Tint_alpha.
        case ParamType::Color: {
            const ColorHsva c = store.color(row);
            const float hsva[4] = {c.h, c.s, c.v, c.a};
            for (int e = 0; e < 4; ++e) {
                ffgl::ParamDecl part;
                part.name = decl.name + kColorSuffix[e];
                part.group = decl.group;
                part.type = kColorType[e];
                part.defaultValue = hsva[e];
                declareParam(std::move(part));
            }
            // The four parts are already declared; going on to the shared declareParam would add a
            // fifth entry and shift every later index.
            continue;
        }
        }
        declareParam(std::move(decl));
    }
    // Comes after all rows, so having the buffer or not leaves the rows' indexes unchanged.
    if (store.audioIndex() >= 0) {
        ffgl::ParamDecl a;
        a.name = "Audio FFT";
        a.type = ffgl::kTypeBuffer;
        a.usage = ffgl::kUsageFft;
        a.bufferElements = kAudioElements;
        declareParam(std::move(a));
    }
}

// The store decides whether the index and value are acceptable; a refusal reaches the host as
// kFail.
uint32_t FxPlugin::SetFloatParameter(uint32_t index, float x) {
    return store.setHostValue(index, x, hostUnits()) ? ffgl::kSuccess : ffgl::kFail;
}

float FxPlugin::GetFloatParameter(uint32_t index) {
    return store.hostValue(index, hostUnits());
}

uint32_t FxPlugin::SetTextParameter(uint32_t index, const char* text) {
    return store.setHostText(index, text) ? ffgl::kSuccess : ffgl::kFail;
}

const char* FxPlugin::GetTextParameter(uint32_t index) {
    return store.hostText(index);
}

const char* FxPlugin::GetParameterDisplay(uint32_t index) {
    return store.display(index);
}

uint32_t FxPlugin::SetBufferElement(uint32_t index, uint32_t element, float value) {
    // Only the audio buffer has elements, and the array holds exactly kAudioElements of them, so
    // element 2047 is the last one accepted.
    if (static_cast<int32_t>(index) != store.audioIndex() || element >= kAudioElements) return ffgl::kFail;
    // Relaxed order is enough because each element stands alone; readAudio picks it up at the next
    // frame it reads.
    spectrum[element].store(value, std::memory_order_relaxed);
    return ffgl::kSuccess;
}

// A wrong index or element reads as 0, which the caller cannot tell from a silent element.
float FxPlugin::GetBufferElement(uint32_t index, uint32_t element) {
    if (static_cast<int32_t>(index) != store.audioIndex() || element >= kAudioElements) return 0.0f;
    return spectrum[element].load(std::memory_order_relaxed);
}

} // namespace fx

// The fake effect behind fakePlugMain. Draws with fx_render's blit; restores
// the host state the way a frame driver must, then applies the configured leak.
// Built into the host tests and, with FX_FAKE_MODULE, as a loadable module.
#include "fake_plugin.h"

#include "render/gl.h"
#include "shaders/shader_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fx::test {
namespace {

// The host holds this as an opaque pointer from kInstantiateGL to kDeinstantiateGL. The vertex
// array and the texture are plain GL names that deleting the struct does not free, so they are
// released by hand first.
struct FakeInstance {
    GlProgram blitProgram;
    GLuint vertexArray = 0;
    GLuint leakTexture = 0;
    float gain = 1.0f;
};

// Behaviour and log are shared by all instances and have no lock, so calls and test access must
// not overlap on different threads.
FakeBehaviour behaviour;
FakeLog log;

const ffgl::PluginInfo kInfo = {
    2, 1, {'t', 'F', 'a', 'k'}, {'F', 'a', 'k', 'e', ' ', 'E', 'f', 'f', 'e', 'c', 't'}, ffgl::kEffect};
const ffgl::ExtendedInfo kExtended = {1, 2, "Draws its input scaled by Gain", "Trellan tests", 0, nullptr};

// A row's position is its parameter index, so the rows must keep the order of kGain, kMode and the
// other index constants.
struct ParamRow {
    const char* name;
    uint32_t type;
    float defaultValue;
    ffgl::Range range;
};
// Mode's range of 0 to 2 matches the three element values, and its default 1 selects Hard. The
// default column is not used for Label and Image, whose defaults are sent as text.
const ParamRow kParams[kFakeParamCount] = {
    {"Gain", ffgl::kTypeStandard, 1.0f, {0.0f, 2.0f}}, {"Mode", ffgl::kTypeOption, 1.0f, {0.0f, 2.0f}},
    {"Label", ffgl::kTypeText, 0.0f, {0.0f, 1.0f}},    {"Audio FFT", ffgl::kTypeBuffer, 0.0f, {0.0f, 1.0f}},
    {"Image", ffgl::kTypeFile, 0.0f, {0.0f, 1.0f}},
};
const char* const kModeNames[3] = {"Soft", "Hard", "Off"};
const char* const kExtensions[2] = {"png", "jpg"};
// The host receives a pointer to this buffer, so it must outlive the call. The next display
// request, from whichever instance, overwrites it.
char displayText[32];

ffgl::Mixed fail() {
    return ffgl::fromU32(ffgl::kFail);
}
ffgl::Mixed ok() {
    return ffgl::fromU32(ffgl::kSuccess);
}
// Same value as fail(), for codes that answer with a pointer on success. The caller has to compare
// with kFail before using the result as an address.
ffgl::Mixed failPointer() {
    return ffgl::fromU32(ffgl::kFail);
}

// The restore list of a plug-in frame, in its order.
void restoreHostState(GLuint hostFbo, const GLint viewport[4]) {
    gl.useProgram(0);
    gl.bindVertexArray(0);
    gl.bindBuffer(GL_ARRAY_BUFFER, 0);
    // The test comes before the decrement, so the body sees units 7 down to 0 and the unsigned
    // counter never indexes a wrapped value. Each unit must be made active first, because
    // bindTexture acts on the active one.
    for (GLuint unit = 8; unit-- > 0;) {
        gl.activeTexture(GL_TEXTURE0 + unit);
        gl.bindTexture(GL_TEXTURE_2D, 0);
    }
    gl.activeTexture(GL_TEXTURE0);
    // The host may render into its own framebuffer, so the one named in the process record is
    // bound again, not 0.
    gl.bindFramebuffer(GL_FRAMEBUFFER, hostFbo);
    gl.viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl.disable(GL_BLEND);
    gl.blendEquation(GL_FUNC_ADD);
    gl.blendFunc(GL_ONE, GL_ZERO);
    gl.disable(GL_SCISSOR_TEST);
    gl.disable(GL_DEPTH_TEST);
    gl.disable(GL_CULL_FACE);
    gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    drainGlErrors(8);
}

// Runs after the restore, so with restoreState on, the chosen leak is the one deliberate
// difference left for the host to detect.
void applyLeak(FakeInstance& self) {
    switch (behaviour.leak) {
    case Leak::none:
        break;
    case Leak::program:
        gl.useProgram(self.blitProgram.id);
        break;
    case Leak::vertexArray:
        gl.bindVertexArray(self.vertexArray);
        break;
    // The buffer is created on first use and shared by later frames and instances. A real name is
    // needed, since binding 0 would equal the restored state.
    case Leak::arrayBuffer: {
        static GLuint buffer = 0;
        if (buffer == 0) gl.genBuffers(1, &buffer);
        gl.bindBuffer(GL_ARRAY_BUFFER, buffer);
        break;
    }
    // Unit 0 is made active again so that only the binding on unit 3 differs; a changed active
    // unit is a separate case.
    case Leak::textureOnUnit3:
        gl.activeTexture(GL_TEXTURE3);
        gl.bindTexture(GL_TEXTURE_2D, self.leakTexture);
        gl.activeTexture(GL_TEXTURE0);
        break;
    case Leak::activeUnit:
        gl.activeTexture(GL_TEXTURE2);
        break;
    // This differs from the restored state only when the host's framebuffer is not 0.
    case Leak::framebuffer:
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        break;
    case Leak::viewport:
        gl.viewport(0, 0, 1, 1);
        break;
    case Leak::blend:
        gl.enable(GL_BLEND);
        break;
    case Leak::blendEquation:
        gl.blendEquation(GL_MAX);
        break;
    case Leak::blendFunc:
        gl.blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Leak::scissor:
        gl.enable(GL_SCISSOR_TEST);
        break;
    case Leak::depthTest:
        gl.enable(GL_DEPTH_TEST);
        break;
    case Leak::cullFace:
        gl.enable(GL_CULL_FACE);
        break;
    case Leak::colorMask:
        gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        break;
    case Leak::unpackAlignment:
        gl.pixelStorei(GL_UNPACK_ALIGNMENT, 8);
        break;
    // The clear colour is not in the restore list, so this shows only if the host had set a colour
    // other than all zeros.
    case Leak::clearColor:
        gl.clearColor(0.0f, 0.0f, 0.0f, 0.0f);
        break;
    // An unknown enum makes glEnable record GL_INVALID_ENUM. It is raised after restoreHostState
    // has drained the errors, so it is still pending when the host regains control.
    case Leak::glError:
        gl.enable(0xBEEF);
        break;
    }
}

// The record's fields are logged before the input is checked, so a test can inspect a refused
// frame too; the frame count rises only for one with an input.
ffgl::Mixed processFrame(FakeInstance& self, const ffgl::ProcessRecord* process) {
    if (!process) return fail();
    log.numInputs = process->numInputTextures;
    log.hostFbo = process->hostFbo;
    const ffgl::TextureRecord* input =
        process->numInputTextures > 0 && process->inputTextures ? process->inputTextures[0] : nullptr;
    // Tells a null entry in an existing array apart from having no inputs at all; both end in
    // failure just below.
    log.nullInputEntry = process->numInputTextures > 0 && process->inputTextures && !input;
    if (!input) return fail();
    log.input = *input;
    ++log.frames;

    // The viewport is read before drawing, as restoreHostState needs the host's values.
    GLint viewport[4] = {0, 0, 0, 0};
    gl.getIntegerv(GL_VIEWPORT, viewport);
    // A careful frame sets what it draws with; the host may have left anything.
    gl.disable(GL_BLEND);
    gl.disable(GL_SCISSOR_TEST);
    gl.disable(GL_CULL_FACE);
    gl.disable(GL_DEPTH_TEST);
    gl.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only the used part of the allocation is the picture.
    const float maxU = input->hardwareWidth ? float(input->width) / float(input->hardwareWidth) : 1.0f;
    // For example, 768 used rows in an allocation of 1024 give 0.75. A hardware size of zero gives
    // 1 and avoids the division.
    const float maxV = input->hardwareHeight ? float(input->height) / float(input->hardwareHeight) : 1.0f;
    blit(self.blitProgram, self.vertexArray, input->handle, maxU, maxV, self.gain);

    // With restoreState off, the bindings and switches stay as the drawing left them, and the leak
    // is still applied on top.
    if (behaviour.restoreState) restoreHostState(process->hostFbo, viewport);
    applyLeak(self);
    return ok();
}

// Audio FFT falls to the default and fails, since its bins arrive one at a time through
// kSetParameterElementValue. Image is accepted but its value is not kept.
ffgl::Mixed setParameter(FakeInstance& self, const ffgl::SetParameterRecord* record) {
    if (!record || record->index >= kFakeParamCount) return fail();
    switch (record->index) {
    case kGain:
        // The instance's copy scales the picture; the log's copy shows the last gain set on
        // whichever instance.
        self.gain = log.gain = ffgl::toFloat(record->value);
        break;
    case kMode:
        log.mode = ffgl::toFloat(record->value);
        break;
    case kLabel:
        log.label = record->value.p ? static_cast<const char*>(record->value.p) : "";
        break;
    case kImage:
        break;
    default:
        return fail();
    }
    return ok();
}

// Needs no instance. The codes are split over two switches because the input is a plain index for
// the first group and a pointer to a record for the second. Garbage mode gives implausible or
// missing answers to test how the host copes.
ffgl::Mixed metadata(uint32_t code, ffgl::Mixed input) {
    const uint32_t index = input.u;
    const bool garbage = behaviour.garbageMetadata;
    switch (code) {
    case ffgl::kGetNumParameters:
        // The count of 5000 leads the host past the real rows, where names are null while types
        // still claim to be standard.
        return ffgl::fromU32(garbage ? 5000u : uint32_t{kFakeParamCount});
    case ffgl::kGetParameterName:
        if (garbage || index >= kFakeParamCount) return ffgl::fromPtr(nullptr);
        return ffgl::fromPtr(kParams[index].name);
    case ffgl::kGetParameterType:
        if (garbage && index >= kFakeParamCount) return ffgl::fromU32(ffgl::kTypeStandard);
        return index < kFakeParamCount ? ffgl::fromU32(kParams[index].type) : fail();
    case ffgl::kGetParameterDefault:
        if (index >= kFakeParamCount) return garbage ? failPointer() : fail();
        // Text and file defaults travel as pointers, so they must be handled before the float
        // return below.
        if (index == kLabel) return garbage ? ffgl::fromPtr(nullptr) : ffgl::fromPtr("hello");
        if (index == kImage) return garbage ? failPointer() : ffgl::fromPtr("");
        return ffgl::fromFloat(kParams[index].defaultValue);
    case ffgl::kGetParameterUsage:
        return ffgl::fromU32(index == kAudio ? ffgl::kUsageFft : ffgl::kUsageStandard);
    case ffgl::kGetNumParameterElements:
        // This is the largest signed 32-bit value, so a host that allocates or loops by it without
        // a limit would be caught out.
        if (garbage) return ffgl::fromU32(0x7FFFFFFF);
        return ffgl::fromU32(index == kMode ? 3u : index == kAudio ? kFakeFftBins : 1u);
    case ffgl::kGetParameterVisibility:
        return ffgl::fromU32(index == kImage ? 0 : 1);
    case ffgl::kGetNumElementSeparators:
        return ffgl::fromU32(garbage ? ffgl::kFail : index == kMode ? 1u : 0u);
    case ffgl::kGetNumFileParameterExtensions:
        return ffgl::fromU32(index == kImage ? 2 : 0);
    default:
        break;
    }
    // The pointer is formed only here, after the index codes have returned; for those the same
    // input holds a small number and not an address.
    const auto* ref = static_cast<const ffgl::ElementRef*>(input.p);
    switch (code) {
    case ffgl::kGetParameterElementName:
        if (garbage || !ref || ref->index != kMode || ref->element >= 3) return ffgl::fromPtr(nullptr);
        return ffgl::fromPtr(kModeNames[ref->element]);
    case ffgl::kGetParameterElementValue:
        if (!ref || ref->index != kMode || ref->element >= 3) return fail();
        return ffgl::fromFloat(static_cast<float>(ref->element));
    // Mode reports one separator, so only element 0 is answered; the reply 2 is the position of
    // Off in kModeNames.
    case ffgl::kGetSeparatorElementIndex:
        return ref && ref->index == kMode && ref->element == 0 ? ffgl::fromU32(2) : fail();
    case ffgl::kGetFileParameterExtension:
        if (!ref || ref->index != kImage || ref->element >= 2) return ffgl::fromPtr(nullptr);
        return ffgl::fromPtr(kExtensions[ref->element]);
    // The answer is written into the caller's record. An unknown index still succeeds and gets 0
    // to 1.
    case ffgl::kGetRange: {
        auto* query = static_cast<ffgl::RangeQuery*>(input.p);
        if (!query) return fail();
        query->range = query->index < kFakeParamCount ? kParams[query->index].range : ffgl::Range{0.0f, 1.0f};
        return ok();
    }
    case ffgl::kGetParameterGroup: {
        auto* query = static_cast<ffgl::StringQuery*>(input.p);
        if (!query || query->buffer.maxToWrite == 0) return fail();
        const char* group = query->index == kGain ? "Look" : "";
        // The length is cut to the caller's limit and no closing zero is written: "Look" with room
        // for 3 bytes becomes "Loo". An empty group copies nothing, so the buffer keeps what it
        // held.
        const size_t n = std::min<size_t>(std::strlen(group), query->buffer.maxToWrite);
        std::memcpy(query->buffer.address, group, n);
        return ok();
    }
    default:
        return fail();
    }
}

} // namespace

FakeBehaviour& fakeBehaviour() {
    return behaviour;
}
FakeLog& fakeLog() {
    return log;
}

// The live instance count is reset as well, so call this with no instance alive, or later releases
// will throw the count off. Gains held by instances are not touched.
void resetFake() {
    behaviour = FakeBehaviour{};
    log = FakeLog{};
}

// Codes pass three stages: those that need no instance, then the parameter metadata, then those
// that work on an instance. Each code is logged first, so refused calls appear in the log too.
ffgl::Mixed fakePlugMain(uint32_t code, ffgl::Mixed input, void* instance) {
    log.codes.push_back(code);
    auto* self = static_cast<FakeInstance*>(instance);
    switch (code) {
    case ffgl::kGetInfo:
        return behaviour.infoFails ? failPointer() : ffgl::fromPtr(&kInfo);
    case ffgl::kInitialiseV2:
        return behaviour.initialiseFails ? fail() : ok();
    case ffgl::kDeinitialise:
        return ok();
    case ffgl::kGetExtendedInfo:
        return ffgl::fromPtr(&kExtended);
    case ffgl::kGetPluginCaps:
        switch (input.u) {
        case ffgl::kCapSetTime:
            return ffgl::fromU32(1);
        case ffgl::kCapMinimumInputFrames:
        case ffgl::kCapMaximumInputFrames:
            return ffgl::fromU32(1);
        default:
            return ffgl::fromU32(0);
        }
    case ffgl::kGetPluginShortName:
        return ffgl::fromPtr("Fake");
    case ffgl::kGetThumbnail:
        return fail();
    case ffgl::kInstantiateGL: {
        const auto* viewport = static_cast<const ffgl::Viewport*>(input.p);
        // loadGl comes last in the test, so it is skipped when the call is refused anyway, and it
        // must succeed before the GL calls below.
        if (behaviour.instantiateFails || !viewport || !loadGl()) return failPointer();
        log.instantiateViewport = *viewport;
        auto made = std::make_unique<FakeInstance>();
        made->vertexArray = createVertexArray();
        // Only the id is kept; kDeinstantiateGL wraps it in a GlTexture again to release it.
        GlTexture leak;
        leak.create(1, 1, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE);
        made->leakTexture = leak.id;
        if (made->vertexArray == 0 ||
            !buildProgram(made->blitProgram, shaders::fragmentSource(shaders::blitFragmentBody()).c_str()))
            return failPointer();
        ++log.liveInstances;
        // Ownership passes to the host, which hands the pointer back as instance; the matching
        // kDeinstantiateGL deletes it.
        return ffgl::fromPtr(made.release());
    }
    default:
        break;
    }
    // This list must match the cases in metadata(). A code added only there would fall through to
    // the instance switch and fail.
    if (code == ffgl::kGetNumParameters || code == ffgl::kGetParameterName ||
        code == ffgl::kGetParameterType || code == ffgl::kGetParameterDefault ||
        code == ffgl::kGetParameterUsage || code == ffgl::kGetNumParameterElements ||
        code == ffgl::kGetParameterVisibility || code == ffgl::kGetNumElementSeparators ||
        code == ffgl::kGetNumFileParameterExtensions || code == ffgl::kGetParameterElementName ||
        code == ffgl::kGetParameterElementValue || code == ffgl::kGetSeparatorElementIndex ||
        code == ffgl::kGetFileParameterExtension || code == ffgl::kGetRange ||
        code == ffgl::kGetParameterGroup)
        return metadata(code, input);

    if (!self) return fail();
    switch (code) {
    // The GL objects are released while self is still valid, so the host's GL context must be
    // current here. The pointer must not be used again afterwards.
    case ffgl::kDeinstantiateGL: {
        self->blitProgram.release();
        deleteVertexArray(self->vertexArray);
        GlTexture leak{self->leakTexture, 1, 1, GL_RGBA8};
        leak.release();
        delete self;
        --log.liveInstances;
        return ok();
    }
    case ffgl::kProcessOpenGL:
        return processFrame(*self, static_cast<const ffgl::ProcessRecord*>(input.p));
    case ffgl::kSetParameter:
        return setParameter(*self, static_cast<const ffgl::SetParameterRecord*>(input.p));
    case ffgl::kGetParameter:
        // Gain is read from the instance, but the label comes from the shared log, so its pointer
        // lasts only until the label is set again or the log is reset. Other parameters, Mode
        // included, cannot be read back.
        if (input.u == kGain) return ffgl::fromFloat(self->gain);
        if (input.u == kLabel) return ffgl::fromPtr(log.label.c_str());
        return fail();
    case ffgl::kGetParameterDisplay:
        std::snprintf(displayText, sizeof displayText, "%.2f", static_cast<double>(self->gain));
        return ffgl::fromPtr(displayText);
    case ffgl::kSetBeatInfo:
        if (!input.p) return fail();
        log.beat = *static_cast<const ffgl::BeatInfo*>(input.p);
        return ok();
    case ffgl::kSetParameterElementValue: {
        const auto* record = static_cast<const ffgl::SetElementRecord*>(input.p);
        if (!record || record->index != kAudio || record->element >= kFakeFftBins) return fail();
        // The list stays empty until the first bin arrives, then takes its full size with zeros,
        // so bins not yet sent read as 0. The element was checked against kFakeFftBins above,
        // which keeps the write in range.
        if (log.fft.size() < kFakeFftBins) log.fft.resize(kFakeFftBins, 0.0f);
        log.fft[record->element] = ffgl::toFloat(record->value);
        return ok();
    }
    case ffgl::kSetTime:
        if (!input.p) return fail();
        // Times are appended, not overwritten, so a test can check their order and number.
        log.times.push_back(*static_cast<const double*>(input.p));
        return ok();
    case ffgl::kSetHostInfo: {
        const auto* info = static_cast<const ffgl::HostInfo*>(input.p);
        // A missing record or name is still a success and leaves the logged host name unchanged.
        if (info && info->name) log.hostName = info->name;
        return ok();
    }
    case ffgl::kSetSampleRate:
        log.sampleRate = input.u;
        return ok();
    case ffgl::kResize:
        if (!input.p) return fail();
        log.resized = *static_cast<const ffgl::Viewport*>(input.p);
        return ok();
    default:
        return fail();
    }
}

} // namespace fx::test

#ifdef FX_FAKE_MODULE
// C linkage keeps the name plugMain unmangled so that a loader can look it up, and default
// visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input,
                                                                       void* instance) {
    return fx::test::fakePlugMain(code, input, instance);
}
#endif

// The headless host's side of the FFGL protocol. Every answer from the plug-in
// is treated as untrusted: failure pointers, nulls and absurd counts end a query
// quietly instead of being followed.
#include "host/plugin_host.h"

#include <algorithm>
#include <cstring>

namespace fx::host {
namespace {

// Drives a plug-in through its one entry point: start() fills the description, instantiate() uses
// it to make a GL instance, and that instance then takes parameters and frames. Host and instances
// share ownership of the module, so it outlives whichever goes first. A call with no loaded module
// answers kFail instead of jumping through null. GL objects are released by explicit calls, so the
// order of creating, handing over and releasing them matters throughout.
constexpr uint32_t kMaxParams = 1024;
// Bounds the lists of option elements, separators and file extensions, where each entry costs at
// least one call into the plug-in.
constexpr uint32_t kMaxListedElements = 4096;
// Per side, so a thumbnail buffer stays within 4096 * 4096 * 4 bytes, 64 MiB.
constexpr uint32_t kMaxThumbnailSide = 4096;

ffgl::Mixed none() {
    return ffgl::fromU32(0);
}

// Copies the characters at once, so the result does not depend on how long the plug-in keeps its
// buffer. A fail pointer gives an empty string.
std::string textOf(ffgl::Mixed answer) {
    if (isFailPointer(answer)) return {};
    return static_cast<const char*>(answer.p);
}

// Fixed-size fields of the info record are not terminated when full.
std::string fixedText(const char* field, size_t size) {
    // The size is tested before the byte is read, so a full four-byte field "ABCD" gives four
    // characters and the fifth byte is not touched.
    size_t length = 0;
    while (length < size && field[length] != '\0') ++length;
    return std::string(field, length);
}

GlViewport fullViewport(const HostFramebuffer& target) {
    return {0, 0, target.width, target.height};
}

} // namespace

bool isFailPointer(ffgl::Mixed answer) {
    return answer.p == nullptr || reinterpret_cast<uintptr_t>(answer.p) == ffgl::kFail;
}

// With duplicate names the lowest index wins, as start() appends parameters in index order. Test
// for -1 before casting the result to unsigned.
int32_t PluginDescription::find(const std::string& paramName) const {
    for (const ParamInfo& param : params)
        if (param.name == paramName) return static_cast<int32_t>(param.index);
    return -1;
}

// ---------------------------------------------------------------------------
// PluginHost

PluginHost::PluginHost(PluginModule loaded) : module(std::make_shared<PluginModule>(std::move(loaded))) {}

PluginHost::PluginHost(ffgl::PlugMainFn plugMain) : module(std::make_shared<PluginModule>(plugMain)) {}

// Only loads the module; start() must still succeed before instantiate() will work.
std::unique_ptr<PluginHost> PluginHost::open(const std::string& path, std::string* error) {
    PluginModule loaded;
    if (!loaded.load(path)) {
        if (error) *error = loaded.error();
        return nullptr;
    }
    return std::make_unique<PluginHost>(std::move(loaded));
}

// Sends no deinitialise itself; that is stop()'s job.
PluginHost::~PluginHost() = default;

// The instance stays null for module-wide codes; PluginInstance has its own call() that supplies
// the handle.
ffgl::Mixed PluginHost::call(uint32_t code, ffgl::Mixed input, void* instance) const {
    if (!module || !module->loaded()) return ffgl::fromU32(ffgl::kFail);
    return module->call(code, input, instance);
}

bool PluginHost::start(std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // Cleared first, so a start after stop() does not append the same parameters a second time.
    desc = PluginDescription{};
    isStarted = false;
    if (!module || !module->loaded()) return fail("no plug-in entry point");

    const ffgl::Mixed info = call(ffgl::kGetInfo, none());
    if (isFailPointer(info)) return fail("the plug-in gives no info record");
    ffgl::PluginInfo record;
    // A byte copy into host storage works whatever the alignment of the plug-in's pointer, and
    // later calls cannot change what is read from it.
    std::memcpy(&record, info.p, sizeof record);
    desc.apiMajor = record.apiMajor;
    desc.apiMinor = record.apiMinor;
    desc.uniqueId = fixedText(record.uniqueId, sizeof record.uniqueId);
    desc.name = fixedText(record.name, sizeof record.name);
    desc.type = record.type;

    // Anything but kSuccess ends the start. The fields copied above stay in desc, but isStarted
    // remains false, so instantiate() refuses.
    if (call(ffgl::kInitialiseV2, none()).u != ffgl::kSuccess)
        return fail("the plug-in refused to initialise");

    // Optional: without this record the version stays 0.0 and both texts stay empty.
    const ffgl::Mixed extended = call(ffgl::kGetExtendedInfo, none());
    if (!isFailPointer(extended)) {
        ffgl::ExtendedInfo ext;
        std::memcpy(&ext, extended.p, sizeof ext);
        desc.versionMajor = ext.versionMajor;
        desc.versionMinor = ext.versionMinor;
        if (ext.description) desc.description = ext.description;
        if (ext.about) desc.about = ext.about;
    }
    // Capability answers are kept raw, a fail code included; instantiate() takes only a capSetTime
    // of exactly 1 as a yes.
    desc.capSetTime = call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapSetTime)).u;
    desc.capTopLeft = call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapTopLeftTextureOrientation)).u;
    desc.minInputs = call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapMinimumInputFrames)).u;
    desc.maxInputs = call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapMaximumInputFrames)).u;
    desc.shortName = textOf(call(ffgl::kGetPluginShortName, none()));

    uint32_t count = call(ffgl::kGetNumParameters, none()).u;
    // Tested before the cap, or min() would turn a refusal into 1024 parameters.
    if (count == ffgl::kFail) count = 0;
    count = std::min(count, kMaxParams);
    for (uint32_t i = 0; i < count; ++i) {
        ParamInfo param;
        param.index = i;
        param.name = textOf(call(ffgl::kGetParameterName, ffgl::fromU32(i)));
        param.type = call(ffgl::kGetParameterType, ffgl::fromU32(i)).u;
        const ffgl::Mixed def = call(ffgl::kGetParameterDefault, ffgl::fromU32(i));
        // The same answer is either a pointer or a float, so the type must have been fetched
        // before it is read.
        if (param.isText())
            param.defaultText = textOf(def);
        else
            param.defaultValue = ffgl::toFloat(def);

        // The plug-in writes through the pointer, so the result is taken over only on success;
        // otherwise param keeps its own 0 to 1.
        ffgl::RangeQuery range{i, {0.0f, 1.0f}};
        if (call(ffgl::kGetRange, ffgl::fromPtr(&range)).u == ffgl::kSuccess) param.range = range.range;
        const uint32_t usage = call(ffgl::kGetParameterUsage, ffgl::fromU32(i)).u;
        param.usage = usage == ffgl::kFail ? 0 : usage;

        // Other types keep the default elementCount of 1.
        if (param.type == ffgl::kTypeOption || param.type == ffgl::kTypeBuffer) {
            const uint32_t elements = call(ffgl::kGetNumParameterElements, ffgl::fromU32(i)).u;
            param.elementCount = elements == ffgl::kFail ? 0 : elements;
        }
        if (param.type == ffgl::kTypeOption) {
            // Only the list is capped: a plug-in that claims 10000 elements has elementCount 10000
            // and 4096 entries in elements.
            const uint32_t listed = std::min(param.elementCount, kMaxListedElements);
            for (uint32_t e = 0; e < listed; ++e) {
                ffgl::ElementRef ref{i, e};
                ParamElement element;
                element.name = textOf(call(ffgl::kGetParameterElementName, ffgl::fromPtr(&ref)));
                element.value = ffgl::toFloat(call(ffgl::kGetParameterElementValue, ffgl::fromPtr(&ref)));
                param.elements.push_back(element);
            }
            const uint32_t separators =
                std::min(call(ffgl::kGetNumElementSeparators, ffgl::fromU32(i)).u, kMaxListedElements);
            for (uint32_t s = 0; s < separators; ++s) {
                // Here the second field is the position in the list of separators; the answer is
                // the element index.
                ffgl::ElementRef ref{i, s};
                const uint32_t at = call(ffgl::kGetSeparatorElementIndex, ffgl::fromPtr(&ref)).u;
                if (at != ffgl::kFail) param.separators.push_back(at);
            }
        }
        if (param.type == ffgl::kTypeFile) {
            const uint32_t extensions =
                std::min(call(ffgl::kGetNumFileParameterExtensions, ffgl::fromU32(i)).u, kMaxListedElements);
            for (uint32_t e = 0; e < extensions; ++e) {
                ffgl::ElementRef ref{i, e};
                param.fileExtensions.push_back(
                    textOf(call(ffgl::kGetFileParameterExtension, ffgl::fromPtr(&ref))));
            }
        }
        // Any nonzero answer counts as visible, so a plug-in that fails this query keeps its
        // parameters shown.
        param.visible = call(ffgl::kGetParameterVisibility, ffgl::fromU32(i)).u != 0;

        // The plug-in writes at most maxToWrite characters and no terminator.
        char group[257] = {};
        // Offers 256 of the 257 zeroed bytes, so the last one still ends the text when the plug-in
        // fills the rest.
        ffgl::StringQuery query{i, {group, 256}};
        if (call(ffgl::kGetParameterGroup, ffgl::fromPtr(&query)).u == ffgl::kSuccess) param.group = group;
        desc.params.push_back(std::move(param));
    }

    // Two passes: a null buffer asks for the size, then a buffer of that size is filled. The size
    // is checked in between, before it decides an allocation.
    ffgl::ThumbnailQuery thumb{0, 0, nullptr};
    if (call(ffgl::kGetThumbnail, ffgl::fromPtr(&thumb)).u == ffgl::kSuccess && thumb.width > 0 &&
        thumb.height > 0 && thumb.width <= kMaxThumbnailSide && thumb.height <= kMaxThumbnailSide) {
        std::vector<uint8_t> pixels(static_cast<size_t>(thumb.width) * thumb.height * 4);
        ffgl::ThumbnailQuery fetch{thumb.width, thumb.height, pixels.data()};
        if (call(ffgl::kGetThumbnail, ffgl::fromPtr(&fetch)).u == ffgl::kSuccess) {
            // Set only after the fetch succeeds, so a refusal leaves a size of 0 x 0 and no
            // pixels.
            desc.thumbnailWidth = thumb.width;
            desc.thumbnailHeight = thumb.height;
            desc.thumbnail = std::move(pixels);
        }
    }
    isStarted = true;
    return true;
}

// Every check that needs no plug-in comes first, then the framebuffer, then the instance. A null
// result means failure, with the reason in error when the caller passed one.
std::unique_ptr<PluginInstance> PluginHost::instantiate(int32_t width, int32_t height,
                                                        const InstanceOptions& options, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<PluginInstance> {
        if (error) *error = why;
        return nullptr;
    };
    if (!isStarted) return fail("start() has not succeeded");
    if (width <= 0 || height <= 0) return fail("empty viewport");
    if (!loadGl()) return fail("no usable GL context is current");

    // The host's framebuffer exists and is bound before the plug-in sees GL.
    HostFramebuffer target;
    if (!target.create(width, height)) return fail("cannot make the host framebuffer");
    GlStateHarness::reset(target.fbo, fullViewport(target));

    ffgl::Viewport viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    const ffgl::Mixed handle = call(ffgl::kInstantiateGL, ffgl::fromPtr(&viewport));
    if (isFailPointer(handle)) {
        // No PluginInstance owns the framebuffer yet, so this path has to release it by hand.
        target.release();
        return fail("the plug-in refused to instantiate");
    }

    // Plain new, because the constructor is private and open to this class only as a friend. From
    // here on the destructor deinstantiates the handle on every return.
    std::unique_ptr<PluginInstance> made(new PluginInstance(module, handle.p, desc.capSetTime == 1));
    // Hands over the GL objects by copying their names; made releases them, so the local target
    // must not be released after this.
    made->target = target;
    // A failure here destroys made, which deinstantiates the plug-in and frees the framebuffer.
    if (!made->setInput(makeTestCard(width, height))) return fail("cannot make the input texture");

    if (options.sendHostInfo) {
        ffgl::HostInfo info{"Trellan headless host", "1.0"};
        made->call(ffgl::kSetHostInfo, ffgl::fromPtr(&info));
        made->call(ffgl::kSetSampleRate, ffgl::fromU32(48000));
    }
    // Results are ignored: a plug-in that refuses one of its own defaults still gets an instance.
    if (options.pushDefaults) {
        for (const ParamInfo& param : desc.params) {
            if (param.type == ffgl::kTypeBuffer) continue;
            if (param.isText())
                made->setText(param.index, param.defaultText);
            else
                made->setParam(param.index, param.defaultValue);
        }
    }
    return made;
}

// The flag drops before the call, so even a refused deinitialise leaves the host stopped and in
// need of start(). Also false when it was not started.
bool PluginHost::stop() {
    if (!isStarted) return false;
    isStarted = false;
    return call(ffgl::kDeinitialise, none()).u == ffgl::kSuccess;
}

// ---------------------------------------------------------------------------
// PluginInstance

PluginInstance::PluginInstance(std::shared_ptr<PluginModule> owner, void* handle, bool setTimeWanted)
    : module(std::move(owner)), instance(handle), capSetTime(setTimeWanted) {}

// The plug-in goes first, while the framebuffer and input texture still exist. After an earlier
// deinstantiate() or abandon() only the host's own GL objects are left to release.
PluginInstance::~PluginInstance() {
    deinstantiate();
    harness.release();
    inputTexture.release();
    target.release();
}

// Once the handle is null, calls answer kFail without reaching the plug-in.
ffgl::Mixed PluginInstance::call(uint32_t code, ffgl::Mixed input) const {
    if (!instance || !module || !module->loaded()) return ffgl::fromU32(ffgl::kFail);
    return module->call(code, input, instance);
}

bool PluginInstance::setParam(uint32_t index, float value) {
    // A local record, valid only for the length of the call.
    ffgl::SetParameterRecord record{index, ffgl::fromFloat(value)};
    return call(ffgl::kSetParameter, ffgl::fromPtr(&record)).u == ffgl::kSuccess;
}

bool PluginInstance::setText(uint32_t index, const std::string& text) {
    // The plug-in copies the text during the call; the host keeps ownership.
    ffgl::SetParameterRecord record{index, ffgl::fromPtr(text.c_str())};
    return call(ffgl::kSetParameter, ffgl::fromPtr(&record)).u == ffgl::kSuccess;
}

float PluginInstance::getParam(uint32_t index) const {
    return ffgl::toFloat(call(ffgl::kGetParameter, ffgl::fromU32(index)));
}

// Meant for text and file parameters; other types answer with a number, which textOf() would
// follow as an address.
std::string PluginInstance::getText(uint32_t index) const {
    return textOf(call(ffgl::kGetParameter, ffgl::fromU32(index)));
}

std::string PluginInstance::display(uint32_t index) const {
    return textOf(call(ffgl::kGetParameterDisplay, ffgl::fromU32(index)));
}

bool PluginInstance::setBeat(float bpm, float barPhase) {
    ffgl::BeatInfo beat{bpm, barPhase};
    return call(ffgl::kSetBeatInfo, ffgl::fromPtr(&beat)).u == ffgl::kSuccess;
}

bool PluginInstance::setFftElement(uint32_t index, uint32_t element, float value) {
    ffgl::SetElementRecord record{index, element, ffgl::fromFloat(value)};
    return call(ffgl::kSetParameterElementValue, ffgl::fromPtr(&record)).u == ffgl::kSuccess;
}

// The call stands left of `&& all`, so one refused element does not stop the later ones from being
// sent. An empty list gives true.
bool PluginInstance::setFft(uint32_t index, const std::vector<float>& bins) {
    bool all = true;
    for (size_t e = 0; e < bins.size(); ++e)
        all = setFftElement(index, static_cast<uint32_t>(e), bins[e]) && all;
    return all;
}

// Sent whatever capSetTime says. It also moves the clock that processFrame() advances: after
// setTime(2.0), a default frame sends about 2.0167 if the plug-in wants time.
bool PluginInstance::setTime(double seconds) {
    hostTime = seconds;
    return call(ffgl::kSetTime, ffgl::fromPtr(&hostTime)).u == ffgl::kSuccess;
}

// The new framebuffer is made before the old one is released, so a failed creation leaves the
// instance as it was. If the plug-in refuses the resize, the result is false but the new
// framebuffer stays. The input texture keeps its size.
bool PluginInstance::resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth <= 0 || newHeight <= 0) return false;
    HostFramebuffer resized;
    if (!resized.create(newWidth, newHeight)) return false;
    target.release();
    target = resized;
    GlStateHarness::reset(target.fbo, fullViewport(target));
    ffgl::Viewport viewport{0, 0, static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight)};
    return call(ffgl::kResize, ffgl::fromPtr(&viewport)).u == ffgl::kSuccess;
}

// The old texture is released only once the new one exists, so a failure keeps the previous input.
bool PluginInstance::setInput(const Image& image, int32_t allocWidth, int32_t allocHeight) {
    InputTexture made;
    if (!made.create(image, allocWidth, allocHeight)) return false;
    inputTexture.release();
    inputTexture = made;
    return true;
}

// Clears, sends the time, then makes the process call between the two state checks. Without a live
// instance or a framebuffer it returns the default result, kFail, and calls nothing.
FrameResult PluginInstance::processFrame(const FrameOptions& options) {
    FrameResult frame;
    if (!instance || target.fbo == 0) return frame;

    // An inset, odd-sized viewport when checking state, so a plug-in that
    // "restores" the full framebuffer instead of what it found is caught.
    GlViewport viewport = fullViewport(target);
    // A 640 x 480 target gives {1, 3, 636, 475}. The size test keeps the inset positive: the
    // smallest case, 9 x 9, gives 5 x 4.
    if (options.checkGlState && target.width > 8 && target.height > 8)
        viewport = {1, 3, target.width - 4, target.height - 5};
    // An explicit viewport wins over both choices above and is passed on as given.
    if (options.viewport) viewport = *options.viewport;
    frame.viewport = viewport;

    GlStateHarness::reset(target.fbo, fullViewport(target));
    if (options.clear)
        clearTo(options.clearColor[0], options.clearColor[1], options.clearColor[2], options.clearColor[3]);
    // A second reset after the clear, so the plug-in finds this frame's viewport and not the full
    // one.
    GlStateHarness::reset(target.fbo, viewport);

    // The clock advances before it is sent, so a new instance's first default frame carries 1/60,
    // not 0.
    if (capSetTime) {
        hostTime += options.timeStep;
        call(ffgl::kSetTime, ffgl::fromPtr(&hostTime));
    }

    // process will point at slots, and slots at record, so both must stay in scope until the
    // process call returns.
    ffgl::TextureRecord record = inputTexture.record();
    ffgl::TextureRecord* slots[1] = {options.nullInputEntry ? nullptr : &record};
    ffgl::ProcessRecord process{};
    // The record starts zeroed, so a skipped branch means no inputs. withInput = false wins over
    // nullInputEntry, and a null entry needs no texture.
    if (options.withInput && (inputTexture.id != 0 || options.nullInputEntry)) {
        process.numInputTextures = 1;
        process.inputTextures = slots;
    }
    process.hostFbo = target.fbo;

    // Keep host GL work out of the span between dirty() and check(), or its changes could be
    // reported as the plug-in's.
    if (options.checkGlState) harness.dirty(target.fbo, viewport);
    frame.result = call(ffgl::kProcessOpenGL, ffgl::fromPtr(&process)).u;
    if (options.checkGlState) frame.stateProblems = harness.check(target.fbo, viewport);
    // Must follow the check, which needs the state just as the plug-in left it.
    GlStateHarness::reset(target.fbo, fullViewport(target));
    return frame;
}

Image PluginInstance::readPixels() const {
    return target.read();
}

// The handle is dropped even when the plug-in refuses, so the code is sent at most once and a
// second call returns false.
bool PluginInstance::deinstantiate() {
    if (!instance) return false;
    const bool ok = call(ffgl::kDeinstantiateGL, none()).u == ffgl::kSuccess;
    instance = nullptr;
    return ok;
}

} // namespace fx::host

// Dispatcher of the FFGL 2.x entry point. Every pointer, index and record the
// host hands over is checked here before an instance sees it; no exception
// crosses back into the host.
#include "ffgl/dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace ffgl {
namespace {

// Process-wide slots. Hosts call the library-level codes from one thread;
// only the range flag is read from frame code, hence atomic.
const PluginDescription* gDescription = nullptr;
Instance* gPrototype = nullptr;

// A host may unload the module without deinitialising it (a quick probe of
// the info does): the prototype then goes with the module's statics instead
// of being left behind in the host's heap.
struct PrototypeOwner {
    PrototypeOwner() = default;
    PrototypeOwner(const PrototypeOwner&) = delete;
    PrototypeOwner& operator=(const PrototypeOwner&) = delete;
    ~PrototypeOwner() {
        delete gPrototype;
        gPrototype = nullptr;
    }
} gPrototypeOwner;
std::atomic<bool> gHostUsesRanges{false};
std::atomic<LogFn> gLog{nullptr};

// Every instance handed to the host and not yet taken back. The protocol
// passes handles back as bare pointers; one we never gave out, or already
// deleted, must not be followed. Locked because hosts may call parameter
// codes from other threads than the frame.
std::mutex gLiveMutex;
std::vector<const void*> gLive;

void addLive(const Instance* inst) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    gLive.push_back(inst);
}

// False when the handle was not live; it is no longer live afterwards.
bool removeLive(const Instance* inst) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    auto it = std::find(gLive.begin(), gLive.end(), inst);
    if (it == gLive.end()) return false;
    gLive.erase(it);
    return true;
}

bool isLive(const void* handle) {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    return std::find(gLive.begin(), gLive.end(), handle) != gLive.end();
}

Mixed fail() {
    return fromU32(kFail);
}
Mixed success() {
    return fromU32(kSuccess);
}
// Pointer answers fail with FF_FAIL widened, which hosts test in the low half.
Mixed failPointer() {
    Mixed m;
    m.p = nullptr;
    m.u = kFail;
    return m;
}

Instance* ensurePrototype() {
    if (!gPrototype && gDescription && gDescription->createInstance)
        gPrototype = gDescription->createInstance();
    return gPrototype;
}

// Codes answered per instance when the host names one, else by the prototype.
Instance* instanceOrPrototype(void* instance) {
    return instance ? static_cast<Instance*>(instance) : ensurePrototype();
}

const ParamDecl* metaParam(uint32_t index) {
    Instance* proto = ensurePrototype();
    return proto ? proto->param(index) : nullptr;
}

Mixed instantiate(const Viewport* viewport) {
    if (!viewport || !gDescription || !gDescription->createInstance) return failPointer();
    if (!ensurePrototype()) return failPointer();
    Instance* inst = gDescription->createInstance();
    if (!inst) return failPointer();
    for (uint32_t i = 0; i < gPrototype->paramCount(); ++i) {
        const ParamDecl& decl = *gPrototype->param(i);
        uint32_t r = decl.isTextual() ? inst->SetTextParameter(i, decl.defaultText.c_str())
                                      : inst->SetFloatParameter(i, hostDefault(decl));
        if (r != kSuccess) {
            delete inst;
            return failPointer();
        }
    }
    if (!gDescription->loadGl || !gDescription->loadGl()) {
        delete inst;
        return failPointer();
    }
    if (inst->InitGL(viewport) != kSuccess) {
        inst->DeInitGL();
        delete inst;
        return failPointer();
    }
    try {
        addLive(inst);
    } catch (...) {
        inst->DeInitGL();
        delete inst;
        return failPointer();
    }
    return fromPtr(inst);
}

Mixed deinstantiate(Instance* inst) {
    if (!removeLive(inst)) return fail();
    if (inst->connected) inst->connected = false;
    inst->DeInitGL();
    delete inst;
    return success();
}

Mixed copyString(const StringQuery* q, const std::string& text) {
    if (!q || !q->buffer.address || q->buffer.maxToWrite == 0) return fail();
    size_t n = std::min<size_t>(text.size(), q->buffer.maxToWrite);
    std::memcpy(q->buffer.address, text.data(), n);
    return success();
}

Mixed dispatchUnsafe(uint32_t code, Mixed input, void* instance) {
    Instance* inst = static_cast<Instance*>(instance);
    switch (code) {
    case kGetInfo:
        return gDescription ? fromPtr(&gDescription->info) : failPointer();

    case kGetExtendedInfo: {
        if (!gDescription) return failPointer();
        static ExtendedInfo ext;
        ext = ExtendedInfo{gDescription->versionMajor,
                           gDescription->versionMinor,
                           gDescription->description,
                           gDescription->about,
                           0,
                           nullptr};
        return fromPtr(&ext);
    }

    case kInitialiseV2:
        return ensurePrototype() ? success() : fail();

    case kDeinitialise:
        if (!gDescription) return fail();
        delete gPrototype;
        gPrototype = nullptr;
        if (gDescription->onUnload) gDescription->onUnload();
        return success();

    case kGetNumParameters: {
        Instance* proto = ensurePrototype();
        return proto ? fromU32(proto->paramCount()) : fail();
    }

    case kGetParameterName: {
        const ParamDecl* d = metaParam(input.u);
        return d ? fromPtr(d->name.c_str()) : fromPtr(nullptr);
    }

    case kGetParameterDefault: {
        const ParamDecl* d = metaParam(input.u);
        if (!d) return fail();
        return d->isTextual() ? fromPtr(d->defaultText.c_str()) : fromFloat(hostDefault(*d));
    }

    case kGetParameterType: {
        const ParamDecl* d = metaParam(input.u);
        return d ? fromU32(d->type) : fail();
    }

    case kGetParameterUsage: {
        const ParamDecl* d = metaParam(input.u);
        return d ? fromU32(d->usage) : fail();
    }

    case kGetNumParameterElements: {
        Instance* owner = instanceOrPrototype(instance);
        const ParamDecl* d = owner ? owner->param(input.u) : nullptr;
        return d ? fromU32(d->elementCount()) : fail();
    }

    case kGetParameterElementName: {
        const auto* ref = static_cast<const ElementRef*>(input.p);
        Instance* owner = instanceOrPrototype(instance);
        const ParamDecl* d = (ref && owner) ? owner->param(ref->index) : nullptr;
        if (!d || d->type != kTypeOption || ref->element >= d->elements.size()) return fromPtr(nullptr);
        return fromPtr(d->elements[ref->element].name.c_str());
    }

    case kGetParameterElementValue: {
        const auto* ref = static_cast<const ElementRef*>(input.p);
        Instance* owner = instanceOrPrototype(instance);
        const ParamDecl* d = (ref && owner) ? owner->param(ref->index) : nullptr;
        if (!d) return fail();
        if (d->type == kTypeOption && ref->element < d->elements.size())
            return fromFloat(d->elements[ref->element].value);
        if (d->type == kTypeBuffer && ref->element < d->bufferElements)
            return fromFloat(owner->GetBufferElement(ref->index, ref->element));
        return fail();
    }

    case kGetParameterVisibility: {
        Instance* owner = instanceOrPrototype(instance);
        const ParamDecl* d = owner ? owner->param(input.u) : nullptr;
        return d ? fromU32(d->visible ? 1u : 0u) : fail();
    }

    case kGetRange: {
        // Asking for any range is how a 2.1 host says it speaks in real units.
        gHostUsesRanges.store(true);
        auto* q = static_cast<RangeQuery*>(input.p);
        if (!q) return fail();
        const ParamDecl* d = metaParam(q->index);
        q->range = (d && d->hasRange) ? d->range : Range{0.0f, 1.0f};
        return success();
    }

    case kGetNumFileParameterExtensions: {
        const ParamDecl* d = metaParam(input.u);
        return fromU32(d && d->type == kTypeFile ? static_cast<uint32_t>(d->fileExtensions.size()) : 0u);
    }

    case kGetFileParameterExtension: {
        const auto* ref = static_cast<const ElementRef*>(input.p);
        const ParamDecl* d = ref ? metaParam(ref->index) : nullptr;
        if (!d || d->type != kTypeFile || ref->element >= d->fileExtensions.size()) return fromPtr(nullptr);
        return fromPtr(d->fileExtensions[ref->element].c_str());
    }

    case kGetParameterGroup: {
        const auto* q = static_cast<const StringQuery*>(input.p);
        if (!q) return fail();
        const ParamDecl* d = metaParam(q->index);
        return d ? copyString(q, d->group) : fail();
    }

    case kGetNumElementSeparators:
        return fromU32(0);

    case kGetSeparatorElementIndex:
        return fail();

    case kGetPluginShortName:
        return fromPtr(nullptr);

    case kGetThumbnail:
        // No embedded thumbnail; the host draws its own.
        if (auto* q = static_cast<ThumbnailQuery*>(input.p)) {
            q->width = 0;
            q->height = 0;
        }
        return fail();

    case kGetPluginCaps: {
        if (!gDescription) return fail();
        uint32_t inputs = gDescription->info.type == kSource ? 0u : 1u;
        if (Instance* proto = ensurePrototype()) {
            if (input.u == kCapMinimumInputFrames) return fromU32(proto->minInputs());
            if (input.u == kCapMaximumInputFrames) return fromU32(proto->maxInputs());
        }
        if (input.u == kCapMinimumInputFrames || input.u == kCapMaximumInputFrames) return fromU32(inputs);
        if (input.u == kCapSetTime) return fromU32(1);
        return fromU32(0);
    }

    case kInstantiateGL:
        return instantiate(static_cast<const Viewport*>(input.p));

    default:
        break;
    }

    // Everything below acts on one instance.
    if (!inst) {
        if (code == kGetParameterDisplay) return failPointer();
        return fail();
    }

    switch (code) {
    case kDeinstantiateGL:
        return deinstantiate(inst);

    case kProcessOpenGL:
        if (!inst->connected) {
            inst->connected = true;
            inst->Connect();
        }
        return fromU32(inst->ProcessOpenGL(static_cast<const ProcessRecord*>(input.p)));

    case kSetParameter: {
        const auto* rec = static_cast<const SetParameterRecord*>(input.p);
        if (!rec) return fail();
        const ParamDecl* d = inst->param(rec->index);
        if (d && d->isTextual())
            return fromU32(inst->SetTextParameter(rec->index, static_cast<const char*>(rec->value.p)));
        return fromU32(inst->SetFloatParameter(rec->index, toFloat(rec->value)));
    }

    case kGetParameter: {
        const ParamDecl* d = inst->param(input.u);
        if (d && d->isTextual()) return fromPtr(inst->GetTextParameter(input.u));
        return fromFloat(inst->GetFloatParameter(input.u));
    }

    case kGetParameterDisplay:
        return fromPtr(inst->GetParameterDisplay(input.u));

    case kSetParameterElementValue: {
        const auto* rec = static_cast<const SetElementRecord*>(input.p);
        const ParamDecl* d = rec ? inst->param(rec->index) : nullptr;
        if (!d || d->type != kTypeBuffer || rec->element >= d->bufferElements) return fail();
        float v = toFloat(rec->value);
        // A non-finite bin would poison every band that reads it; drop it.
        if (!(v == v) || v - v != 0.0f) return fail();
        return fromU32(inst->SetBufferElement(rec->index, rec->element, v));
    }

    case kSetBeatInfo: {
        const auto* rec = static_cast<const BeatInfo*>(input.p);
        return rec ? fromU32(inst->SetBeatInfo(rec->bpm, rec->barPhase)) : fail();
    }

    case kSetHostInfo: {
        const auto* rec = static_cast<const HostInfo*>(input.p);
        return rec ? fromU32(inst->SetHostInfo(rec->name, rec->version)) : fail();
    }

    case kSetSampleRate:
        return fromU32(inst->SetSampleRate(input.u));

    case kSetTime: {
        const auto* t = static_cast<const double*>(input.p);
        return t ? fromU32(inst->SetHostTime(*t)) : fail();
    }

    case kGetInputStatus:
        return fromU32(inst->GetInputStatus(input.u));

    case kConnect:
        return fromU32(inst->Connect());

    case kDisconnect:
        return fromU32(inst->Disconnect());

    case kResize:
        return fromU32(inst->Resize(static_cast<const Viewport*>(input.p)));

    case kGetParameterEvents: {
        // Our parameters never change on their own, so there is never an event.
        auto* q = static_cast<ParamEventsQuery*>(input.p);
        if (!q) return fail();
        q->numEvents = 0;
        return success();
    }

    case kGetParameterDisplayName: {
        const auto* q = static_cast<const StringQuery*>(input.p);
        if (!q || !inst->param(q->index)) return fail();
        return copyString(q, std::string()); // empty: the host shows the normal name
    }

    case kEnablePluginCap:
        return fail(); // top-left textures are not supported

    default:
        return fail();
    }
}

} // namespace

void registerPlugin(const PluginDescription& description) {
    gDescription = &description;
}

Mixed dispatch(uint32_t code, Mixed input, void* instance) {
    // A handle that is not one of our live instances counts as none: some
    // hosts pass the FF_FAIL pointer back after a failed instantiate, others
    // a handle they already deinstantiated.
    if (instance && !isLive(instance)) instance = nullptr;
    try {
        return dispatchUnsafe(code, input, instance);
    } catch (...) {
        return code == kInstantiateGL || code == kGetParameterDisplay ? failPointer() : fail();
    }
}

void adoptInstanceForTests(Instance* instance) {
    addLive(instance);
}
void forgetInstanceForTests(Instance* instance) {
    removeLive(instance);
}

bool hostUsesRanges() {
    return gHostUsesRanges.load(std::memory_order_relaxed);
}
void resetHostUsesRangesForTests() {
    gHostUsesRanges.store(false);
}

void setLogCallback(LogFn fn) {
    gLog.store(fn);
}
LogFn logCallback() {
    return gLog.load();
}

Instance* prototype() {
    return gPrototype;
}

float hostDefault(const ParamDecl& decl) {
    if (decl.hasRange && !hostUsesRanges() && decl.range.max > decl.range.min) {
        float t = (decl.defaultValue - decl.range.min) / (decl.range.max - decl.range.min);
        return std::min(1.0f, std::max(0.0f, t));
    }
    return decl.defaultValue;
}

} // namespace ffgl

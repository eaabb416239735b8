// Fuzz bytes to plugMain calls. Each call takes an operation byte, a handle
// (a live instance, one already deinstantiated, the FF_FAIL pointer, the
// prototype, a buffer of fuzz bytes, any bits) and an input built for its
// code: records of their exact size in blocks of their own, with every pointer
// field pointing at valid memory or null; strings end only where their block
// ends. A zero byte means the plain, valid choice (fuzz_bytes.h), so a run of
// zeros after an instantiate is a run of good frames.
#include "fuzz/protocol_sequence.h"

#include "fuzz/fuzz_bytes.h"

#include "ffgl/abi.h"
#include "ffgl/dispatch.h"
#include "render/gl.h"
#include "slices/slice_source.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Turns a byte string into at most 64 steps and judges plugMain's answers against a small model of
// which handles are live. runProtocolSequence wraps the bytes in a Sequence; each step reads an
// operation, then a handle, then the input for that code, and instanceCode either handles the code
// or leaves it to libraryCode. Inputs are built in an Arena that lasts as long as the Sequence,
// calls go through call(), and a failed expect() aborts the process. useLayoutForSlices has to run
// before the first sequence, or the layout path offered as text is empty. The parameter types are
// read once and shared by all sequences.
extern "C" ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance);

namespace fuzz {
namespace {

using ffgl::Mixed;

// Counts steps rather than calls: a step that arms a GL failure or skips an instantiate uses one
// up too. Bytes left after the last step are ignored.
constexpr size_t kMaxCalls = 64;
constexpr size_t kMaxLiveInstances = 4;
// The plug-in's own count is checked against this number, so a change to its parameter table has
// to be made here as well.
constexpr uint32_t kHostParams = 48;
constexpr uint32_t kAudioIndex = 47;
constexpr uint32_t kAudioBins = 2048;
// Length in characters, without the terminator. kMaxFuzzText goes well past it so that the cut at
// this limit is exercised.
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxDisplay = 31;
constexpr size_t kMaxFuzzText = 9000;

// Every code the dispatcher answers, those a host sends most first; any other
// code must fail.
constexpr uint32_t kCodes[] = {17, 18, 8,  9,  7,  38, 37, 19, 23, 20, 2,  34, 41, 0,
                               4,  5,  6,  10, 13, 15, 16, 21, 22, 31, 32, 33, 35, 36,
                               39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
// Comes to 40. step() takes its byte modulo 42, so 40 means an undefined code and 41 a scripted GL
// failure. As 256 = 6 * 42 + 4, the first four codes in the table each get seven byte values and
// the rest six.
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

// The file the slices come from, offered among the texts a host may send.
std::string gLayoutPath;

// Aborting is what makes libFuzzer stop and keep the input that led here.
[[noreturn]] void broken(const char* what, uint32_t code) {
    std::fprintf(stderr, "protocol fuzz: %s (code %u)\n", what, code);
    std::abort();
}

void expect(bool ok, const char* what, uint32_t code) {
    if (!ok) broken(what, code);
}

// TRELLAN_FUZZ_TRACE=1 prints every call, to read what a reproducer does.
const bool kTrace = std::getenv("TRELLAN_FUZZ_TRACE") != nullptr;

// The trace line needs the result, so it is printed after the call returns. When plugMain itself
// crashes, the last line printed is the call before it.
Mixed call(uint32_t code, Mixed input, void* instance) {
    const Mixed r = plugMain(code, input, instance);
    if (kTrace) std::fprintf(stderr, "plugMain(%u, %p, %p) -> %p\n", code, input.p, instance, r.p);
    return r;
}

// An answer can be neither fail nor success, such as a pointer, a count or a float. That is why
// some checks ask for isSuccess and others just for !isFail.
bool isFail(Mixed m) {
    return m.u == ffgl::kFail;
}
bool isSuccess(Mixed m) {
    return m.u == ffgl::kSuccess;
}

// Declared types by host index, read once from the plug-in itself.
const std::vector<uint32_t>& paramTypes() {
    // Filled on first use, possibly in the middle of a sequence, with a null instance because
    // types do not depend on one. Later sequences reuse the table, so libraryCode can notice a
    // type that changes between calls.
    static const std::vector<uint32_t> types = [] {
        std::vector<uint32_t> t;
        expect(call(ffgl::kGetNumParameters, ffgl::fromU32(0), nullptr).u == kHostParams, "parameter count",
               4);
        for (uint32_t i = 0; i < kHostParams; ++i)
            t.push_back(call(ffgl::kGetParameterType, ffgl::fromU32(i), nullptr).u);
        return t;
    }();
    return types;
}

bool isText(uint32_t index) {
    // The index may be any 32-bit number, so this test has to come before the vector is indexed.
    if (index >= kHostParams) return false;
    const uint32_t type = paramTypes()[index];
    return type == ffgl::kTypeText || type == ffgl::kTypeFile;
}

// Owns the blocks of one input. Each block is exactly as large as asked, so a
// read past a record or a string is a sanitizer report, not a quiet success.
class Arena {
public:
    void* block(size_t bytes) {
        // make_unique zeroes the bytes, so a record starts out as all zeros. A request for 0 bytes
        // still allocates one, which gives the caller a non-null address. Growing the vector moves
        // the owning pointers and not the blocks, so addresses handed out earlier stay valid.
        blocks_.push_back(std::make_unique<unsigned char[]>(bytes ? bytes : 1));
        return blocks_.back().get();
    }
    // No constructor runs, so T has to be a plain data type for which zeroed or copied bytes are a
    // usable value.
    template <class T> T* record() { return static_cast<T*>(block(sizeof(T))); }
    template <class T> T* rawRecord(Bytes& in) {
        T* t = record<T>();
        in.copy(t, sizeof(T));
        return t;
    }
    // Null, a word a host would send, fuzz bytes, or a long run of one byte;
    // terminated only at the end of its block.
    const char* text(Bytes& in) {
        static const char* const kWords[] = {"", "Wall Left", "left; CENTER ,", "Floor", ",;"};
        std::string s;
        switch (in.below(5)) {
        case 0:
            s = kWords[in.below(5)];
            break;
        case 1:
            s = gLayoutPath;
            break;
        case 2:
            return nullptr;
        case 3:
            // The | 1 makes the byte odd and therefore never zero, so the run has no early
            // terminator and its C-string length is exactly the chosen one, from 0 to 9000.
            s.assign(in.below(kMaxFuzzText + 1), static_cast<char>(in.byte() | 1));
            break;
        default:
            // Fuzz bytes may contain zeros, so a reader of C strings can stop long before the end
            // of the block. setParameter allows for this by measuring with strnlen.
            s.resize(in.below(kMaxFuzzText + 1));
            in.copy(s.data(), s.size());
            break;
        }
        auto* p = static_cast<char*>(block(s.size() + 1));
        std::memcpy(p, s.data(), s.size());
        p[s.size()] = '\0';
        return p;
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

// The special values and the raw ones can be infinite or NaN, so callers that predict an answer
// test the value with std::isfinite first. Zero bytes lead to the first case and give 0.0; a byte
// of 51 there gives 0.2 and 255 gives 1.0.
float hostFloat(Bytes& in) {
    static const float kSpecial[] = {0.0f,
                                     1.0f,
                                     -0.0f,
                                     -1.0f,
                                     29.7f,
                                     1000.0f,
                                     1e-45f,
                                     1e30f,
                                     -1e30f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    switch (in.below(4)) {
    case 0:
        return float(in.byte()) / 255.0f;
    case 1:
        return kSpecial[in.below(sizeof kSpecial / sizeof kSpecial[0])];
    case 2:
        return in.between(-2048.0f, 2048.0f);
    default:
        return in.rawFloat();
    }
}

// Mostly a parameter index or one past the table, sometimes any number.
uint32_t hostIndex(Bytes& in) {
    // Below 250 the byte is taken modulo 50, which gives each index from 0 to 49 five byte values:
    // 97 becomes 47, the audio parameter, while 98 becomes 48, just past the table. Bytes 250 to
    // 255 read a whole 32-bit number instead.
    const uint8_t b = in.byte();
    return b < 250 ? b % (kHostParams + 2) : in.integral<uint32_t>();
}

// Low half of an 8-byte value; the high half keeps whatever the record had.
void setLow(Mixed& m, float f) {
    // Copies four bytes and leaves the other four alone. Where the record was filled with fuzz
    // bytes, a plug-in that looked at more than the float would read garbage.
    std::memcpy(&m, &f, sizeof f);
}

// What the checks predict answers from. A handle goes from live to dead when it is deinstantiated,
// and leaves dead if a later instantiate returns the same address, so the two lists stay disjoint.
// Null is never live.
struct Model {
    std::vector<void*> live;
    std::vector<void*> dead;

    bool isLive(void* h) const { return h && std::find(live.begin(), live.end(), h) != live.end(); }
};

// Plays one input. It holds references to the bytes and the host, so both must outlive it, while
// the arena and the model belong to it and start empty for each input.
class Sequence {
public:
    Sequence(Bytes& in, FrameHost& host) : in_(in), host_(host) {}

    void run() {
        // This state belongs to the dispatcher and not to an instance, so it would otherwise carry
        // over from the previous input and make a reproducer depend on what ran before it.
        ffgl::resetHostUsesRangesForTests();
        // Zero stands for no scripted failure, which is why step() asks for 1 or more. One armed
        // by the previous input must not go off in this one.
        host_.failGlAfter(0);
        // A baseline and not an assumed zero: the closing check asks that the sequence adds
        // nothing to the count, whatever it was at the start.
        const int32_t liveAtStart = fx::liveGlObjects();
        for (size_t n = 0; n < kMaxCalls && !in_.empty(); ++n) step();
        // Disarmed again so that a pending failure cannot fall into the closing calls. Each
        // instance still live must then deinstantiate with success before the objects are counted.
        host_.failGlAfter(0);
        for (void* h : model_.live)
            expect(isSuccess(call(ffgl::kDeinstantiateGL, ffgl::fromU32(0), h)), "closing deinstantiate", 19);
        model_.live.clear();
        expect(fx::liveGlObjects() == liveAtStart, "GL objects left after the sequence", 19);
    }

private:
    // Half of the byte values pick a live instance, or null when there is none: with three live,
    // byte 5 gives the third. The rest spread over six kinds of handle, mostly bad. The caller
    // works out liveness from the address and not from the kind picked, so arbitrary bits that
    // happen to match a live instance are still judged correctly.
    void* pickHandle() {
        const uint8_t b = in_.byte();
        if (b < 128) return model_.live.empty() ? nullptr : model_.live[b % model_.live.size()];
        switch (b % 6) {
        case 0:
            return nullptr;
        case 1: {
            Mixed failed = ffgl::fromU32(ffgl::kFail);
            return failed.p;
        }
        case 2:
            return model_.dead.empty() ? nullptr : model_.dead[in_.byte() % model_.dead.size()];
        case 3:
            // The prototype is a real object but is not in the model's live list, so the instance
            // codes are expected to refuse it.
            return ffgl::prototype();
        case 4:
            // These 64 bytes can be read without a fault, so a dispatcher that looked inside an
            // unknown handle would have to be caught by its answer or by a read past the end.
            return arena_.rawRecord<unsigned char[64]>(in_);
        default:
            return reinterpret_cast<void*>(in_.integral<uintptr_t>());
        }
    }

    // A record, or null for one choice in sixteen.
    template <class T> T* maybeRecord() { return in_.below(16) == 15 ? nullptr : arena_.record<T>(); }

    ffgl::Viewport* viewport() {
        auto* v = maybeRecord<ffgl::Viewport>();
        if (v) {
            if (in_.byte() == 0)
                *v = {0, 0, uint32_t(host_.framebufferWidth()), uint32_t(host_.framebufferHeight())};
            else
                in_.copy(v, sizeof *v);
        }
        return v;
    }

    ffgl::StringQuery* stringQuery() {
        auto* q = maybeRecord<ffgl::StringQuery>();
        if (!q) return nullptr;
        q->index = hostIndex(in_);
        // From 0 to 64 bytes, and the block is made to that size, so a write past maxToWrite lands
        // outside it. A null address keeps the same maxToWrite, which separates the two reasons to
        // refuse.
        const uint32_t room = in_.below(65);
        q->buffer.address = in_.below(8) == 7 ? nullptr : static_cast<char*>(arena_.block(room));
        q->buffer.maxToWrite = room;
        return q;
    }

    ffgl::ElementRef* elementRef() {
        auto* r = maybeRecord<ffgl::ElementRef>();
        // Elements run from 0 to 40, or are any 32-bit number for one of the six highest byte
        // values. A braced list is evaluated left to right, so the index is read from the input
        // before the element.
        if (r) *r = {hostIndex(in_), in_.byte() < 250 ? in_.below(41) : in_.integral<uint32_t>()};
        return r;
    }

    void step() {
        const size_t op = in_.byte() % (kCodeCount + 2);
        if (op == kCodeCount + 1) {
            // Arms a count from 1 to 64 and ends the step without a plugMain call, so the failure
            // strikes during some later step.
            host_.failGlAfter(1 + in_.below(64));
            return;
        }
        // Read before the operation is looked at, so undefined codes get the same range of handles
        // and the byte order stays operation, handle, input.
        void* handle = pickHandle();
        if (op == kCodeCount) {
            undefinedCode(handle);
            return;
        }
        const uint32_t code = kCodes[op];
        // instanceCode returns false without reading any bytes or making a call, so libraryCode
        // starts from the same place in the input.
        if (!instanceCode(code, handle, model_.isLive(handle))) libraryCode(code, handle);
    }

    void undefinedCode(void* handle) {
        const uint32_t code = in_.integral<uint32_t>();
        // Random bits can hit a defined code, which may rightly succeed, so the step ends without
        // a call.
        if (std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes)) return;
        Mixed input;
        // Arbitrary bits as a pointer: an undefined code has to fail without following it.
        input.p = reinterpret_cast<void*>(in_.integral<uintptr_t>());
        expect(isFail(call(code, input, handle)), "an undefined code did not fail", code);
    }

    // Codes that act on one instance; false for the others.
    bool instanceCode(uint32_t code, void* handle, bool live) {
        Mixed input = ffgl::fromU32(0);
        // Stays true for codes whose input is a plain number. Cases that break out of the switch
        // set it when a pointer is needed and share the check at the end; the others make their
        // own call and return.
        bool given = true; // the input a success needs is there
        switch (code) {
        case ffgl::kProcessOpenGL:
            frame(handle, live);
            return true;
        case ffgl::kInstantiateGL:
            instantiate(handle);
            return true;
        case ffgl::kDeinstantiateGL:
            deinstantiate(handle, live);
            return true;
        case ffgl::kSetParameter:
            setParameter(handle, live);
            return true;
        case ffgl::kGetParameter: {
            const uint32_t index = hostIndex(in_);
            const Mixed r = call(code, ffgl::fromU32(index), handle);
            if (!live)
                expect(isFail(r), "get parameter without an instance", code);
            else if (isText(index))
                expect(r.p && !isFail(r) && strnlen(static_cast<const char*>(r.p), kMaxText + 1) <= kMaxText,
                       "text value", code);
            else
                expect(std::isfinite(ffgl::toFloat(r)), "float value not finite", code);
            return true;
        }
        case ffgl::kGetParameterDisplay: {
            const uint32_t index = hostIndex(in_);
            const Mixed r = call(code, ffgl::fromU32(index), handle);
            if (!live) {
                expect(isFail(r), "display without an instance", code);
            } else {
                expect(r.p && !isFail(r), "display text missing", code);
                // A text parameter may show its whole value, while the display of any other index
                // has to fit in 31 characters.
                const size_t limit = isText(index) ? kMaxText : kMaxDisplay;
                expect(strnlen(static_cast<const char*>(r.p), limit + 1) <= limit, "display text too long",
                       code);
            }
            return true;
        }
        case ffgl::kSetParameterElementValue: {
            auto* rec = maybeRecord<ffgl::SetElementRecord>();
            if (rec) {
                in_.copy(rec, sizeof *rec);
                if (in_.byte() < 200) rec->index = kAudioIndex;
                // Gives 0 to 2048, where 2048 is the first element past the last bin and has to be
                // refused. About one record in five skips this and keeps a raw element number.
                if (in_.byte() < 200) rec->element %= kAudioBins + 1;
                setLow(rec->value, hostFloat(in_));
            }
            const Mixed r = call(code, ffgl::fromPtr(rec), handle);
            // Success is required exactly when all of these hold. A non-finite value is refused
            // here, although setParameter expects one to be accepted for the same parameter as a
            // whole.
            const bool ok = live && rec && rec->index == kAudioIndex && rec->element < kAudioBins &&
                            std::isfinite(ffgl::toFloat(rec->value));
            expect(ok ? isSuccess(r) : isFail(r), "set element value", code);
            return true;
        }
        case ffgl::kSetBeatInfo: {
            auto* rec = maybeRecord<ffgl::BeatInfo>();
            // Infinite and NaN values are left in: the shared check expects success for any record
            // that is present, whatever it holds.
            if (rec) *rec = {hostFloat(in_), hostFloat(in_)};
            input = ffgl::fromPtr(rec);
            given = rec != nullptr;
            break;
        }
        case ffgl::kSetHostInfo: {
            auto* rec = maybeRecord<ffgl::HostInfo>();
            // Either text can be null inside a record that is present, and the call must still
            // succeed.
            if (rec) *rec = {arena_.text(in_), arena_.text(in_)};
            input = ffgl::fromPtr(rec);
            given = rec != nullptr;
            break;
        }
        case ffgl::kSetTime: {
            auto* t = maybeRecord<double>();
            if (t) in_.copy(t, sizeof *t);
            input = ffgl::fromPtr(t);
            given = t != nullptr;
            break;
        }
        case ffgl::kResize: {
            auto* v = viewport();
            input = ffgl::fromPtr(v);
            given = v != nullptr;
            break;
        }
        case ffgl::kSetSampleRate:
        case ffgl::kConnect:
        case ffgl::kDisconnect:
            input = ffgl::fromU32(in_.integral<uint32_t>());
            break;
        case ffgl::kGetInputStatus: {
            // Slots 0 to 2 or any number. There is one input, so slot 0 answers 1 on a live
            // instance and every other slot fails.
            const uint32_t slot = in_.byte() < 250 ? in_.below(3) : in_.integral<uint32_t>();
            const Mixed r = call(code, ffgl::fromU32(slot), handle);
            expect(live && slot < 1 ? r.u == 1u : isFail(r), "input status", code);
            return true;
        }
        case ffgl::kGetParameterEvents: {
            auto* q = maybeRecord<ffgl::ParamEventsQuery>();
            if (q) {
                // Offers room for 0 to 8 events, or a null array with the same count. Success
                // requires the plug-in to set numEvents to 0 in both cases.
                q->numEvents = in_.below(9);
                q->events = in_.below(2) ? nullptr
                                         : static_cast<ffgl::ParamEvent*>(
                                               arena_.block(sizeof(ffgl::ParamEvent) * q->numEvents));
            }
            const Mixed r = call(code, ffgl::fromPtr(q), handle);
            expect(live && q ? isSuccess(r) && q->numEvents == 0 : isFail(r), "parameter events", code);
            return true;
        }
        case ffgl::kGetParameterDisplayName: {
            ffgl::StringQuery* q = stringQuery();
            const Mixed r = call(code, ffgl::fromPtr(q), handle);
            // Unlike the group query in libraryCode, which takes the same record, this one needs a
            // live instance as well.
            const bool ok =
                live && q && q->index < kHostParams && q->buffer.address && q->buffer.maxToWrite > 0;
            expect(ok ? isSuccess(r) : isFail(r), "display name", code);
            return true;
        }
        case ffgl::kEnablePluginCap:
            expect(isFail(call(code, ffgl::fromU32(in_.integral<uint32_t>()), handle)), "enable capability",
                   code);
            return true;
        default:
            return false;
        }
        // Calls whose only answer is success, given an instance and their input.
        const Mixed r = call(code, input, handle);
        // The answer must depend on the instance and on the presence of the input alone, not on
        // the values inside it.
        expect(live && given ? isSuccess(r) : isFail(r), "instance call", code);
        return true;
    }

    void instantiate(void* handle) {
        ffgl::Viewport* v = viewport();
        // Checked after the viewport is read, so a skipped instantiate uses the same bytes as one
        // that runs.
        if (model_.live.size() >= kMaxLiveInstances) return;
        const Mixed r = call(ffgl::kInstantiateGL, ffgl::fromPtr(v), handle);
        if (!v) {
            expect(isFail(r), "instantiate without a viewport", 18);
            return;
        }
        // Makes no exception for an armed GL failure: given a viewport, the plug-in has to hand
        // out a usable handle even then.
        expect(!isFail(r) && r.p != nullptr, "instantiate with a viewport and GL", 18);
        expect(!model_.isLive(r.p), "instantiate handed out a live handle twice", 18);
        model_.live.push_back(r.p);
        // The allocator may reuse the address of a destroyed instance. Left in dead, it would be
        // picked as a stale handle while it is live, and a second deinstantiate would list it
        // twice.
        model_.dead.erase(std::remove(model_.dead.begin(), model_.dead.end(), r.p), model_.dead.end());
    }

    void deinstantiate(void* handle, bool live) {
        const Mixed r = call(ffgl::kDeinstantiateGL, ffgl::fromU32(in_.integral<uint32_t>()), handle);
        expect(live ? isSuccess(r) : isFail(r), "deinstantiate", 19);
        if (live) {
            // The search cannot miss, since live was computed from this same list; erasing end()
            // would be undefined behaviour.
            model_.live.erase(std::find(model_.live.begin(), model_.live.end(), handle));
            model_.dead.push_back(handle);
        }
    }

    void setParameter(void* handle, bool live) {
        auto* rec = maybeRecord<ffgl::SetParameterRecord>();
        const char* text = nullptr;
        if (rec) {
            in_.copy(rec, sizeof *rec); // padding and the value's high half stay fuzz bytes
            rec->index = hostIndex(in_);
            if (isText(rec->index)) {
                // Can be null, which is sent as it is and has to read back as an empty string.
                text = arena_.text(in_);
                rec->value.p = const_cast<char*>(text);
            } else {
                setLow(rec->value, hostFloat(in_));
            }
        }
        const Mixed r = call(ffgl::kSetParameter, ffgl::fromPtr(rec), handle);
        if (!live || !rec || rec->index >= kHostParams) {
            expect(isFail(r), "set parameter without instance, record or index", 8);
            return;
        }
        if (isText(rec->index)) {
            expect(isSuccess(r), "set text", 8);
            // The stored text is the sent one, cut to its first 4096 bytes.
            const Mixed got = call(ffgl::kGetParameter, ffgl::fromU32(rec->index), handle);
            // Stops at the first zero byte or after 4096 characters, so a text of 9000 is expected
            // back as its first 4096.
            const std::string sent = text ? std::string(text, strnlen(text, kMaxText)) : std::string();
            expect(got.p && sent == static_cast<const char*>(got.p), "text read back differs", 9);
            return;
        }
        const bool finite = std::isfinite(ffgl::toFloat(rec->value));
        // A non-finite float is refused for an ordinary parameter but must be accepted for the
        // audio one, index 47.
        expect(finite || rec->index == kAudioIndex ? isSuccess(r) : isFail(r), "set float", 8);
    }

    uint32_t textureName() {
        // Four choices in six give the host's texture. Zero means no input, so frame() expects a
        // failure, while an arbitrary name that may not exist still counts as an input and must be
        // answered with success.
        switch (in_.below(6)) {
        case 4:
            return 0;
        case 5:
            return in_.integral<uint32_t>();
        default:
            return host_.inputTexture();
        }
    }

    ffgl::ProcessRecord* frameRecord() {
        auto* rec = maybeRecord<ffgl::ProcessRecord>();
        if (!rec) return nullptr;
        // The added one makes a zero byte mean one slot, the ordinary case; byte 2 gives three
        // slots and byte 3 gives none.
        const uint32_t slots = (in_.byte() + 1) % 4;
        // With no slots the array still has one entry, so the pointer looks plausible and just the
        // count says that there is no input.
        const uint32_t room = std::max<uint32_t>(slots, 1);
        auto** array = static_cast<ffgl::TextureRecord**>(arena_.block(sizeof(void*) * room));
        for (uint32_t i = 0; i < room; ++i) {
            ffgl::TextureRecord* t = array[i] = maybeRecord<ffgl::TextureRecord>();
            if (!t) continue;
            if (in_.byte() == 0) {
                const uint32_t w = uint32_t(host_.framebufferWidth()),
                               h = uint32_t(host_.framebufferHeight());
                *t = {w, h, w, h, 0};
            } else {
                in_.copy(t, sizeof *t);
                if (in_.byte() < 200)
                    *t = {t->width % 1024, t->height % 1024, t->hardwareWidth % 2048,
                          t->hardwareHeight % 2048, 0};
            }
            // Set last because both branches above overwrite the whole record.
            t->handle = textureName();
        }
        rec->numInputTextures = slots;
        rec->inputTextures = in_.below(16) == 15 ? nullptr : array;
        const uint32_t fbo = in_.below(8);
        // Six choices in eight name the host's framebuffer, one names 0 and one takes any number.
        rec->hostFbo = fbo == 6 ? 0u : fbo == 7 ? in_.integral<uint32_t>() : host_.framebuffer();
        return rec;
    }

    void frame(void* handle, bool live) {
        ffgl::ProcessRecord* rec = frameRecord();

        // The host binds its framebuffer and sets the viewport it wants drawn.
        fx::gl.bindFramebuffer(GL_FRAMEBUFFER, host_.framebuffer());
        if (in_.byte() == 0) {
            fx::gl.viewport(0, 0, host_.framebufferWidth(), host_.framebufferHeight());
        } else {
            // The origin runs from -16 to 64. For a width of 320 the size runs from -2 to 336, so
            // it covers negative, empty and oversized viewports.
            const GLint x = GLint(in_.below(81)) - 16, y = GLint(in_.below(81)) - 16;
            fx::gl.viewport(x, y, GLsizei(in_.below(uint32_t(host_.framebufferWidth()) + 19)) - 2,
                            GLsizei(in_.below(uint32_t(host_.framebufferHeight()) + 19)) - 2);
        }
        GLint before[4] = {0, 0, 0, 0};
        // Read back rather than remembered, because glViewport rejects a negative size and leaves
        // the old viewport in place. The prediction and the restore check need what GL really
        // holds.
        fx::gl.getIntegerv(GL_VIEWPORT, before);
        // A clear colour of the host's own (exact in any colour format).
        const GLfloat clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        fx::gl.clearColor(clear[0], clear[1], clear[2], clear[3]);

        const Mixed r = call(ffgl::kProcessOpenGL, ffgl::fromPtr(rec), handle);
        // Just the first slot decides; null or zero entries in later slots make no difference. The
        // tests go from the record inward so that no null is followed.
        const bool input = rec && rec->numInputTextures > 0 && rec->inputTextures && rec->inputTextures[0] &&
                           rec->inputTextures[0]->handle != 0;
        // Scripted GL failures are left out on purpose, so the effect's fallbacks have to answer
        // success as well. A viewport without area must fail.
        const bool drawn = live && input && before[2] >= 1 && before[3] >= 1;
        expect(drawn ? isSuccess(r) : isFail(r), "frame answer", 17);

        // Whatever happened, the host gets its state back.
        GLint after[4] = {0, 0, 0, 0};
        fx::gl.getIntegerv(GL_VIEWPORT, after);
        expect(std::equal(before, before + 4, after), "viewport not restored", 17);
        // Starting at -1 means that a query which writes nothing cannot pass for a restored state.
        GLint program = -1, vao = -1, fbo = -1;
        fx::gl.getIntegerv(GL_CURRENT_PROGRAM, &program);
        fx::gl.getIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        fx::gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        expect(program == 0 && vao == 0, "program or vertex array left bound", 17);
        expect(fx::gl.isEnabled(GL_BLEND) == GL_FALSE, "blending left on", 17);
        GLfloat clearAfter[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        fx::gl.getFloatv(GL_COLOR_CLEAR_VALUE, clearAfter);
        expect(std::equal(clear, clear + 4, clearAfter), "clear colour not restored", 17);
        // Checked just for the names known to be bindable, the host's own and 0. An arbitrary
        // number may be refused by GL, so nothing can be said about the binding after it.
        if (drawn && (rec->hostFbo == host_.framebuffer() || rec->hostFbo == 0))
            expect(fbo == GLint(rec->hostFbo), "host framebuffer not bound again", 17);
        // GL holds an error until it is read, and the odd viewports and names above can raise
        // some. Clearing them keeps one frame's errors out of the next.
        fx::drainGlErrors();
    }

    // The handle is passed on but takes no part in the predictions: these codes have to give the
    // same kind of answer for a live, dead or invalid one.
    void libraryCode(uint32_t code, void* handle) {
        switch (code) {
        case ffgl::kGetInfo:
        case ffgl::kGetExtendedInfo: {
            const Mixed r = call(code, ffgl::fromU32(in_.integral<uint32_t>()), handle);
            expect(r.p && !isFail(r), "info", code);
            return;
        }
        case ffgl::kDeinitialise:
        case ffgl::kInitialiseV2:
            // May come while instances are live. The model is left unchanged, so those instances
            // must go on working afterwards.
            expect(isSuccess(call(code, ffgl::fromU32(0), handle)), "initialise or deinitialise", code);
            return;
        case ffgl::kGetNumParameters:
            expect(call(code, ffgl::fromU32(0), handle).u == kHostParams, "parameter count", code);
            return;
        case ffgl::kGetParameterName: {
            const uint32_t index = hostIndex(in_);
            const Mixed r = call(code, ffgl::fromU32(index), handle);
            // A name past the table is reported as a null pointer, not as the fail value that the
            // other metadata codes use.
            expect(index < kHostParams ? r.p != nullptr && !isFail(r) : r.p == nullptr, "parameter name",
                   code);
            return;
        }
        case ffgl::kGetParameterDefault:
        case ffgl::kGetParameterType:
        case ffgl::kGetParameterUsage:
        case ffgl::kGetNumParameterElements:
        case ffgl::kGetParameterVisibility: {
            const uint32_t index = hostIndex(in_);
            const Mixed r = call(code, ffgl::fromU32(index), handle);
            if (index >= kHostParams)
                expect(isFail(r), "metadata past the table", code);
            else if (code == ffgl::kGetParameterType)
                expect(r.u == paramTypes()[index], "parameter type changed", code);
            else if (code == ffgl::kGetParameterDefault && !isText(index))
                expect(std::isfinite(ffgl::toFloat(r)), "default not finite", code);
            else
                expect(!isFail(r), "metadata of a parameter", code);
            return;
        }
        case ffgl::kGetRange: {
            auto* q = maybeRecord<ffgl::RangeQuery>();
            if (q) {
                in_.copy(q, sizeof *q);
                q->index = hostIndex(in_);
            }
            const Mixed r = call(code, ffgl::fromPtr(q), handle);
            // Success is required for any index, even one past the table. The comparison is false
            // for NaN, so it also rules out a NaN bound.
            expect(q ? isSuccess(r) && q->range.min <= q->range.max : isFail(r), "range", code);
            return;
        }
        case ffgl::kGetThumbnail: {
            auto* q = maybeRecord<ffgl::ThumbnailQuery>();
            if (q) {
                in_.copy(q, sizeof *q);
                q->rgbaPixels = in_.below(2) ? nullptr : arena_.block(64);
            }
            expect(isFail(call(code, ffgl::fromPtr(q), handle)), "thumbnail", code);
            // The record went in full of fuzz bytes, so both sizes are zero only if the plug-in
            // writes them, even though the call itself fails.
            expect(!q || (q->width == 0 && q->height == 0), "thumbnail size", code);
            return;
        }
        case ffgl::kGetParameterElementName:
        case ffgl::kGetFileParameterExtension: {
            ffgl::ElementRef* ref = elementRef();
            const Mixed r = call(code, ffgl::fromPtr(ref), handle);
            expect(!r.p || strnlen(static_cast<const char*>(r.p), 257) <= 256, "element text", code);
            return;
        }
        case ffgl::kGetParameterElementValue:
        case ffgl::kGetSeparatorElementIndex: {
            ffgl::ElementRef* ref = elementRef();
            const Mixed r = call(code, ffgl::fromPtr(ref), handle);
            // A null record has to fail for both codes, and a separator query fails with any
            // record. Other element values are left unchecked.
            if (!ref || code == ffgl::kGetSeparatorElementIndex) expect(isFail(r), "element value", code);
            return;
        }
        case ffgl::kGetParameterGroup: {
            ffgl::StringQuery* q = stringQuery();
            const Mixed r = call(code, ffgl::fromPtr(q), handle);
            const bool ok = q && q->index < kHostParams && q->buffer.address && q->buffer.maxToWrite > 0;
            expect(ok ? isSuccess(r) : isFail(r), "group", code);
            return;
        }
        case ffgl::kGetPluginCaps: {
            const uint32_t cap = in_.byte();
            const Mixed r = call(code, ffgl::fromU32(cap), handle);
            // The answer is 0 or 1 for any capability number, and the minimum input count has to
            // be 1.
            expect(r.u <= 1u && (cap != ffgl::kCapMinimumInputFrames || r.u == 1u), "capability", code);
            return;
        }
        default:
            // Codes answered from static data: any answer, no crash.
            call(code, ffgl::fromU32(hostIndex(in_)), handle);
            return;
        }
    }

    Bytes& in_;
    FrameHost& host_;
    Arena arena_;
    Model model_;
};

} // namespace

void useLayoutForSlices(const char* layoutPath) {
    namespace fs = std::filesystem;
    // The original path is offered as text to the plug-in, while the slice source is pointed at
    // the copy made below.
    gLayoutPath = layoutPath;
    std::error_code error;
    // The process id gives parallel fuzzing processes separate directories, so one that exits does
    // not delete the layout of another.
    const fs::path root = fs::temp_directory_path(error) / ("trellan-fuzz-" + std::to_string(getpid()));
    const fs::path preferences = root / "Resolume Arena" / "Preferences";
    fs::create_directories(preferences, error);
    fs::copy_file(layoutPath, preferences / "AdvancedOutput.xml", fs::copy_options::overwrite_existing,
                  error);
    // A missing layout is reported but does not stop the fuzzing.
    if (error)
        std::fprintf(stderr,
                     "protocol fuzz: no layout for the slices (%s); frames fall back to the full frame\n",
                     layoutPath);
    fx::SliceSource::instance().setDocumentsRoot(root.string());
    // Gone with the process; the worker only ever reads it.
    static const struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{root};
}

void runProtocolSequence(const uint8_t* data, size_t size, FrameHost& host) {
    Bytes in(data, size);
    // The temporary Sequence dies at the end of this statement and takes its input blocks with it,
    // after run() has closed the instances. The slice source is stopped after that.
    Sequence(in, host).run();
    // No slice worker runs from one input into the next, as if the host
    // unloaded the module: libFuzzer's leak check would otherwise catch a
    // pass's allocations in flight, and an input's slices would depend on
    // the inputs before it.
    if (fx::SliceSource* source = fx::SliceSource::existing()) {
        // Returning from stop() is not taken as proof that the worker has ended, so the loop polls
        // until it has.
        source->stop();
        while (source->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace fuzz

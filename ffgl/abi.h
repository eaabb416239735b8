// Binary shapes of the FFGL 2.x host protocol: codes, records and numbers as
// hosts lay them out in memory. Plain C layouts only; no behaviour here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ffgl {

// The 8-byte value of every call and answer. Must stay a plain aggregate:
// a constructor would move the Win64 return value from RAX to memory.
union Mixed {
    // Both members start at offset 0, so writing u alone leaves the other four bytes of p as they
    // were.
    uint32_t u;
    void* p;
};
// This holds with 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(Mixed) == 8, "Mixed must be 8 bytes");

constexpr uint32_t kSuccess = 0;
// All bits set; read through toFloat this is a NaN, not a usable number.
constexpr uint32_t kFail = 0xFFFFFFFFu;

// The values are the wire numbers and have gaps (0, 2, 4), so each is written out; inserting an
// entry must not shift its neighbours.
enum Code : uint32_t {
    kGetInfo = 0,
    kDeinitialise = 2,
    kGetNumParameters = 4,
    kGetParameterName = 5,
    kGetParameterDefault = 6,
    kGetParameterDisplay = 7,
    kSetParameter = 8,
    kGetParameter = 9,
    kGetPluginCaps = 10,
    kGetExtendedInfo = 13,
    kGetParameterType = 15,
    kGetInputStatus = 16,
    kProcessOpenGL = 17,
    kInstantiateGL = 18,
    kDeinstantiateGL = 19,
    kSetTime = 20,
    kConnect = 21,
    kDisconnect = 22,
    kResize = 23,
    kGetNumParameterElements = 31,
    kGetParameterUsage = 32,
    kGetPluginShortName = 33,
    kInitialiseV2 = 34,
    kGetParameterElementName = 35,
    kGetParameterElementValue = 36,
    kSetParameterElementValue = 37,
    kSetBeatInfo = 38,
    kSetHostInfo = 39,
    kSetSampleRate = 40,
    kGetRange = 41,
    kGetThumbnail = 42,
    kGetNumFileParameterExtensions = 43,
    kGetFileParameterExtension = 44,
    kGetParameterVisibility = 45,
    kGetParameterEvents = 46,
    kGetNumElementSeparators = 47,
    kGetSeparatorElementIndex = 48,
    kEnablePluginCap = 49,
    kGetParameterGroup = 50,
    kGetParameterDisplayName = 51,
};

// Parameter type numbers as the host sees them.
enum ParamKind : uint32_t {
    kTypeBoolean = 0,
    kTypeEvent = 1,
    kTypeStandard = 10,
    kTypeOption = 11,
    kTypeBuffer = 12,
    kTypeInteger = 13,
    kTypeFile = 14,
    kTypeText = 100,
    kTypeHue = 200,
    kTypeSaturation = 201,
    kTypeBrightness = 202,
    kTypeAlpha = 203,
};

enum ParamUsage : uint32_t { kUsageStandard = 0, kUsageFft = 1 };

enum PluginKind : uint32_t { kEffect = 0, kSource = 1, kMixer = 2 };

enum Capability : uint32_t {
    kCapSetTime = 5,
    kCapMinimumInputFrames = 10,
    kCapMaximumInputFrames = 11,
    kCapTopLeftTextureOrientation = 16,
};

// Packs without padding: 4 + 4 + 4 + 16 + 4 = 32. The character arrays have fixed widths, so a
// 16-character name leaves no room for a terminator.
struct PluginInfo {
    uint32_t apiMajor;
    uint32_t apiMinor;
    char uniqueId[4];
    char name[16];
    uint32_t type;
};

// Holds pointers rather than text, so the strings must outlive any reader of the record. Four
// padding bytes after extendedDataSize align the last pointer, giving 40.
struct ExtendedInfo {
    uint32_t versionMajor;
    uint32_t versionMinor;
    const char* description;
    const char* about;
    uint32_t extendedDataSize;
    void* extendedData;
};

struct Viewport {
    uint32_t x, y, width, height;
};

// The image can cover less than the allocated texture: width 1920 in a hardwareWidth of 2048 ends
// at texture coordinate 0.9375.
struct TextureRecord {
    uint32_t width;
    uint32_t height;
    uint32_t hardwareWidth;
    uint32_t hardwareHeight;
    uint32_t handle;
};

// inputTextures points to an array of pointers, one per texture, not to an array of records, so
// each entry takes a second dereference.
struct ProcessRecord {
    uint32_t numInputTextures;
    TextureRecord** inputTextures;
    uint32_t hostFbo;
};

// Mixed aligns to 8 bytes, so bytes 4 to 7 are padding and value starts at 8.
struct SetParameterRecord {
    uint32_t index;
    Mixed value;
};

struct Range {
    float min, max;
};

// Floats align to 4, so range follows index directly at offset 4, unlike the records that carry a
// Mixed or a pointer.
struct RangeQuery {
    uint32_t index;
    Range range;
};

struct BeatInfo {
    float bpm;
    float barPhase;
};

struct HostInfo {
    const char* name;
    const char* version;
};

// Codes 35, 36, 44 and 48 all address (parameter, n) with this shape.
struct ElementRef {
    uint32_t index;
    uint32_t element;
};

// Same size and value offset as SetParameterRecord, but here element occupies the bytes that are
// padding there.
struct SetElementRecord {
    uint32_t index;
    uint32_t element;
    Mixed value;
};

struct StringBuffer {
    char* address;
    uint32_t maxToWrite; // excludes the terminator, which the host supplies
};

// buffer is embedded, not pointed to; its leading pointer forces it to offset 8.
struct StringQuery {
    uint32_t index;
    StringBuffer buffer;
};

struct ThumbnailQuery {
    uint32_t width;
    uint32_t height;
    void* rgbaPixels;
};

// The 64-bit flags start at 8, after four padding bytes, so an array of these steps by 16.
struct ParamEvent {
    uint32_t index;
    uint64_t flags;
};

struct ParamEventsQuery {
    uint32_t numEvents;
    ParamEvent* events;
};

// Layouts are fixed by the protocol; a change here breaks every host.
static_assert(sizeof(PluginInfo) == 32, "PluginInfo layout");
static_assert(sizeof(ExtendedInfo) == 40, "ExtendedInfo layout");
static_assert(sizeof(Viewport) == 16, "Viewport layout");
static_assert(sizeof(TextureRecord) == 20, "TextureRecord layout");
static_assert(sizeof(ProcessRecord) == 24 && offsetof(ProcessRecord, hostFbo) == 16, "ProcessRecord layout");
// The offset is checked as well because size alone misses a reordering: with value first the
// record would still be 16 bytes.
static_assert(sizeof(SetParameterRecord) == 16 && offsetof(SetParameterRecord, value) == 8,
              "SetParameterRecord");
static_assert(sizeof(RangeQuery) == 12, "RangeQuery layout");
static_assert(sizeof(BeatInfo) == 8, "BeatInfo layout");
static_assert(sizeof(HostInfo) == 16, "HostInfo layout");
static_assert(sizeof(ElementRef) == 8, "ElementRef layout");
static_assert(sizeof(SetElementRecord) == 16 && offsetof(SetElementRecord, value) == 8, "SetElementRecord");
static_assert(sizeof(StringBuffer) == 16, "StringBuffer layout");
static_assert(sizeof(StringQuery) == 24 && offsetof(StringQuery, buffer) == 8, "StringQuery layout");
static_assert(sizeof(ThumbnailQuery) == 16, "ThumbnailQuery layout");
static_assert(sizeof(ParamEvent) == 16 && sizeof(ParamEventsQuery) == 16, "event layouts");

// The exported entry point and the host's log function.
using PlugMainFn = Mixed (*)(uint32_t code, Mixed input, void* instance);
using LogFn = void (*)(const char* line);

// Clearing p first zeroes the upper half, which assigning u alone would leave indeterminate for a
// host that reads all 8 bytes.
inline Mixed fromU32(uint32_t v) {
    Mixed m;
    m.p = nullptr;
    m.u = v;
    return m;
}
// The cast only fits the pointer into p; it transfers no ownership and does not make const data
// writable.
inline Mixed fromPtr(const void* ptr) {
    Mixed m;
    m.p = const_cast<void*>(ptr);
    return m;
}
// Carries the bits, not the numeric value: 1.0f becomes u = 0x3F800000, and toFloat turns that
// back into 1.0f, ignoring the upper half.
Mixed fromFloat(float f);
float toFloat(Mixed m);

} // namespace ffgl

// What a host sees before it has an instance: the description, every
// parameter's metadata, capabilities, and failure for what it must refuse.
// Runs against the linked entry, the Linux module and the Windows DLL alike.
#include "plugin/version.h"
#include "shaders/style_table.h"
#include "tests/ffgl/plugin_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fxtest;
using ffgl::Mixed;

namespace {

// Numbers, result codes and pointers come back in the same Mixed, so this is only for replies that
// hold a float. The default of a text or file parameter is a pointer and goes through str instead.
float f32(Mixed m) {
    return ffgl::toFloat(m);
}

// The plug-in copies group names without a terminator. The buffer therefore starts zeroed and one
// byte less than its size is offered, which leaves a zero at the end of even the longest copy.
// "<fail>" keeps a refusal apart from an empty group, which Audio FFT really has.
std::string group(uint32_t index) {
    char buf[64] = {};
    ffgl::StringQuery q{index, {buf, sizeof buf - 1}};
    if (isFail(callPtr(ffgl::kGetParameterGroup, &q))) return "<fail>";
    return buf;
}

// A null reply comes back from str as "<null>", so the tests can compare a missing element as
// plain text.
std::string elementName(uint32_t index, uint32_t element) {
    ffgl::ElementRef ref{index, element};
    return str(callPtr(ffgl::kGetParameterElementName, &ref));
}

} // namespace

// Must run before anything asks for a range: until then the host talks 0..1.
TEST(Protocol, DefaultsAreNormalisedUntilTheHostAsksForRanges) {
    ASSERT_EQ(call(ffgl::kInitialiseV2).u, ffgl::kSuccess);
    float sizeDefault = f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Size"))));
    // The switch to real units lasts for the process, so a test that ran earlier may already have
    // made it. A default of exactly 10 shows that, since the normalised one is about 0.045.
    if (std::fabs(sizeDefault - 10.0f) < 1e-6f) GTEST_SKIP() << "ranges were asked earlier in this process";
    // Normalised is (default - min) / (max - min). Size runs 1 to 200 with default 10, giving 9 /
    // 199; Thickness runs 0.2 to 4 with default 1, giving 0.8 / 3.8; Speed runs -12 to 12 with
    // default 1, giving 13 / 24.
    EXPECT_NEAR(sizeDefault, (10.0f - 1.0f) / 199.0f, 1e-6f) << "Size";
    EXPECT_NEAR(f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Thickness")))),
                (1.0f - 0.2f) / 3.8f, 1e-6f)
        << "Thickness";
    EXPECT_NEAR(f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Speed")))), 13.0f / 24.0f,
                1e-6f)
        << "Speed";

    // One range query, for Size alone, must turn the defaults of all parameters to real units:
    // Speed is checked below without its own range having been asked.
    askRange(paramIndex("Size"));
    EXPECT_FLOAT_EQ(f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Size")))), 10.0f);
    EXPECT_FLOAT_EQ(f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Speed")))), 1.0f);
}

TEST(Protocol, InfoDescribesTheEffect) {
    const auto* info = static_cast<const ffgl::PluginInfo*>(call(ffgl::kGetInfo).p);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apiMajor, 2u);
    EXPECT_EQ(info->apiMinor, 1u);
    // The id is four bytes with no terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(info->uniqueId, 4), "oTrl");
    // The name field holds 16 bytes and may fill them all without a terminator, hence the bounded
    // length.
    EXPECT_EQ(std::string(info->name, strnlen(info->name, 16)), "Ostrak Trellan");
    EXPECT_EQ(info->type, ffgl::kEffect);

    const auto* ext = static_cast<const ffgl::ExtendedInfo*>(call(ffgl::kGetExtendedInfo).p);
    ASSERT_NE(ext, nullptr);
    // The project's version, not numbers written beside it.
    EXPECT_EQ(ext->versionMajor, unsigned(TRELLAN_VERSION_MAJOR));
    EXPECT_EQ(ext->versionMinor, unsigned(TRELLAN_VERSION_MINOR));
    ASSERT_NE(ext->about, nullptr);
    // The blank after the version is part of the match: without it a text of 1.2 would also be
    // found in 1.25.
    EXPECT_NE(std::string(ext->about).find("Trellan " TRELLAN_VERSION_TEXT " "), std::string::npos)
        << ext->about;
    const std::string text =
        "30 animated frames for every Advanced Output slice: electric, fire, slime, ice, chevrons, "
        "pixels, hexagons, glass, swirls, stars. ";
    ASSERT_NE(ext->description, nullptr);
    // Only the fixed opening is compared. It ends in a blank, and the size check below demands
    // that something follows it.
    EXPECT_EQ(std::string(ext->description).substr(0, text.size()), text);
    EXPECT_GT(std::string(ext->description).size(), text.size()) << "web address after the blank";
    EXPECT_EQ(ext->extendedDataSize, 0u);
}

TEST(Protocol, ParameterTableAsTheHostSeesIt) {
    // Asking any range first puts the defaults in real units, so the table below holds whether or
    // not another test ran before this one.
    askRange(paramIndex("Slices"));
    // Valid indices are 0 to 47. An assert, because with another count the fixed indices below
    // would point at the wrong parameters and every row would fail.
    ASSERT_EQ(call(ffgl::kGetNumParameters).u, 48u);
    // def, lo and hi are in real units. elements is the option count for an option, the number of
    // bins for the buffer and 1 for the other types.
    struct Row {
        uint32_t index;
        const char* name;
        uint32_t type;
        float def;
        const char* group;
        uint32_t elements;
        float lo, hi;
    };
    // A sample of the table, not all 48 entries. Options report the range 0 to 1 whatever their
    // element count, as Screen does with 13. Inserting a parameter shifts the index of each row
    // after it.
    const Row rows[] = {
        {0, "Slices", ffgl::kTypeOption, 0, "Slices", 3, 0, 1},
        {1, "Screen", ffgl::kTypeOption, 0, "Slices", 13, 0, 1},
        {2, "Slice From", ffgl::kTypeInteger, 0, "Slices", 1, 0, 512},
        {5, "Grid Columns", ffgl::kTypeInteger, 4, "Slices", 1, 1, 64},
        {7, "Grid Gap", ffgl::kTypeStandard, 0, "Slices", 1, 0, 200},
        {9, "Reload Slices", ffgl::kTypeEvent, 0, "Slices", 1, 0, 1},
        {10, "Style", ffgl::kTypeOption, 0, "Frame", static_cast<uint32_t>(fx::kStyleCount), 0, 1},
        {11, "Colors", ffgl::kTypeOption, 0, "Frame", 10, 0, 1},
        {12, "Color A", ffgl::kTypeHue, 0.51699f, "Frame", 1, 0, 1},
        {13, "Color A_saturation", ffgl::kTypeSaturation, 1, "Frame", 1, 0, 1},
        {14, "Color A_brightness", ffgl::kTypeBrightness, 1, "Frame", 1, 0, 1},
        {15, "Color A_alpha", ffgl::kTypeAlpha, 1, "Frame", 1, 0, 1},
        {16, "Color B", ffgl::kTypeHue, 0.86557f, "Frame", 1, 0, 1},
        {17, "Color B_saturation", ffgl::kTypeSaturation, 0.83137f, "Frame", 1, 0, 1},
        {19, "Color B_alpha", ffgl::kTypeAlpha, 1, "Frame", 1, 0, 1},
        {20, "Size", ffgl::kTypeStandard, 10, "Shape", 1, 1, 200},
        {21, "Thickness", ffgl::kTypeStandard, 1, "Shape", 1, 0.2f, 4},
        {27, "Speed", ffgl::kTypeStandard, 1, "Motion", 1, -12, 12},
        {28, "BPM Sync", ffgl::kTypeOption, 0, "Motion", 6, 0, 1},
        {31, "Flicker", ffgl::kTypeStandard, 0.1f, "Motion", 1, 0, 1},
        {35, "Reveal Mode", ffgl::kTypeOption, 0, "Reveal", 3, 0, 1},
        {36, "Intro On Start", ffgl::kTypeBoolean, 0, "Reveal", 1, 0, 1},
        {37, "Intro Time", ffgl::kTypeStandard, 1.5f, "Reveal", 1, 0.1f, 10},
        {43, "Join Borders", ffgl::kTypeBoolean, 0, "Output", 1, 0, 1},
        {44, "Corner Radius", ffgl::kTypeStandard, 0, "Output", 1, 0, 400},
        {46, "Source Mix", ffgl::kTypeStandard, 1, "Output", 1, 0, 1},
        {47, "Audio FFT", ffgl::kTypeBuffer, 0, "", 2048, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(str(call(ffgl::kGetParameterName, ffgl::fromU32(r.index))), r.name);
        EXPECT_EQ(call(ffgl::kGetParameterType, ffgl::fromU32(r.index)).u, r.type);
        // The tolerance matches the color defaults, which are written here to five decimals.
        EXPECT_NEAR(f32(call(ffgl::kGetParameterDefault, ffgl::fromU32(r.index))), r.def, 1e-5f);
        EXPECT_EQ(group(r.index), r.group);
        EXPECT_EQ(call(ffgl::kGetNumParameterElements, ffgl::fromU32(r.index)).u, r.elements);
        // No row has -99 as a bound, so a call that reports success without writing the range is
        // caught.
        ffgl::RangeQuery q{r.index, {-99, -99}};
        EXPECT_EQ(callPtr(ffgl::kGetRange, &q).u, ffgl::kSuccess);
        EXPECT_EQ(q.range.min, r.lo);
        EXPECT_EQ(q.range.max, r.hi);
        EXPECT_EQ(call(ffgl::kGetParameterVisibility, ffgl::fromU32(r.index)).u, 1u);
        // Only the audio buffer, the last parameter, reports a usage other than 0.
        EXPECT_EQ(call(ffgl::kGetParameterUsage, ffgl::fromU32(r.index)).u, r.index == 47 ? 1u : 0u);
    }
    // The text and file parameters stay out of the rows because their default is a string, which
    // the float comparison there can't read.
    EXPECT_EQ(call(ffgl::kGetParameterType, ffgl::fromU32(paramIndex("Name Filter"))).u, ffgl::kTypeText);
    EXPECT_EQ(str(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Name Filter")))), "")
        << "Name Filter starts empty";
    EXPECT_EQ(call(ffgl::kGetParameterType, ffgl::fromU32(paramIndex("Preset File"))).u, ffgl::kTypeFile);
    EXPECT_EQ(str(call(ffgl::kGetParameterDefault, ffgl::fromU32(paramIndex("Preset File")))), "")
        << "Preset File starts empty";
}

TEST(Protocol, OptionElementsCarryNamesAndIndexValues) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(fx::kStyleCount); ++j) {
        // The host's option order is the order of stylePresets, so moving an entry there changes
        // which style an option index selects.
        EXPECT_EQ(elementName(paramIndex("Style"), j), fx::stylePresets[j].name);
        ffgl::ElementRef ref{paramIndex("Style"), j};
        EXPECT_EQ(f32(callPtr(ffgl::kGetParameterElementValue, &ref)), static_cast<float>(j));
    }
    EXPECT_EQ(elementName(paramIndex("Screen"), 0), "All");
    // Element 0 is "All", so each later element's index equals the 1-based screen number it stands
    // for.
    EXPECT_EQ(elementName(paramIndex("Screen"), 12), "12");
    EXPECT_EQ(elementName(paramIndex("Colors"), 2), "Colors A+B");
    EXPECT_EQ(elementName(paramIndex("BPM Sync"), 4), "1/2 Beat");
    EXPECT_EQ(elementName(paramIndex("Reveal Mode"), 1), "From Middle");
    EXPECT_EQ(elementName(paramIndex("Slices"), 2), "Full Frame");
    EXPECT_EQ(elementName(paramIndex("Style"), static_cast<uint32_t>(fx::kStyleCount)), "<null>")
        << "one past the last option";
    // Size reports one element in its count, yet that element has no name.
    EXPECT_EQ(elementName(paramIndex("Size"), 0), "<null>") << "not an option";
}

TEST(Protocol, FileParameterAcceptsXml) {
    EXPECT_EQ(call(ffgl::kGetNumFileParameterExtensions, ffgl::fromU32(paramIndex("Preset File"))).u, 1u);
    ffgl::ElementRef ref{paramIndex("Preset File"), 0};
    // The extension is given without its dot.
    EXPECT_EQ(str(callPtr(ffgl::kGetFileParameterExtension, &ref)), "xml");
    ref.element = 1;
    EXPECT_EQ(str(callPtr(ffgl::kGetFileParameterExtension, &ref)), "<null>");
    EXPECT_EQ(call(ffgl::kGetNumFileParameterExtensions, ffgl::fromU32(paramIndex("Size"))).u, 0u);
}

TEST(Protocol, GroupCopyRespectsTheHostBuffer) {
    char buf[8];
    // The filler shows where the copy stopped: with room for 3 bytes "Frame" becomes "Fra" and the
    // fourth byte must still be '#'.
    std::memset(buf, '#', sizeof buf);
    ffgl::StringQuery q{paramIndex("Style"), {buf, 3}};
    ASSERT_EQ(callPtr(ffgl::kGetParameterGroup, &q).u, ffgl::kSuccess);
    EXPECT_EQ(std::string(buf, 4), "Fra#") << "at most maxToWrite bytes, no terminator";
    // No room at all is a failure, not a successful copy of nothing.
    q.buffer.maxToWrite = 0;
    EXPECT_TRUE(isFail(callPtr(ffgl::kGetParameterGroup, &q)));
    // Room is restored first, so that the next refusal can only come from index 48, one past the
    // table.
    q.buffer.maxToWrite = 7;
    q.index = 48;
    EXPECT_TRUE(isFail(callPtr(ffgl::kGetParameterGroup, &q)));
    EXPECT_TRUE(isFail(callPtr(ffgl::kGetParameterGroup, nullptr)));
}

TEST(Protocol, Capabilities) {
    // Minimum and maximum are both 1: the effect takes exactly one input.
    EXPECT_EQ(call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapMinimumInputFrames)).u, 1u);
    EXPECT_EQ(call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapMaximumInputFrames)).u, 1u);
    EXPECT_EQ(call(ffgl::kGetPluginCaps, ffgl::fromU32(ffgl::kCapTopLeftTextureOrientation)).u, 0u);
    EXPECT_EQ(call(ffgl::kGetPluginCaps, ffgl::fromU32(4)).u, 0u);
}

TEST(Protocol, RefusesWhatItMust) {
    // Retired, undefined and unsupported codes.
    for (uint32_t code : {1u, 3u, 11u, 12u, 14u, 24u, 30u, 52u, 999u, 0xFFFFFFFFu})
        EXPECT_TRUE(isFail(call(code))) << "code " << code;
    // The sizes start at 7 so the check below can tell that the refusal also wrote a zero width.
    ffgl::ThumbnailQuery thumb{7, 7, nullptr};
    EXPECT_TRUE(isFail(callPtr(ffgl::kGetThumbnail, &thumb)));
    EXPECT_EQ(thumb.width, 0u);

    // Indices past the table.
    for (uint32_t index : {48u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        // Queries that answer with a pointer refuse with null, while those that answer with a
        // number refuse with the fail code.
        EXPECT_EQ(call(ffgl::kGetParameterName, ffgl::fromU32(index)).p, nullptr);
        EXPECT_TRUE(isFail(call(ffgl::kGetParameterType, ffgl::fromU32(index))));
        EXPECT_TRUE(isFail(call(ffgl::kGetParameterDefault, ffgl::fromU32(index))));
        EXPECT_TRUE(isFail(call(ffgl::kGetNumParameterElements, ffgl::fromU32(index))));
        EXPECT_TRUE(isFail(call(ffgl::kGetParameterUsage, ffgl::fromU32(index))));
        EXPECT_TRUE(isFail(call(ffgl::kGetParameterVisibility, ffgl::fromU32(index))));
        // The range query is the exception: an unknown index still succeeds and gets 0 to 1.
        // Starting from 5 and 5 proves that both bounds were written.
        ffgl::RangeQuery q{index, {5, 5}};
        EXPECT_EQ(callPtr(ffgl::kGetRange, &q).u, ffgl::kSuccess);
        EXPECT_EQ(q.range.min, 0.0f);
        EXPECT_EQ(q.range.max, 1.0f);
    }

    // Missing records.
    for (uint32_t code : {ffgl::kGetParameterElementName, ffgl::kGetFileParameterExtension})
        EXPECT_EQ(callPtr(code, nullptr).p, nullptr) << "code " << code;
    for (uint32_t code : {ffgl::kGetParameterElementValue, ffgl::kGetRange})
        EXPECT_TRUE(isFail(callPtr(code, nullptr))) << "code " << code;

    // Instance calls without an instance.
    for (uint32_t code :
         {ffgl::kSetParameter, ffgl::kGetParameter, ffgl::kProcessOpenGL, ffgl::kDeinstantiateGL,
          ffgl::kSetTime, ffgl::kSetBeatInfo, ffgl::kSetParameterElementValue, ffgl::kResize,
          ffgl::kSetHostInfo, ffgl::kSetSampleRate, ffgl::kGetParameterEvents})
        EXPECT_TRUE(isFail(call(code))) << "code " << code;
    // The index is valid, so the missing instance is the reason for refusal. This text query then
    // answers with the fail code, not with null as the name queries do.
    EXPECT_EQ(call(ffgl::kGetParameterDisplay, ffgl::fromU32(paramIndex("Slices"))).u, ffgl::kFail);
}

// Handles are bare pointers; one the plug-in never handed out must not be
// followed, whatever it points at.
TEST(Protocol, HandlesNeverHandedOutCountAsNone) {
    // Both blocks are aligned, readable memory and not null, so a null check alone can't refuse
    // them; the plug-in has to know which handles it gave out.
    alignas(16) static unsigned char zeros[4096] = {};
    alignas(16) static unsigned char ones[4096];
    std::memset(ones, 0xFF, sizeof ones);
    ffgl::Mixed failed;
    // The pointer is cleared before the code is stored, because the code may fill only part of it.
    // The result is the handle a host would hold if it kept the reply of a failed instantiation.
    failed.p = nullptr;
    failed.u = ffgl::kFail;
    // The records here are well formed, so a refusal below is down to the handle and not to the
    // input.
    ffgl::SetParameterRecord set{paramIndex("Size"), ffgl::fromFloat(0.5f)};
    ffgl::ProcessRecord frame{0, nullptr, 0};
    ffgl::BeatInfo beat{120.0f, 0.5f};
    ffgl::SetElementRecord element{paramIndex("Audio FFT"), 0, ffgl::fromFloat(0.5f)};
    ffgl::Viewport viewport{0, 0, 64, 64};
    double seconds = 1.0;
    struct Case {
        uint32_t code;
        const void* input;
    };
    const Case cases[] = {
        {ffgl::kSetParameter, &set},       {ffgl::kProcessOpenGL, &frame},
        {ffgl::kSetBeatInfo, &beat},       {ffgl::kSetParameterElementValue, &element},
        {ffgl::kResize, &viewport},        {ffgl::kSetTime, &seconds},
        {ffgl::kDeinstantiateGL, nullptr}, {ffgl::kConnect, nullptr},
        {ffgl::kDisconnect, nullptr},
    };
    for (void* handle : {static_cast<void*>(zeros), static_cast<void*>(ones), failed.p}) {
        SCOPED_TRACE(handle);
        for (const Case& c : cases)
            EXPECT_TRUE(isFail(callPtr(c.code, c.input, handle))) << "code " << c.code;
        // These two take the parameter index by value instead of a record, so they can't join the
        // table of cases.
        EXPECT_TRUE(isFail(call(ffgl::kGetParameter, ffgl::fromU32(paramIndex("Size")), handle)));
        EXPECT_TRUE(isFail(call(ffgl::kGetParameterDisplay, ffgl::fromU32(paramIndex("Size")), handle)));
        // Codes a host may ask per instance are answered as for no instance.
        EXPECT_EQ(call(ffgl::kGetNumParameterElements, ffgl::fromU32(paramIndex("Style")), handle).u,
                  static_cast<uint32_t>(fx::kStyleCount));
        ffgl::ElementRef ref{paramIndex("Style"), 1};
        EXPECT_EQ(str(callPtr(ffgl::kGetParameterElementName, &ref, handle)), fx::stylePresets[1].name);
    }
}

TEST(Protocol, InstantiateFailsCleanlyWithoutOpenGL) {
    // No GL context is current here, so no instance may be handed out.
    ffgl::Viewport vp{0, 0, 640, 360};
    // The viewport is valid, leaving the absent context as the only reason to fail; the null
    // record after it must be refused as well.
    EXPECT_EQ(callPtr(ffgl::kInstantiateGL, &vp).u, ffgl::kFail);
    EXPECT_EQ(callPtr(ffgl::kInstantiateGL, nullptr).u, ffgl::kFail);
}

TEST(Protocol, DeinitialiseThenInitialiseAgain) {
    // When this test is run alone, no initialise has come before this call, and it must succeed
    // all the same.
    EXPECT_EQ(call(ffgl::kDeinitialise).u, ffgl::kSuccess);
    EXPECT_EQ(call(ffgl::kInitialiseV2).u, ffgl::kSuccess);
    EXPECT_EQ(call(ffgl::kGetNumParameters).u, 48u);
    EXPECT_EQ(call(ffgl::kDeinitialise).u, ffgl::kSuccess);
    // Metadata still answers after deinitialise: the prototype comes back on demand.
    EXPECT_EQ(str(call(ffgl::kGetParameterName, ffgl::fromU32(47))), "Audio FFT");
}

TEST(Protocol, LogCallbackIsOptional) {
    // The setter is null when the entry is linked in, as there is then no module to look it up in.
    auto setLog = plugin().setLogCallback();
    if (!setLog) GTEST_SKIP() << "entry linked in-process";
    // A null callback must be accepted. The query after it shows that the entry still answers,
    // even though the previous test left the plug-in deinitialised.
    setLog(nullptr);
    EXPECT_EQ(call(ffgl::kGetNumParameters).u, 48u);
}

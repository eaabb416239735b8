// Parameter stores seen through the dispatcher, as a host drives an instance:
// unit conversions, rounding, thresholds, event edges, colours, texts, display.
#include "ffgl/dispatch.h"
#include "plugin/param_store.h"
#include "plugin/params.h"
#include "plugin/trellan.h"
#include "shaders/style_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ffgl::Mixed;

namespace {

// Sends host calls through ffgl::dispatch to a real effect instance and compares three views of
// each parameter: the result code, the answer a host would get, and the value stored by row. The
// dispatcher keeps a global flag for whether the host works in real units, so it is reset before
// and after each fixture test. The instance has to be adopted before it is dispatched to and
// forgotten while it still exists. The tests without the fixture use the parameter table, the
// store and the colour and rounding helpers directly.
class ParamStores : public ::testing::Test {
protected:
    void SetUp() override {
        ffgl::resetHostUsesRangesForTests();
        inst = std::make_unique<fx::Trellan>();
        ffgl::adoptInstanceForTests(inst.get());
    }
    void TearDown() override {
        // The instance is a fixture member and is destroyed only after TearDown, so the dispatcher
        // lets go of a pointer that is still valid.
        ffgl::forgetInstanceForTests(inst.get());
        ffgl::resetHostUsesRangesForTests();
    }

    // Asking for a parameter's range is what switches the dispatcher to real units; the answer
    // itself is not used. No instance is needed, and the switch holds until it is reset.
    void useRealUnits() {
        ffgl::RangeQuery q{0, {0, 0}};
        ffgl::dispatch(ffgl::kGetRange, ffgl::fromPtr(&q), nullptr);
        ASSERT_TRUE(ffgl::hostUsesRanges());
    }
    // Packs the float into the record's Mixed value and returns the plug-in's result code. The
    // record lives on the stack, which is enough for the length of the call.
    uint32_t setF(uint32_t index, float v) {
        ffgl::SetParameterRecord rec{index, ffgl::fromFloat(v)};
        return ffgl::dispatch(ffgl::kSetParameter, ffgl::fromPtr(&rec), inst.get()).u;
    }
    // As setF, but the Mixed value carries a pointer to the text, which may be null.
    uint32_t setT(uint32_t index, const char* text) {
        ffgl::SetParameterRecord rec{index, ffgl::fromPtr(text)};
        return ffgl::dispatch(ffgl::kSetParameter, ffgl::fromPtr(&rec), inst.get()).u;
    }
    float getF(uint32_t index) {
        return ffgl::toFloat(ffgl::dispatch(ffgl::kGetParameter, ffgl::fromU32(index), inst.get()));
    }
    // For text parameters only: the answer is read as a pointer and copied into a string at once,
    // so a float answer would be treated as an address.
    std::string getT(uint32_t index) {
        return static_cast<const char*>(
            ffgl::dispatch(ffgl::kGetParameter, ffgl::fromU32(index), inst.get()).p);
    }
    std::string display(uint32_t index) {
        return static_cast<const char*>(
            ffgl::dispatch(ffgl::kGetParameterDisplay, ffgl::fromU32(index), inst.get()).p);
    }
    // Reads the stored value by table row, past the dispatcher and its unit conversion. Rows and
    // host indices differ, because a colour is one row but four host parameters.
    float row(int32_t r) const { return inst->value(r); }
    // Host index of a row (of a Color row's `element`), of "Audio FFT", and the first past the last.
    uint32_t at(int32_t r, int32_t element = 0) const { return uint32_t(inst->hostIndexOf(r) + element); }
    uint32_t audio() const { return uint32_t(inst->audioParam()); }
    uint32_t pastEnd() const { return uint32_t(inst->params().hostCount()); }

    std::unique_ptr<fx::Trellan> inst;
};

// sent is in the host's units, which realUnits selects; stored is in the parameter's own units
// after clamping and rounding.
struct FloatCase {
    const char* what;
    bool realUnits;
    int32_t row;
    float sent;
    float stored;
};

TEST_F(ParamStores, FloatIntegerOptionBooleanConversions) {
    // Size runs from 1 to 200, so a normalised 0.5 becomes 1 + 0.5 * 199 = 100.5. Grid Columns
    // runs from 1 to 64: 1 + 0.5 * 63 = 32.5, which rounds to 33. Options take their index as sent
    // in both modes, so Style 29.7 is rounded to 30 and not scaled.
    const FloatCase cases[] = {
        {"Size 0.5 normalised", false, fx::kSize, 0.5f, 100.5f},
        {"Size below 0 normalised", false, fx::kSize, -3.0f, 1.0f},
        {"Size above 1 normalised", false, fx::kSize, 7.0f, 200.0f},
        {"Grid Columns 0.5 normalised rounds", false, fx::kGridColumns, 0.5f, 33.0f},
        {"Size 0.5 real is raised to min", true, fx::kSize, 0.5f, 1.0f},
        {"Size 150 real", true, fx::kSize, 150.0f, 150.0f},
        {"Speed -20 real clamps", true, fx::kSpeed, -20.0f, -12.0f},
        {"Slice From 2.5 rounds half up", true, fx::kSliceFrom, 2.5f, 3.0f},
        {"Slice From 2.49 rounds down", true, fx::kSliceFrom, 2.49f, 2.0f},
        {"Style 29.7 rounds", false, fx::kStyle, 29.7f, 30.0f},
        {"Style -1 is 0", false, fx::kStyle, -1.0f, 0.0f},
        {"Option has no upper limit", true, fx::kStyle, 100.0f, 100.0f},
        {"Boolean 0.5 is off", false, fx::kJoinBorders, 0.5f, 0.0f},
        {"Boolean 0.51 is on", false, fx::kJoinBorders, 0.51f, 1.0f},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The range query of one case would otherwise leave later normalised cases in real units.
        ffgl::resetHostUsesRangesForTests();
        if (c.realUnits) useRealUnits();
        // A value out of range is clamped and still answers success; the host is not told about
        // the change.
        EXPECT_EQ(setF(at(c.row), c.sent), ffgl::kSuccess);
        EXPECT_FLOAT_EQ(row(c.row), c.stored);
    }
}

TEST_F(ParamStores, GetAnswersInTheHostsUnits) {
    setF(at(fx::kSize), 0.5f);
    EXPECT_FLOAT_EQ(getF(at(fx::kSize)), 0.5f) << "100.5 of 1..200 read back normalised";
    setF(at(fx::kGridColumns), 0.5f);
    // The answer comes from the rounded 33, giving (33 - 1) / 63 or about 0.508, and not from the
    // 0.5 that was sent.
    EXPECT_NEAR(getF(at(fx::kGridColumns)), 32.0f / 63.0f, 1e-6f) << "33 of 1..64";
    // The stored values stay as they are; only the way they are answered changes from here on.
    useRealUnits();
    EXPECT_FLOAT_EQ(getF(at(fx::kSize)), 100.5f);
    EXPECT_FLOAT_EQ(getF(at(fx::kStyle)), 0.0f) << "options answer their index";
}

TEST_F(ParamStores, NonFiniteValuesAreRefusedAndTheOldValueKept) {
    useRealUnits();
    // A value other than the default of 10, so a refused call that reset the parameter would be
    // noticed.
    ASSERT_EQ(setF(at(fx::kSize), 42.0f), ffgl::kSuccess);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(setF(at(fx::kSize), bad), ffgl::kFail);
        EXPECT_EQ(setF(at(fx::kColorA), bad), ffgl::kFail);
        EXPECT_EQ(setF(at(fx::kStyle), bad), ffgl::kFail);
    }
    EXPECT_FLOAT_EQ(row(fx::kSize), 42.0f);
    // This is the default hue of Color A, which the test has not successfully changed.
    EXPECT_NEAR(inst->colorHSVA(fx::kColorA).h, 0.51699f, 1e-5f);
}

TEST_F(ParamStores, EventsCountRisingEdges) {
    // The level rises twice, at the second and the fifth value; the repeated 1 in between is not a
    // new edge. takeEvent answers true once and clears both.
    for (float v : {0.0f, 1.0f, 1.0f, 0.0f, 1.0f}) setF(at(fx::kReloadSlices), v);
    EXPECT_TRUE(inst->takeEvent(fx::kReloadSlices)) << "two edges read as one";
    EXPECT_FALSE(inst->takeEvent(fx::kReloadSlices));
    // The level was left at 1, so it has to drop before another rise can count.
    setF(at(fx::kReloadSlices), 0.0f);
    setF(at(fx::kReloadSlices), 0.7f);
    setF(at(fx::kReloadSlices), 0.9f);
    EXPECT_TRUE(inst->takeEvent(fx::kReloadSlices)) << "0.7 then 0.9 is one edge";
    EXPECT_FALSE(inst->takeEvent(fx::kReloadSlices));
    EXPECT_FLOAT_EQ(row(fx::kReloadSlices), 0.9f) << "raw level kept";
}

TEST_F(ParamStores, ColorsAreFourClampedHostParameters) {
    // Elements 0 to 3 of a colour are hue, saturation, value and alpha. Here saturation 1.7 is
    // clamped to 1.
    EXPECT_EQ(setF(at(fx::kColorA, 1), 1.7f), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(inst->colorHSVA(fx::kColorA).s, 1.0f);
    EXPECT_EQ(display(at(fx::kColorA, 1)), "1.00");
    EXPECT_EQ(setF(at(fx::kColorB, 2), -0.2f), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(inst->colorHSVA(fx::kColorB).v, 0.0f);
    // Changing one element leaves the others alone: alpha keeps its default of 1.
    EXPECT_FLOAT_EQ(inst->colorHSVA(fx::kColorB).a, 1.0f);
    useRealUnits();
    setF(at(fx::kColorB), 0.25f);
    EXPECT_FLOAT_EQ(getF(at(fx::kColorB)), 0.25f) << "colours are 0..1 in either unit mode";
}

TEST_F(ParamStores, TextsAndFiles) {
    EXPECT_EQ(setT(at(fx::kPresetFile), "C:\\Users\\vj\\Documents\\stage.xml"), ffgl::kSuccess);
    EXPECT_EQ(getT(at(fx::kPresetFile)), "C:\\Users\\vj\\Documents\\stage.xml");
    EXPECT_EQ(display(at(fx::kPresetFile)), "C:\\Users\\vj\\Documents\\stage.xml");
    // The text is read through the dispatcher as a value and as a display, and here from the
    // instance itself; all three must agree byte for byte, backslashes included.
    EXPECT_EQ(inst->readText(fx::kPresetFile), "C:\\Users\\vj\\Documents\\stage.xml");

    EXPECT_EQ(setT(at(fx::kNameFilter), nullptr), ffgl::kSuccess) << "null is the empty text";
    EXPECT_EQ(getT(at(fx::kNameFilter)), "");

    std::string huge(100000, 'x');
    // The marker lies beyond the 4096 characters that are kept, so the result is x throughout. A
    // store that kept the end of the text, or more of it, would give something else.
    huge[5000] = 'y';
    EXPECT_EQ(setT(at(fx::kNameFilter), huge.c_str()), ffgl::kSuccess);
    EXPECT_EQ(inst->readText(fx::kNameFilter), std::string(4096, 'x'));

    // The dispatcher routes text parameters as strings, so a float reaches them only directly.
    EXPECT_EQ(inst->SetFloatParameter(at(fx::kNameFilter), 1.0f), ffgl::kFail) << "float on Name Filter";
    EXPECT_EQ(inst->SetFloatParameter(at(fx::kPresetFile), 1.0f), ffgl::kFail) << "float on Preset File";
    // The audio parameter is a buffer and refuses text, as does an index past the last parameter.
    EXPECT_EQ(inst->SetTextParameter(audio(), "x"), ffgl::kFail) << "text on Audio FFT";
    EXPECT_EQ(inst->SetTextParameter(pastEnd(), "x"), ffgl::kFail);
}

TEST_F(ParamStores, DisplayTexts) {
    useRealUnits();
    EXPECT_EQ(display(at(fx::kSize)), "10.00") << "Size default";
    setF(at(fx::kJoinBorders), 1.0f);
    EXPECT_EQ(display(at(fx::kJoinBorders)), "1") << "Join Borders on";
    setF(at(fx::kStyle), 29.7f);
    EXPECT_EQ(display(at(fx::kStyle)), "30") << "an option shows its index";
    // 3e38 is finite, so it is accepted, but it does not fit an int. Converting it without a limit
    // would be undefined behaviour, hence the largest int.
    setF(at(fx::kStyle), 3e38f);
    EXPECT_EQ(display(at(fx::kStyle)), "2147483647") << "huge option index saturates";
    // Parameters with nothing to show, and indices past the end, still answer a real empty string;
    // display() would otherwise build its string from null.
    EXPECT_EQ(display(audio()), "");
    EXPECT_EQ(display(pastEnd()), "");
}

TEST_F(ParamStores, AudioBufferTakesElementsOnly) {
    EXPECT_EQ(setF(audio(), 0.5f), ffgl::kSuccess) << "accepted and ignored";
    // 2047 is the last bin, as 2048 is refused below.
    ffgl::SetElementRecord rec{audio(), 2047, ffgl::fromFloat(0.25f)};
    EXPECT_EQ(ffgl::dispatch(ffgl::kSetParameterElementValue, ffgl::fromPtr(&rec), inst.get()).u,
              ffgl::kSuccess);
    EXPECT_FLOAT_EQ(inst->GetBufferElement(audio(), 2047), 0.25f);
    ffgl::ElementRef ref{audio(), 2047};
    EXPECT_FLOAT_EQ(
        ffgl::toFloat(ffgl::dispatch(ffgl::kGetParameterElementValue, ffgl::fromPtr(&ref), inst.get())),
        0.25f);
    // One reason for refusal per row: one bin past the end, a parameter that is not a buffer, an
    // index past the last parameter, and a value that is not a number.
    const ffgl::SetElementRecord bad[] = {
        {audio(), 2048, ffgl::fromFloat(1.0f)},
        {at(fx::kSize), 0, ffgl::fromFloat(1.0f)},
        {pastEnd(), 0, ffgl::fromFloat(1.0f)},
        {audio(), 3, ffgl::fromFloat(std::numeric_limits<float>::quiet_NaN())},
    };
    for (const auto& b : bad)
        EXPECT_EQ(ffgl::dispatch(ffgl::kSetParameterElementValue, ffgl::fromPtr(&b), inst.get()).u,
                  ffgl::kFail)
            << b.index << "/" << b.element;
    // The refused NaN must not have reached the buffer.
    EXPECT_FLOAT_EQ(inst->GetBufferElement(audio(), 3), 0.0f);
}

TEST_F(ParamStores, OutOfRangeAndMissingRecords) {
    EXPECT_EQ(setF(pastEnd(), 1.0f), ffgl::kFail);
    // The largest unsigned index would become -1 if it were converted to a signed int, and would
    // then slip under a check of the upper bound alone.
    EXPECT_EQ(setF(0xFFFFFFFFu, 1.0f), ffgl::kFail);
    // A get has no result code of its own, so a bad index answers 0.
    EXPECT_FLOAT_EQ(getF(pastEnd()), 0.0f);
    // Calls that take a record by pointer have to refuse null before reading it.
    EXPECT_EQ(ffgl::dispatch(ffgl::kSetParameter, ffgl::fromPtr(nullptr), inst.get()).u, ffgl::kFail);
    EXPECT_EQ(ffgl::dispatch(ffgl::kSetBeatInfo, ffgl::fromPtr(nullptr), inst.get()).u, ffgl::kFail);
    EXPECT_EQ(ffgl::dispatch(ffgl::kSetTime, ffgl::fromPtr(nullptr), inst.get()).u, ffgl::kFail);
    ffgl::BeatInfo beat{128.0f, 0.25f};
    EXPECT_EQ(ffgl::dispatch(ffgl::kSetBeatInfo, ffgl::fromPtr(&beat), inst.get()).u, ffgl::kSuccess);
    EXPECT_FLOAT_EQ(inst->hostBpm(), 128.0f);
    EXPECT_FLOAT_EQ(inst->hostBarPhase(), 0.25f);
}

TEST(ParamTable, StyleListAndColourDefaults) {
    // Joins the names with a bar between them and none in front, the form the option list has.
    // Reordering or renaming a style on one side only fails the comparison.
    std::string names;
    for (const fx::StylePreset& row : fx::stylePresets)
        names += (names.empty() ? "" : "|") + std::string(row.name);
    EXPECT_EQ(fx::styleOptionList, names) << "the style table's names, in its order";
    EXPECT_STREQ(fx::paramDefs[fx::kStyle].options, fx::styleOptionList.c_str());
    // With blue largest and red smallest, the hue is (4 - 229/255) / 6, about 0.51699 of a full
    // turn.
    fx::Hsv a = fx::rgbToHsv(0.0f, 229.0f / 255.0f, 1.0f);
    EXPECT_NEAR(a.h, 0.51699f, 1e-5f);
    // Red is largest: (43 - 214) / 212 / 6 is about -0.13443, and adding one turn gives 0.86557.
    // Saturation is the spread over the maximum, 212/255.
    fx::Hsv b = fx::rgbToHsv(1.0f, 43.0f / 255.0f, 214.0f / 255.0f);
    EXPECT_NEAR(b.h, 0.86557f, 1e-5f);
    EXPECT_NEAR(b.s, 0.83137f, 1e-5f);
    fx::Hsv red = fx::rgbToHsv(1.0f, 0.0f, 0.2f);
    EXPECT_NEAR(red.h, 1.0f - 0.2f / 6.0f, 1e-6f) << "negative hue wraps";
    // All channels are equal, so the spread is zero and cannot be divided by; hue and saturation
    // are defined as 0.
    fx::Hsv grey = fx::rgbToHsv(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_EQ(fx::findParamRow("Corner Radius"), fx::kCornerRadius);
    EXPECT_EQ(fx::findParamRow("corner radius"), -1);
}

// The store as tools use it, without a host: rows by name, values in their own
// units with the host's limits, and the conversions to and from host values.
TEST(ParamStoreByRow, NamesValuesAndConversions) {
    fx::ParamStore store(fx::paramDefs, fx::kParamCount, true);
    EXPECT_EQ(store.rowOf("Size"), fx::kSize);
    EXPECT_EQ(store.rowOf("Color A"), fx::kColorA);
    EXPECT_EQ(store.rowOf("size"), -1) << "names match exactly";
    EXPECT_EQ(store.rowOf("Color A_saturation"), -1) << "a host index name is not a row";
    EXPECT_EQ(store.optionNames(fx::kSlices),
              (std::vector<std::string>{"Advanced Output", "Grid", "Full Frame"}));
    EXPECT_TRUE(store.optionNames(fx::kSize).empty());
    // A fixed number, so a change in how many host parameters come before the audio buffer shows
    // up here.
    EXPECT_EQ(store.audioIndex(), 47);

    struct Case {
        int32_t row;
        float set, stored;
    };
    const Case cases[] = {
        {fx::kSize, 500.0f, 200.0f},    {fx::kSize, -3.0f, 1.0f},       {fx::kGridColumns, 3.6f, 4.0f},
        {fx::kJoinBorders, 0.7f, 1.0f}, {fx::kJoinBorders, 0.5f, 0.0f}, {fx::kStyle, 29.7f, 30.0f},
        {fx::kStyle, -1.0f, 0.0f},      {fx::kSpeed, -20.0f, -12.0f},
    };
    for (const Case& c : cases) {
        // Clamping and rounding count as success, as they do for a host. The stored results can be
        // compared exactly because they are whole numbers.
        EXPECT_TRUE(store.setValue(c.row, c.set)) << fx::paramDefs[c.row].name << " " << c.set;
        EXPECT_EQ(store.value(c.row), c.stored) << fx::paramDefs[c.row].name << " " << c.set;
        EXPECT_EQ(store.values()[size_t(c.row)], c.stored);
    }
    // The last Size case above stored 1, so that is the value the refused calls have to leave in
    // place.
    const float before = store.value(fx::kSize);
    // Refused in turn: a value that is not a number, a colour row, a file row, and the rows just
    // below and just above the table. Colours and texts have their own setters.
    for (const auto& [row, v] :
         std::vector<std::pair<int32_t, float>>{{fx::kSize, std::numeric_limits<float>::quiet_NaN()},
                                                {fx::kColorA, 0.5f},
                                                {fx::kPresetFile, 1.0f},
                                                {-1, 1.0f},
                                                {fx::kParamCount, 1.0f}})
        EXPECT_FALSE(store.setValue(row, v)) << row;
    EXPECT_EQ(store.value(fx::kSize), before);

    EXPECT_EQ(store.toUnits(fx::kSize, 0.5f, fx::HostUnits::normalised), 100.5f);
    // In real units 0.5 is below the minimum of Size and is raised to 1; as a normalised value it
    // is the middle of the range.
    EXPECT_EQ(store.toUnits(fx::kSize, 0.5f, fx::HostUnits::real), 1.0f);
    EXPECT_EQ(store.toHost(fx::kSize, 100.5f, fx::HostUnits::normalised), 0.5f);
    EXPECT_EQ(store.toHost(fx::kSize, 100.5f, fx::HostUnits::real), 100.5f);
    // Going to units and back is not exact for whole-number parameters: 0.5 becomes 33, and 33
    // answers 32/63.
    EXPECT_NEAR(store.toHost(fx::kGridColumns,
                             store.toUnits(fx::kGridColumns, 0.5f, fx::HostUnits::normalised),
                             fx::HostUnits::normalised),
                0.50794f, 1e-5f);

    // Saturation 2 and alpha -1 are clamped to 1 and 0, while the two values in range pass
    // unchanged.
    store.setColor(fx::kColorA, {0.5f, 2.0f, 0.25f, -1.0f});
    const fx::ColorHsva c = store.color(fx::kColorA);
    EXPECT_EQ(c.h, 0.5f);
    EXPECT_EQ(c.s, 1.0f);
    EXPECT_EQ(c.v, 0.25f);
    EXPECT_EQ(c.a, 0.0f);
    EXPECT_EQ(store.hostValue(uint32_t(store.hostIndexOf(fx::kColorA) + 1), fx::HostUnits::real), 1.0f);

    store.setText(fx::kNameFilter, "Left");
    EXPECT_EQ(store.text(fx::kNameFilter), "Left");
    EXPECT_STREQ(store.hostText(uint32_t(store.hostIndexOf(fx::kNameFilter))), "Left");
    // Size was left at 1 by the cases above, so the displayed value is set here.
    ASSERT_TRUE(store.setValue(fx::kSize, 10.0f));
    EXPECT_STREQ(store.display(uint32_t(store.hostIndexOf(fx::kSize))), "10.00");
}

// Tools give colours as 0xRRGGBB: they must reach the effect as the table's
// defaults do, opaque, with bits above the 24 ignored.
TEST(ParamStoreByRow, ColoursFromRgb) {
    // Nothing is set on this store, so color() answers the table's defaults. The comparison below
    // is exact, which needs both paths to do the same arithmetic.
    const fx::ParamStore store(fx::paramDefs, fx::kParamCount, false);
    for (int32_t row : {fx::kColorA, fx::kColorB}) {
        const fx::ColorHsva want = store.color(row),
                            got = fx::ParamStore::colorOfRgb(fx::paramDefs[row].defaultColor);
        EXPECT_EQ(got.h, want.h) << fx::paramDefs[row].name;
        EXPECT_EQ(got.s, want.s);
        EXPECT_EQ(got.v, want.v);
        EXPECT_EQ(got.a, want.a);
    }
    struct Case {
        uint32_t rgb;
        fx::ColorHsva hsva;
    };
    // The last case has 0xAB above the 24 colour bits; with it ignored the rest is pure green, a
    // third of a turn. Black and the grey have no spread between channels, so hue and saturation
    // are 0.
    const Case cases[] = {{0xFF0000, {0.0f, 1.0f, 1.0f, 1.0f}},
                          {0x0000FF, {2.0f / 3.0f, 1.0f, 1.0f, 1.0f}},
                          {0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
                          {0x808080, {0.0f, 0.0f, 128.0f / 255.0f, 1.0f}},
                          {0xAB00FF00, {1.0f / 3.0f, 1.0f, 1.0f, 1.0f}}};
    for (const Case& c : cases) {
        const fx::ColorHsva got = fx::ParamStore::colorOfRgb(c.rgb);
        EXPECT_NEAR(got.h, c.hsva.h, 1e-6f) << std::hex << c.rgb;
        EXPECT_NEAR(got.s, c.hsva.s, 1e-6f) << std::hex << c.rgb;
        EXPECT_NEAR(got.v, c.hsva.v, 1e-6f) << std::hex << c.rgb;
        EXPECT_EQ(got.a, 1.0f) << std::hex << c.rgb;
    }
}

TEST(ParamTable, RoundAwayGivesWholeNumbersOfStoredValues) {
    // Halves go away from zero on both sides. NaN and infinity give 0, while finite values too
    // large for an int stop at its limits. The lowest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const std::pair<float, int32_t> cases[] = {{2.5f, 3},
                                               {-2.5f, -3},
                                               {2.49f, 2},
                                               {0.0f, 0},
                                               {std::numeric_limits<float>::quiet_NaN(), 0},
                                               {std::numeric_limits<float>::infinity(), 0},
                                               {1e10f, 2147483647},
                                               {-1e10f, -2147483647 - 1}};
    for (const auto& [x, want] : cases) EXPECT_EQ(fx::roundAway(x), want) << x;
}

} // namespace

// The embedded shader texts against their files, the constants generated from glsl_shared.h, the chunk
// limit, the order in which programs are assembled, the generated dispatch, and the rules the embedding
// step enforces on body files.
// No GL: compiling and running the programs is shader_gl_tests.
#include "shaders/glsl_shared.h"
#include "shaders/shader_data.h"
#include "shaders/shader_sources.h"
#include "shaders/style_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

namespace fs = std::filesystem;
namespace sh = fx::shaders;
namespace detail = fx::shaders::detail;

// Binary mode keeps the line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string instead of an error, so a missing file shows up
// as a mismatch in the caller's comparison.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content of an existing file. The folder must already exist. Binary mode
// writes "\n" unchanged on every platform, so the text read back can be compared with the text
// written.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

const fs::path kShaders = TRELLAN_SHADERS_DIR;

// Appends the chunks with nothing in between, so the result equals the source text only if the
// cuts neither dropped nor repeated a byte.
std::string joined(const detail::EmbeddedText& text) {
    std::string out;
    for (int i = 0; i < text.chunkCount; ++i) out += text.chunks[i];
    return out;
}

// Matches of `pattern` in `text`.
std::ptrdiff_t countOf(const std::string& text, const std::regex& pattern) {
    return std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator());
}

// A file as the assembled programs hold it.
std::string marked(const std::string& name, const std::string& text) {
    // A newline is added only where a non-empty text lacks one at its end: marked("a", "x") and
    // marked("a", "x\n") both give "\n// ---- a\nx\n", while an empty text leaves just the marker
    // line. The next marker therefore starts on a line of its own.
    return "\n// ---- " + name + "\n" + text + (!text.empty() && text.back() != '\n' ? "\n" : "");
}

TEST(ShaderSources, EmbeddedTextsEqualTheirFilesByteForByte) {
    // Long files are cut into chunks; a lost or doubled byte at a cut would show here.
    const struct {
        const char* file;
        const char* text;
    } pieces[] = {
        {"prelude.glsl", sh::prelude()},       {"band.vert", sh::bandVertex()},
        {"style_main.glsl", sh::styleMain()},  {"upscale.frag", sh::upscaleFragmentBody()},
        {"blit.frag", sh::blitFragmentBody()},
    };
    // The left side is a std::string, so this compares contents and not pointers.
    for (const auto& piece : pieces) EXPECT_EQ(readFile(kShaders / piece.file), piece.text) << piece.file;

    // The two sections: the generated constants, then each file behind its marker.
    auto files = [](const detail::EmbeddedText* texts, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += marked(texts[i].name, readFile(kShaders / texts[i].name));
        return out;
    };
    // The constants come first and from their embedded form, because what stands behind the
    // glsl_shared.h marker is the generated GLSL and not the header's own text. The files that
    // follow are read from disk.
    EXPECT_EQ(marked("glsl_shared.h", joined(detail::kSharedConstants)) +
                  files(detail::kEdgeFieldPieces, detail::kEdgeFieldPieceCount),
              sh::edgeField());
    EXPECT_EQ(files(detail::kToolkitPieces, detail::kToolkitPieceCount), sh::toolkit());
    // With a single piece per section, the comparisons above would say nothing about the order of
    // files or the markers between them.
    EXPECT_GT(detail::kEdgeFieldPieceCount, 1);
    EXPECT_GT(detail::kToolkitPieceCount, 1);

    std::set<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(kShaders / "styles"))
        if (entry.path().extension() == ".glsl") onDisk.insert("styles/" + entry.path().filename().string());
    std::set<std::string> embedded;
    for (const sh::StyleBody& body : sh::styleBodies()) {
        embedded.insert(body.file);
        EXPECT_EQ(readFile(kShaders / body.file), body.source) << body.file;
    }
    // Comparing both sets in full catches a file on disk that was not embedded as well as an
    // embedded name that has no file.
    EXPECT_EQ(embedded, onDisk) << "every body file is embedded, and nothing else";
}

TEST(ShaderSources, EveryChunkStaysUnderTheLiteralLimitOfMsvc) {
    std::size_t longest = 0;
    auto measure = [&](const detail::EmbeddedText& text) {
        // A failed ASSERT leaves only this lambda, so the remaining texts are still measured.
        ASSERT_GE(text.chunkCount, 1) << text.name;
        for (int i = 0; i < text.chunkCount; ++i)
            longest = std::max(longest, std::string(text.chunks[i]).size());
    };
    for (const auto& piece : detail::kPieces) measure(piece);
    for (int i = 0; i < detail::kEdgeFieldPieceCount; ++i) measure(detail::kEdgeFieldPieces[i]);
    for (int i = 0; i < detail::kToolkitPieceCount; ++i) measure(detail::kToolkitPieces[i]);
    measure(detail::kSharedConstants);
    for (int i = 0; i < detail::kStyleBodyCount; ++i) measure(detail::kStyleBodies[i].text);
    measure(detail::kDispatch);
    // MSVC refuses a single string literal of more than about 16380 bytes; 16000 keeps some room
    // below that.
    EXPECT_LT(longest, 16000u);
}

// Every constexpr line of glsl_shared.h reaches the shaders as a constant of the same value, int for the
// integer types; the table lists them all, so a constant added there and not here fails the count.
TEST(ShaderSources, SharedConstantsReachTheShadersWithTheirCppValues) {
// Builds one row from a constant's name: its spelling, its value and whether its type is integral.
// Widening to double is exact for float and for 32-bit integers, so one column can hold both kinds
// and still be compared with ==.
#define FX_SHARED(name)                                                                                      \
    { #name, static_cast < double>(fx::name), std::is_integral_v < decltype(fx::name)> }
    const struct {
        const char* name;
        double value;
        bool integer;
    } constants[] = {
        FX_SHARED(kConvexStart),      FX_SHARED(kConvexEnd),      FX_SHARED(kArcStart),
        FX_SHARED(kArcEnd),           FX_SHARED(kShallowStart),   FX_SHARED(kShallowEnd),
        FX_SHARED(kEdgeTableWidth),   FX_SHARED(kEdgeTableShift), FX_SHARED(kEdgeTexelsPerPrimitive),
        FX_SHARED(kMaxNeighbours),    FX_SHARED(kGapGroup),       FX_SHARED(kCellListWidth),
        FX_SHARED(kCellListShift),    FX_SHARED(kMaxCellList),    FX_SHARED(kLineHalfWidthPerSize),
        FX_SHARED(kLineHalfWidthMin), FX_SHARED(kEffectTimeWrap), FX_SHARED(kOwnerStep),
        FX_SHARED(kAaMargin),         FX_SHARED(kHalfUnitSlack),
    };
#undef FX_SHARED
    const std::string glsl = joined(detail::kSharedConstants);
    for (const auto& c : constants) {
        // The type is part of the search text, so a constant that arrives as float instead of int
        // is not found and fails the test.
        const std::string head = std::string(c.integer ? "const int " : "const float ") + c.name + " = ";
        const std::size_t at = glsl.find(head);
        ASSERT_NE(at, std::string::npos) << c.name;
        // What a GLSL compiler makes of the literal: a 32-bit float for float constants.
        const char* literal = glsl.c_str() + at + head.size();
        // Parsing stops at the semicolon. A float literal has to go through strtof: 0.1 read as a
        // double differs from 0.1f widened to double (about 0.1000000015), so strtod would report
        // a mismatch for a correct constant.
        const double value = c.integer ? std::strtod(literal, nullptr) : std::strtof(literal, nullptr);
        EXPECT_EQ(value, c.value) << c.name;
    }
    const std::regex line(R"(const (int|float) k\w+ = [-0-9.]+;\n)");
    // The loop above proves that each row of the table is in the GLSL; equal counts prove that the
    // GLSL holds no constant beyond the table.
    EXPECT_EQ(countOf(glsl, line), static_cast<std::ptrdiff_t>(std::size(constants)));
    // Counts the declarations that start in the first column. A match takes at most the newline
    // before its own line, so constexpr lines directly below one another are each counted.
    EXPECT_EQ(countOf(readFile(kShaders / "glsl_shared.h"), std::regex(R"((^|\n)constexpr )")),
              countOf(glsl, line))
        << "every constexpr line of the header is turned into GLSL";
}

TEST(ShaderSources, ProgramsAreAssembledInTheOrderThePluginCompiles) {
    const std::string style = sh::stylePassFragmentBody();
    const std::size_t edge = style.find(sh::edgeField());
    const std::size_t toolkit = style.find(sh::toolkit());
    const std::size_t dispatch = style.find(sh::styleDispatch());
    const std::size_t main = style.find(sh::styleMain());
    ASSERT_NE(edge, std::string::npos);
    ASSERT_NE(toolkit, std::string::npos);
    ASSERT_NE(dispatch, std::string::npos);
    ASSERT_NE(main, std::string::npos);
    // GLSL wants a name declared before it is used, so a section can only rely on the sections
    // ahead of it. That is why the order is tested and not just the presence.
    EXPECT_LT(edge, toolkit);
    EXPECT_LT(toolkit, dispatch);
    EXPECT_LT(dispatch, main);
    for (const sh::StyleBody& body : sh::styleBodies()) {
        const std::size_t at = style.find(body.source);
        // A body that is missing gives npos, the largest value, which passes this check but fails
        // the next one. The pair therefore tests presence as well as position.
        EXPECT_GT(at, toolkit) << body.file;
        EXPECT_LT(at, dispatch) << body.file;
    }
    EXPECT_EQ(style.find("#define FX_DIAG_OWNERS"), std::string::npos)
        << "the diagnostic stays out of the real pass";

    const std::string owners = sh::ownersFragmentBody();
    // rfind with position 0 can only match at the very start, so this means "begins with". The
    // define has to come first to be in force for all the text after it.
    EXPECT_EQ(owners.rfind("#define FX_DIAG_OWNERS\n", 0), 0u);
    EXPECT_LT(owners.find(sh::edgeField()), owners.find(sh::toolkit()));
    EXPECT_LT(owners.find(sh::toolkit()), owners.find(sh::styleMain()));
    EXPECT_EQ(owners.find(sh::styleDispatch()), std::string::npos) << "the edge field alone, no style";
    for (const sh::StyleBody& body : sh::styleBodies())
        EXPECT_EQ(owners.find(body.source), std::string::npos) << body.file;

    // GLSL allows nothing but comments and white space ahead of #version, so fragmentSource adds
    // that line and the prelude itself, and the bodies passed to it carry no version line.
    EXPECT_EQ(sh::fragmentSource("void main() {}\n"),
              std::string("#version 410 core\n") + sh::prelude() + "void main() {}\n");
    EXPECT_EQ(std::string(sh::bandVertex()).rfind("#version 410 core\n", 0), 0u);
}

// A frame's program holds the one body that draws its style, the dispatch bound to that body by a
// define, and the style number as a constant; no other body is in its text.
TEST(ShaderSources, OneStyleProgramsHoldOnlyTheBodyThatDrawsTheStyle) {
    // Runs one number past each end of the table on purpose. Both -1 and kStyleCount must give the
    // program of the last style, kStyleCount - 1.
    for (int n = -1; n <= fx::kStyleCount; ++n) {
        const int number = n < 0 || n >= fx::kStyleCount ? fx::kStyleCount - 1 : n;
        const std::string text = sh::styleFragmentBody(n);
        char entry[16];
        std::snprintf(entry, sizeof entry, "style%02d", sh::styleEntryFor(number));
        const std::string defines =
            "#define FX_STYLE_NUMBER " + std::to_string(number) + "\n#define FX_STYLE_ENTRY " + entry + "\n";
        // The define carries the number after the fallback, not the n that was asked for, so an
        // out-of-range n never reaches the shader text.
        EXPECT_EQ(text.rfind(defines, 0), 0u) << n << " starts with its defines";
        const std::size_t edge = text.find(sh::edgeField()), toolkit = text.find(sh::toolkit());
        const std::size_t dispatch = text.find(sh::styleDispatch()), main = text.find(sh::styleMain());
        ASSERT_NE(main, std::string::npos) << n;
        EXPECT_LT(edge, toolkit) << n;
        EXPECT_LT(toolkit, dispatch) << n;
        EXPECT_LT(dispatch, main) << n;
        int bodies = 0;
        for (const sh::StyleBody& body : sh::styleBodies()) {
            const std::size_t at = text.find(body.source);
            if (at == std::string::npos) continue;
            ++bodies;
            // Several styles may share a body, so the body is identified by its entry: the one
            // found must be the one that styleEntryFor names for this number.
            EXPECT_EQ(body.entry, sh::styleEntryFor(number)) << n << " holds " << body.file;
            EXPECT_GT(at, toolkit) << n;
            EXPECT_LT(at, dispatch) << n;
        }
        EXPECT_EQ(bodies, 1) << n;
        EXPECT_EQ(sh::styleFragmentBody(n), sh::styleFragmentBody(number)) << n << ": one text per style";
    }
    // Even with the same body, the two texts differ in their FX_STYLE_NUMBER line.
    EXPECT_NE(sh::styleFragmentBody(1), sh::styleFragmentBody(9))
        << "styles sharing a body are still programs of their own";
}

TEST(ShaderSources, DispatchRunsTheServingBodyAndFallsBackToTheLastStyle) {
    const std::string dispatch = sh::styleDispatch();
    std::set<int> served, table;
    for (int n = 0; n < fx::kStyleCount; ++n) table.insert(n);
    for (const sh::StyleBody& body : sh::styleBodies()) {
        ASSERT_FALSE(body.serves.empty()) << body.file;
        // The first number in a body's list doubles as its entry, the number in the name of its
        // function and of its file.
        EXPECT_EQ(body.serves.front(), body.entry) << body.file;
        // Room for two digits, the underscore and the terminating zero: entry 7 gives "07_".
        char prefix[4];
        std::snprintf(prefix, sizeof prefix, "%02d_", body.entry);
        EXPECT_EQ(body.file.rfind(std::string("styles/") + prefix, 0), 0u) << body.file;
        for (int n : body.serves) {
            // insert reports false for a number already in the set, so a style claimed by two
            // bodies is caught here; the set comparison after the loop could not see it.
            EXPECT_TRUE(served.insert(n).second) << "style " << n << " served twice";
            EXPECT_EQ(sh::styleEntryFor(n), body.entry) << n;
            // From "case n:" the next call must be this body's entry.
            const std::size_t at = dispatch.find("case " + std::to_string(n) + ":");
            ASSERT_NE(at, std::string::npos) << n;
            std::smatch call;
            // Labels that share a body fall through to one call, so the first styleNN(e); after
            // the label is the one that runs. The colon in the searched label keeps "case 1:" from
            // matching "case 12:".
            const std::string rest = dispatch.substr(at);
            ASSERT_TRUE(std::regex_search(rest, call, std::regex(R"(style(\d\d)\(e\);)"))) << n;
            EXPECT_EQ(std::stoi(call[1]), body.entry) << n;
        }
    }
    EXPECT_EQ(served, table) << "the bodies serve every style of the table and nothing beyond";
    const int last = sh::styleEntryFor(fx::kStyleCount - 1);
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "default:\n        style%02d(e);", last);
    EXPECT_NE(dispatch.find(fallback), std::string::npos);
    EXPECT_NE(dispatch.find("#ifdef FX_STYLE_ENTRY\n    FX_STYLE_ENTRY(e);\n#else\n    switch (st) {"),
              std::string::npos)
        << "a one-style program calls its body directly";
    for (int n : {-1, fx::kStyleCount, fx::kStyleCount + 5, 1000}) {
        EXPECT_EQ(sh::styleEntryFor(n), last) << n;
    }
}

// A body file is named after the style of its entry: the table's row order and the bodies agree.
TEST(ShaderSources, BodyFilesAreNamedAfterTheirTableRow) {
    for (const sh::StyleBody& body : sh::styleBodies()) {
        // These are ASSERTs because entry is used as an index into stylePresets just below.
        ASSERT_GE(body.entry, 0);
        ASSERT_LT(body.entry, fx::kStyleCount);
        char name[64];
        std::snprintf(name, sizeof name, "styles/%02d_", body.entry);
        std::string file = name;
        // Letters and digits are lowered and every other byte becomes its own underscore, with no
        // merging: a row 3 named "A - B" would need styles/03_a___b.glsl. The cast to unsigned
        // char is needed because isalnum is undefined for negative values.
        for (const char* c = fx::stylePresets[body.entry].name; *c; ++c)
            file += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(std::tolower(*c)) : '_';
        EXPECT_EQ(body.file, file + ".glsl");
    }
}

// The embedding step is the gate every body file passes; run it on a scratch copy of the pieces.
class EmbedRules : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(TRELLAN_SCRATCH_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Nothing is removed after a test, so its output stays for inspection. Clearing the folder
        // here keeps a body left by an earlier run from being taken for part of this one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Everything the step reads but the style bodies.
        fs::copy(kShaders, dir, fs::copy_options::recursive);
        // The real bodies have to go, or their numbers would clash with the small set written
        // below.
        fs::remove_all(dir / "styles");
        fs::create_directories(dir / "styles");
        // Three styles in two bodies; the highest number, 2, is not the highest entry.
        writeFile(dir / "styles/00_a.glsl", "// styles: 0 2\n// a\n// b\nvoid style00(FxEdge e) {}\n");
        writeFile(dir / "styles/01_b.glsl", "// styles: 1\nvoid style01(FxEdge e) {}\n");
    }
    // True when the embedding step accepts the folder.
    bool embeds() {
        // Runs the scratch copy of the script in CMake's script mode. The -D definitions must come
        // before -P to be visible to it, and the quotes allow spaces in the paths. The log is
        // overwritten by each run, so it describes the latest one.
        const std::string command = std::string("\"") + TRELLAN_CMAKE_COMMAND + "\" -DSRC=\"" + dir.string() +
                                    "\" -DOUT=\"" + (dir / "out.cpp").string() + "\" -P \"" +
                                    (dir / "embed_shaders.cmake").string() + "\" > \"" +
                                    (dir / "log.txt").string() + "\" 2>&1";
        return std::system(command.c_str()) == 0;
    }
    fs::path dir;
};

TEST_F(EmbedRules, AcceptsWellFormedBodiesAndRejectsEachBrokenRule) {
    // The starting set must pass first; otherwise the rejections below could have some other
    // cause.
    ASSERT_TRUE(embeds()) << readFile(dir / "log.txt");
    const std::string good = readFile(dir / "out.cpp");
    // Style 2 is the last one and 00_a serves it, so the fallback is style00. Picking the highest
    // entry instead would give style01.
    EXPECT_NE(good.find("default:\n        style00(e);"), std::string::npos) << "the body of the last style";
    EXPECT_NE(good.find("static_assert(fx::kStyleCount == 3,"), std::string::npos)
        << "the table must have a row for each number served, and no more";

    // Numbers 0 to 2 are taken by the good bodies, so 3 is the next free one. Each row is built
    // around that to break the one rule it names.
    const struct {
        const char* why;
        const char* file;
        const char* text;
    } broken[] = {
        {"first line is not a style list", "03_x.glsl", "// draws things\nvoid style03(FxEdge e) {}\n"},
        {"file name does not start with the first number", "04_x.glsl",
         "// styles: 3\nvoid style03(FxEdge e) {}\n"},
        {"no entry function for the first number", "03_x.glsl",
         "// styles: 3 4\nvoid style04(FxEdge e) {}\n"},
        {"a number served twice", "03_x.glsl", "// styles: 3 2\nvoid style03(FxEdge e) {}\n"},
        {"a gap: nothing serves 3", "04_x.glsl", "// styles: 4\nvoid style04(FxEdge e) {}\n"},
    };
    for (const auto& c : broken) {
        writeFile(dir / "styles" / c.file, c.text);
        EXPECT_FALSE(embeds()) << c.why;
        // Each broken file is removed before the next is tried, so that one rejection cannot hide
        // behind another.
        fs::remove(dir / "styles" / c.file);
    }
    ASSERT_TRUE(embeds()) << "the broken files are gone again";
    fs::remove(dir / "styles/00_a.glsl");
    EXPECT_FALSE(embeds()) << "nothing serves style 0";
    fs::remove(dir / "styles/01_b.glsl");
    EXPECT_FALSE(embeds()) << "no bodies at all";
}

// The files are short enough not to be cut today; a long one must come through whole all the same.
TEST_F(EmbedRules, CutsLongFilesAtLineEndsWithoutLosingAByte) {
    std::string text;
    // Goes past 16000 bytes so that at least one cut is needed. The number in each line makes it
    // unique, so a lost, doubled or swapped line changes the text.
    for (int i = 0; text.size() < 20000; ++i) text += "float f" + std::to_string(i) + "(float x) {}\n";
    writeFile(dir / "prelude.glsl", text);
    ASSERT_TRUE(embeds()) << readFile(dir / "log.txt");
    // The first piece of pieces.cmake is the first array written.
    const std::string out = readFile(dir / "out.cpp");
    // The generated lines end in "{}" without a semicolon, so the first "};" after the name is the
    // end of the array and not part of a chunk.
    const std::size_t from = out.find("kText0[] = {"), to = out.find("};", from);
    ASSERT_NE(from, std::string::npos);
    const std::string array = out.substr(from, to - from);
    // Plain search: libstdc++'s regex recurses once per character and overflows
    // the stack on chunks this long under AddressSanitizer.
    const std::string open = "R\"fxsrc(", close = ")fxsrc\"";
    std::string whole;
    int chunks = 0;
    for (std::size_t at = array.find(open); at != std::string::npos; at = array.find(open, at)) {
        const std::size_t begin = at + open.size(), end = array.find(close, begin);
        ASSERT_NE(end, std::string::npos);
        const std::string piece = array.substr(begin, end - begin);
        // Moves past the closing delimiter, so the search in the loop header continues with the
        // next chunk.
        at = end + close.size();
        EXPECT_LT(piece.size(), 16000u);
        EXPECT_EQ(piece.back(), '\n') << "cut at a line end";
        whole += piece;
        ++chunks;
    }
    EXPECT_GE(chunks, 2);
    EXPECT_EQ(whole, text);
}

TEST_F(EmbedRules, RefusesSharedConstantsItCannotTurnIntoGlsl) {
    ASSERT_TRUE(embeds()) << readFile(dir / "log.txt");
    const std::string header = readFile(dir / "glsl_shared.h");
    const std::size_t end = header.rfind("} // namespace fx");
    ASSERT_NE(end, std::string::npos);
    // All four lines are valid C++ but outside the plain form the step converts: an expression, an
    // exponent, a type other than int or float, and an indented line with two declarations.
    for (const char* line :
         {"constexpr int kBad = 1 << 3;\n", "constexpr float kBad = 1e3f;\n",
          "constexpr unsigned kBad = 3;\n", "  constexpr int kBad = 2; int kWorse = 3;\n"}) {
        // Each variant is built from the untouched header, with the line placed just inside the
        // end of the namespace, so only one bad line is present at a time.
        writeFile(dir / "glsl_shared.h", header.substr(0, end) + line + header.substr(end));
        EXPECT_FALSE(embeds()) << line;
    }
}

} // namespace

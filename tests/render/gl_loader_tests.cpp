// Entry-point resolution and the availability verdict: the fall-back rule for
// wglGetProcAddress's odd answers, the version gate, the required functions and
// the once-only decision. Runs against the shared offscreen context.
#include "render/gl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Makes a function pointer out of a plain number, so the lookups below can give answers such as 1
// or -1. These pointers are only compared, not called.
fx::GlProcAddress addressOf(intptr_t value) {
    return reinterpret_cast<fx::GlProcAddress>(value);
}

// --- resolveProc -----------------------------------------------------------

intptr_t primaryAnswer = 0;
// The two lookups are plain functions without state of their own, so each test step writes their
// answers into these globals before calling resolveProc.
intptr_t fallbackAnswer = 0;
const char* fallbackAskedFor = nullptr;

fx::GlProcAddress primaryLookup(const char*) {
    return addressOf(primaryAnswer);
}
// Records the requested name, which lets the test prove that the fallback was consulted and asked
// for the same function.
fx::GlProcAddress fallbackLookup(const char* name) {
    fallbackAskedFor = name;
    return addressOf(fallbackAnswer);
}

struct ResolveCase {
    const char* what;
    intptr_t primary;
    intptr_t fallback;
    intptr_t expected;
};

TEST(GlProcResolve, OddPrimaryAnswersFallBackToTheLibraryExport) {
    // Two distinct values, so the returned address shows which lookup supplied it.
    const intptr_t real = 0x7f001000;
    const intptr_t exported = 0x7f002000;
    const ResolveCase cases[] = {
        {"usable primary answer is taken", real, exported, real},
        {"null falls back", 0, exported, exported},
        {"1 falls back", 1, exported, exported},
        {"2 falls back", 2, exported, exported},
        {"3 falls back", 3, exported, exported},
        {"-1 falls back", -1, exported, exported},
        {"odd answer and no export gives null", 3, 0, 0},
        {"odd export answer is not passed on either", 0, -1, 0},
    };
    for (const ResolveCase& c : cases) {
        primaryAnswer = c.primary;
        fallbackAnswer = c.fallback;
        fallbackAskedFor = nullptr;
        const fx::GlProcAddress got = fx::detail::resolveProc("glClear", primaryLookup, fallbackLookup);
        EXPECT_EQ(reinterpret_cast<intptr_t>(got), c.expected) << c.what;
        // Only rows whose primary answer is unusable have to reach the fallback; for the usable
        // one the test makes no claim about it.
        if (c.primary != real) {
            EXPECT_STREQ(fallbackAskedFor, "glClear") << c.what << ": same name asked";
        }
    }
    EXPECT_EQ(fx::detail::resolveProc(nullptr, primaryLookup, fallbackLookup), nullptr);
    // The last table row left -1 here, which would be rejected, so a usable export is restored
    // before trying without a primary lookup.
    fallbackAnswer = exported;
    EXPECT_EQ(reinterpret_cast<intptr_t>(fx::detail::resolveProc("glClear", nullptr, fallbackLookup)),
              exported)
        << "no primary lookup at all (library without wglGetProcAddress)";
}

TEST(GlProcResolve, FindsCoreFunctionsOfTheCurrentContext) {
    // The names range from glClear, which dates from GL 1.1 and which wglGetProcAddress does not
    // supply on Windows, to glVertexAttribDivisor, which became core in 3.3. Both lookup routes
    // are therefore needed there.
    for (const char* name : {"glClear", "glGetString", "glCreateShader", "glVertexAttribDivisor"})
        EXPECT_NE(fx::glProc(name), nullptr) << name;
    EXPECT_EQ(fx::glProc(nullptr), nullptr);
}

// --- fillGlTable -------------------------------------------------------------

GLint fakeMajor = 4;
// Together with fakeMajor this is the version that fakeGetIntegerv reports, whatever the real
// context is.
GLint fakeMinor = 1;
bool fakeRejectsVersionQuery = false;
// The one function that fakeLookup pretends is absent; null hides nothing.
const char* hiddenName = nullptr;

std::vector<const char*> fakeExtensions;
// While this is false, extension queries go to the real context and fakeExtensions has no effect
// on the extension count.
bool fakeListsExtensions = false;

// Gives null for an index past the end, which also keeps the vector access in range. APIENTRY has
// to match the table's pointer type, since the loader calls this through it.
const GLubyte* APIENTRY fakeGetStringi(GLenum what, GLuint index) {
    if (what != GL_EXTENSIONS || index >= fakeExtensions.size()) return nullptr;
    return reinterpret_cast<const GLubyte*>(fakeExtensions[index]);
}

// Replaces only the version and, on request, the extension count; other queries pass through to
// the real context.
void APIENTRY fakeGetIntegerv(GLenum what, GLint* out) {
    if (what == GL_NUM_EXTENSIONS && fakeListsExtensions) {
        *out = static_cast<GLint>(fakeExtensions.size());
        return;
    }
    if (what == GL_MAJOR_VERSION || what == GL_MINOR_VERSION) {
        if (fakeRejectsVersionQuery) {
            // An invalid capability raises a genuine GL error in the real context, so the loader's
            // error handling is exercised and not simulated.
            fx::gl.enable(0xBEEF); // what a pre-3.0 context does: an error, value untouched
            return;
        }
        *out = what == GL_MAJOR_VERSION ? fakeMajor : fakeMinor;
        return;
    }
    fx::gl.getIntegerv(what, out);
}

// The hidden name is tested first, so even the functions faked below can be made to vanish, as the
// tests do with glGetIntegerv and glGetStringi. Names not handled here resolve to real entry
// points.
fx::GlProcAddress fakeLookup(const char* name) {
    if (hiddenName && std::strcmp(name, hiddenName) == 0) return nullptr;
    if (std::strcmp(name, "glGetIntegerv") == 0) return reinterpret_cast<fx::GlProcAddress>(&fakeGetIntegerv);
    if (fakeListsExtensions && std::strcmp(name, "glGetStringi") == 0)
        return reinterpret_cast<fx::GlProcAddress>(&fakeGetStringi);
    return fx::glProc(name);
}

class GlTableFill : public ::testing::Test {
protected:
    void SetUp() override {
        fakeMajor = 4;
        fakeMinor = 1;
        fakeRejectsVersionQuery = false;
        hiddenName = nullptr;
        fakeListsExtensions = false;
        fakeExtensions.clear();
        // Starts from an empty error queue, so the getError checks see only what the test itself
        // caused.
        fx::drainGlErrors();
    }
};

TEST_F(GlTableFill, RequiresAtLeastVersion33) {
    struct Row {
        GLint major, minor;
        bool usable;
    };
    // 3.2 and 3.3 straddle the limit. 4.1 and 5.0 have a minor below 3 and must still pass, which
    // catches a check that compares major and minor independently.
    const Row rows[] = {{3, 2, false}, {3, 3, true}, {4, 1, true}, {2, 1, false},
                        {3, 0, false}, {5, 0, true}, {0, 0, false}};
    for (const Row& row : rows) {
        fakeMajor = row.major;
        fakeMinor = row.minor;
        // A fresh table per row, so pointers filled in for one version cannot influence the next.
        fx::GlFunctions table;
        EXPECT_EQ(fx::detail::fillGlTable(table, fakeLookup), row.usable) << row.major << "." << row.minor;
    }
}

TEST_F(GlTableFill, AContextThatRejectsTheVersionQueryIsUnusableAndLeavesNoError) {
    fakeRejectsVersionQuery = true;
    fx::GlFunctions table;
    EXPECT_FALSE(fx::detail::fillGlTable(table, fakeLookup));
    // The rejected query queued an error; the loader has to consume it even when it refuses the
    // context.
    EXPECT_EQ(fx::gl.getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTableFill, ErrorsQueuedBeforeTheLoadAreDrained) {
    // Queues an error that has nothing to do with loading. It must neither be taken for a failed
    // version query nor remain afterwards.
    fx::gl.enable(0xBEEF);
    fx::GlFunctions table;
    EXPECT_TRUE(fx::detail::fillGlTable(table, fakeLookup));
    EXPECT_EQ(fx::gl.getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTableFill, AMissingFunctionTheEffectCallsMakesTheContextUnusable) {
    // The list includes glGetIntegerv, without which the version cannot even be asked for.
    for (const char* name : {"glCreateShader", "glGenVertexArrays", "glVertexAttribDivisor", "glGetString",
                             "glUniform3fv", "glDrawArraysInstanced", "glGetIntegerv"}) {
        hiddenName = name;
        fx::GlFunctions table;
        EXPECT_FALSE(fx::detail::fillGlTable(table, fakeLookup)) << name;
    }
}

TEST_F(GlTableFill, FunctionsOnlyTheHostUsesMayBeMissing) {
    hiddenName = "glReadPixels";
    fx::GlFunctions table;
    EXPECT_TRUE(fx::detail::fillGlTable(table, fakeLookup));
    EXPECT_EQ(table.readPixels, nullptr);
    // A filled neighbour shows that the null above concerns the hidden function alone, not an
    // empty table.
    EXPECT_NE(table.clear, nullptr);
}

// Parallel compilation is optional: noted when either extension is listed,
// never a reason to refuse the context.
TEST_F(GlTableFill, ParallelCompilationIsNotedFromTheExtensionList) {
    const struct {
        const char* what;
        std::vector<const char*> extensions;
        bool parallel;
    } rows[] = {
        {"KHR", {"GL_ARB_sync", "GL_KHR_parallel_shader_compile"}, true},
        {"ARB", {"GL_ARB_parallel_shader_compile", "GL_ARB_sync"}, true},
        {"neither", {"GL_ARB_sync", "GL_KHR_parallel_shader_compile_x", "GL_KHR_parallel"}, false},
        {"empty list", {}, false},
    };
    // From here the fake list replaces the real one, so the result does not depend on the driver
    // running the test. The "neither" row holds one name longer than the extension and one
    // shorter, so only a whole-name match gives the expected false.
    fakeListsExtensions = true;
    for (const auto& row : rows) {
        fakeExtensions = row.extensions;
        fx::GlFunctions table;
        EXPECT_TRUE(fx::detail::fillGlTable(table, fakeLookup)) << row.what;
        EXPECT_EQ(table.parallelShaderCompile, row.parallel) << row.what;
    }
    // The extension is listed and counted, but its name cannot be read without glGetStringi. The
    // load still succeeds and the flag stays false.
    fakeExtensions = {"GL_KHR_parallel_shader_compile"};
    hiddenName = "glGetStringi";
    fx::GlFunctions table;
    EXPECT_TRUE(fx::detail::fillGlTable(table, fakeLookup)) << "no way to list extensions";
    EXPECT_FALSE(table.parallelShaderCompile);
    // Now the list is readable again but the version is 3.2, so the refusal must come without
    // setting the flag.
    fakeMajor = 3;
    fakeMinor = 2;
    hiddenName = nullptr;
    EXPECT_FALSE(fx::detail::fillGlTable(table, fakeLookup));
    EXPECT_FALSE(table.parallelShaderCompile) << "nothing noted for a refused context";
}

TEST_F(GlTableFill, NoLookupMeansUnusable) {
    fx::GlFunctions table;
    EXPECT_FALSE(fx::detail::fillGlTable(table, nullptr));
}

// --- the once-only verdict -----------------------------------------------------

TEST(GlVerdict, AFailedVerdictIsNeverRetried) {
    fx::detail::OnceVerdict verdict;
    int attempts = 0;
    EXPECT_FALSE(verdict.decide([&] {
        ++attempts;
        return false;
    }));
    // The second callable would answer true, so both the false result and the count of 1 show that
    // it did not run.
    EXPECT_FALSE(verdict.decide([&] {
        ++attempts;
        return true;
    })) << "a later InitGL must not retry";
    EXPECT_EQ(attempts, 1);
}

// The mirror case: a later callable that would fail neither runs nor overturns the first success.
TEST(GlVerdict, AReadyVerdictStays) {
    fx::detail::OnceVerdict verdict;
    int attempts = 0;
    EXPECT_TRUE(verdict.decide([&] {
        ++attempts;
        return true;
    }));
    EXPECT_TRUE(verdict.decide([&] {
        ++attempts;
        return false;
    }));
    EXPECT_EQ(attempts, 1);
}

TEST(GlVerdict, ConcurrentFirstUseDecidesOnce) {
    fx::detail::OnceVerdict verdict;
    // Atomic because the counters are incremented from several threads at once.
    std::atomic<int> attempts{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (verdict.decide([&] {
                    ++attempts;
                    // Holds the first decision open for a while, so the other threads are likely
                    // to arrive before it has finished. They must wait for it and share its true
                    // result, which gives 1 attempt and 8 ready threads.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return true;
                }))
                ++ready;
        });
    // The threads refer to the locals above, so they must finish before those are read or go out
    // of scope.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_EQ(ready.load(), 8);
}

TEST(GlVerdict, TheProcessVerdictIsReadyOnA41CoreContext) {
    EXPECT_TRUE(fx::loadGl());
    EXPECT_TRUE(fx::loadGl());
    // This function became core in 3.3, so a non-null pointer shows that the shared table was
    // really filled and not merely declared ready.
    EXPECT_NE(fx::gl.vertexAttribDivisor, nullptr);
}

} // namespace

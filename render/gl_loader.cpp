// GL entry points and availability, the live object count and the error
// drain: built only on the entry-point table. No platform header here; where
// the entry points come from is the business of platform/gl_proc_*.cpp.
#include "render/gl_loader.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace fx {

GlFunctions gl;

namespace {

std::atomic<int32_t> liveObjects{0};

bool offersParallelCompile(const GlFunctions& table) {
    if (!table.getStringi) return false;
    GLint count = 0;
    table.getIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name =
            reinterpret_cast<const char*>(table.getStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && (std::strcmp(name, "GL_KHR_parallel_shader_compile") == 0 ||
                     std::strcmp(name, "GL_ARB_parallel_shader_compile") == 0))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points and availability

namespace detail {

bool usableProcAddress(GlProcAddress address) {
    const auto value = reinterpret_cast<intptr_t>(address);
    return !(value == 0 || value == 1 || value == 2 || value == 3 || value == -1);
}

GlProcAddress resolveProc(const char* name, GlLookup primary, GlLookup fallback) {
    if (!name) return nullptr;
    if (primary) {
        GlProcAddress address = primary(name);
        if (usableProcAddress(address)) return address;
    }
    if (fallback) {
        GlProcAddress address = fallback(name);
        if (usableProcAddress(address)) return address;
    }
    return nullptr;
}

bool fillGlTable(GlFunctions& table, GlLookup lookup) {
    table = GlFunctions{};
    if (!lookup) return false;
    // Every function the effect calls must be there: a null entry would be
    // called later, in the middle of a host frame.
    bool complete = true;
#define TRELLAN_GL_FILL_REQUIRED(type, field, name)                                                          \
    table.field = reinterpret_cast<type>(lookup(name));                                                      \
    complete = complete && table.field != nullptr;
#define TRELLAN_GL_FILL_OPTIONAL(type, field, name) table.field = reinterpret_cast<type>(lookup(name));
    TRELLAN_GL_REQUIRED(TRELLAN_GL_FILL_REQUIRED)
    TRELLAN_GL_OPTIONAL(TRELLAN_GL_FILL_OPTIONAL)
#undef TRELLAN_GL_FILL_REQUIRED
#undef TRELLAN_GL_FILL_OPTIONAL
    if (!complete) return false;

    drainGlErrors(table);
    // Pre-3.0 contexts reject these queries and leave the zeros: unavailable.
    GLint major = 0;
    GLint minor = 0;
    table.getIntegerv(GL_MAJOR_VERSION, &major);
    table.getIntegerv(GL_MINOR_VERSION, &minor);
    drainGlErrors(table);
    if (!(major > 3 || (major == 3 && minor > 2))) return false;
    table.parallelShaderCompile = offersParallelCompile(table);
    drainGlErrors(table);
    return true;
}

} // namespace detail

namespace {
std::atomic<detail::GlLookup> lookupForTests{nullptr};
} // namespace

void detail::setGlLookupForTests(GlLookup lookup) {
    lookupForTests.store(lookup);
}

bool loadGl() {
    static detail::OnceVerdict verdict;
    return verdict.decide([] {
        const detail::GlLookup lookup = lookupForTests.load();
        return detail::fillGlTable(gl, lookup ? lookup : glProc);
    });
}

int32_t liveGlObjects() {
    return liveObjects.load(std::memory_order_relaxed);
}
void countGlObjectsMade(int32_t n) {
    liveObjects.fetch_add(n, std::memory_order_relaxed);
}
void countGlObjectsDeleted(int32_t n) {
    liveObjects.fetch_sub(n, std::memory_order_relaxed);
}

GLuint createVertexArray() {
    GLuint vao = 0;
    gl.genVertexArrays(1, &vao);
    if (vao != 0) countGlObjectsMade();
    return vao;
}

void deleteVertexArray(GLuint& vao) {
    if (vao == 0) return;
    gl.deleteVertexArrays(1, &vao);
    countGlObjectsDeleted();
    vao = 0;
}

void drainGlErrors(const GlFunctions& table, int limit) {
    for (int i = 0; i < limit && table.getError() != GL_NO_ERROR; ++i) {
    }
}

void drainGlErrors(int limit) {
    drainGlErrors(gl, limit);
}

} // namespace fx

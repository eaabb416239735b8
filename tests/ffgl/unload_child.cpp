// A host that lets go of the plug-in while the plug-in's own background work
// may still run: load the module, initialise, one instance with one frame,
// deinstantiate, deinitialise or not, unload; then live on for a while.
// With band-build, the instance is given a layout whose band stage runs long
// on its worker, and is dropped without deinstantiating while that build
// runs, as by a host that unloads with instances alive.
// Exits 0 when it survives, 2 when a step of the protocol fails; a crash
// ends it by a signal (or, on Windows, an exception code). Run as a child
// process by the unload tests.
//
//   unload_child MODULE deinitialise|keep SECONDS [band-build]
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "render/gl.h"
#include "tests/ffgl/long_band_build.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

bool abandonsAnInstance = false;

} // namespace

// LeakSanitizer asks this at exit. An instance dropped without deinstantiating, as by a host that
// unloads with instances alive, keeps what it held by design: that is no leak of the plug-in's.
extern "C" int __lsan_is_turned_off() {
    return abandonsAnInstance ? 1 : 0;
}

namespace {

#if defined(_WIN32)
// A crash ends the process with its exception code at once, instead of
// waiting on a debugger or a dialog that nobody will answer.
LONG WINAPI endOnCrash(EXCEPTION_POINTERS* info) {
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
#endif

int fail(const std::string& what) {
    std::fprintf(stderr, "unload_child: %s\n", what.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "band-build"))
        return fail("usage: unload_child MODULE deinitialise|keep SECONDS [band-build]");
    const bool bandBuild = argc == 5;
    const std::filesystem::path layout =
        std::filesystem::temp_directory_path() / ("trellan-unload-" + std::string(argv[2]) + ".xml");
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&endOnCrash);
#endif
    const std::string order = argv[2];
    const double seconds = std::atof(argv[3]);
    std::string error;
    auto context = fx::host::GlContext::create({}, &error);
    if (!context) return fail("no GL context: " + error);
    if (!fx::loadGl()) return fail("GL entry points unusable");
    {
        auto host = fx::host::PluginHost::open(argv[1], &error);
        if (!host) return fail(error);
        if (!host->start(&error)) return fail(error);
        auto instance =
            bandBuild ? host->instantiate(fx::test::kLongBuildWidth, fx::test::kLongBuildHeight, {}, &error)
                      : host->instantiate(64, 36, {}, &error);
        if (!instance) return fail(error);
        if (bandBuild) {
            const std::string problem = fx::test::startLongBandBuild(*host, *instance, layout);
            if (!problem.empty()) return fail(problem);
            instance->abandon();
            abandonsAnInstance = true;
        } else {
            // The first frame starts the plug-in's background work.
            if (!instance->processFrame().succeeded()) return fail("the frame failed");
            if (!instance->deinstantiate()) return fail("deinstantiate failed");
        }
        instance.reset();
        if (order == "deinitialise" && !host->stop()) return fail("deinitialise failed");
    } // the module is unloaded here
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::error_code ignored;
    std::filesystem::remove(layout, ignored);
    std::printf("unload_child: alive %.1f s after unloading (%s%s)\n", seconds, order.c_str(),
                bandBuild ? ", band build running" : "");
    return 0;
}

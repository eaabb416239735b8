// A host that lets go of the plug-in while the plug-in's own background work
// may still run: load the module, initialise, one instance with one frame,
// deinstantiate, deinitialise or not, unload; then live on for a while.
// Exits 0 when it survives, 2 when a step of the protocol fails; a crash
// ends it by a signal (or, on Windows, an exception code). Run as a child
// process by the unload tests.
//
//   unload_child MODULE deinitialise|keep SECONDS
#include "host/gl_context.h"
#include "host/plugin_host.h"
#include "render/gl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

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
    if (argc != 4) return fail("usage: unload_child MODULE deinitialise|keep SECONDS");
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
        auto instance = host->instantiate(64, 36, {}, &error);
        if (!instance) return fail(error);
        // The first frame starts the plug-in's background work.
        if (!instance->processFrame().succeeded()) return fail("the frame failed");
        if (!instance->deinstantiate()) return fail("deinstantiate failed");
        instance.reset();
        if (order == "deinitialise" && !host->stop()) return fail("deinitialise failed");
    } // the module is unloaded here
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("unload_child: alive %.1f s after unloading (%s)\n", seconds, order.c_str());
    return 0;
}

// Module threads on Windows: each thread takes a reference to the DLL that
// holds this code before it exists and gives it back with its very last call,
// FreeLibraryAndExitThread, which never returns into the code it may unmap.
// A host's FreeLibrary therefore leaves the DLL loaded until the thread ends.
#include "platform/module_thread.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

namespace fx::platform {

namespace {

// Any address inside this module names it.
const char moduleAnchor = 0;

struct ThreadStart {
    std::function<void()> body;
    HMODULE module = nullptr;
};

DWORD WINAPI threadMain(LPVOID param) {
    HMODULE module = nullptr;
    {
        // The body and everything it holds go while the module is still ours.
        std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(param));
        module = start->module;
        try {
            start->body();
        } catch (...) {
        }
    }
    FreeLibraryAndExitThread(module, 0);
}

} // namespace

bool startModuleThread(std::function<void()> body) {
    // The module holding this code: the DLL in a host, the program itself in tests.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&moduleAnchor),
                            &module))
        return false;
    try {
        auto start = std::make_unique<ThreadStart>();
        start->body = std::move(body);
        start->module = module;
        HANDLE thread = CreateThread(nullptr, 0, &threadMain, start.get(), 0, nullptr);
        if (thread) {
            start.release(); // the thread owns it now
            CloseHandle(thread);
            return true;
        }
    } catch (...) {
    }
    FreeLibrary(module);
    return false;
}

} // namespace fx::platform

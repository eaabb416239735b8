// Module loading on Windows: LoadLibraryW on the UTF-16 form of the path.
#include "host/plugin_module.h"

#include <windows.h>

#include <utility>

namespace fx::host {

namespace {
// Holds one LoadLibraryW reference and the two exports found through it; UTF-8 paths are widened
// first. load() releases any earlier module before trying the new one, so a failed load leaves
// nothing held. Moves hand over the handle and pointers and null the source, so FreeLibrary runs
// once per successful LoadLibraryW.
std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    // The -1 length makes n count the terminator: "abc" gives n = 4, and the string is cut back to
    // 3.
    w.resize(static_cast<size_t>(n - 1));
    return w;
}
} // namespace

PluginModule::~PluginModule() {
    unload();
}

PluginModule::PluginModule(PluginModule&& other) noexcept {
    *this = std::move(other);
}

PluginModule& PluginModule::operator=(PluginModule&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        entry_ = std::exchange(other.entry_, nullptr);
        setLog_ = std::exchange(other.setLog_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool PluginModule::load(const std::string& path) {
    unload();
    HMODULE m = LoadLibraryW(widen(path).c_str());
    if (!m) {
        error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    handle_ = m;
    entry_ = reinterpret_cast<ffgl::PlugMainFn>(reinterpret_cast<void*>(GetProcAddress(m, "plugMain")));
    setLog_ =
        reinterpret_cast<void (*)(ffgl::LogFn)>(reinterpret_cast<void*>(GetProcAddress(m, "SetLogCallback")));
    // Only plugMain is required; a module without SetLogCallback still loads, with setLog_ null.
    if (!entry_) {
        error_ = "module has no plugMain export";
        unload();
        return false;
    }
    return true;
}

void PluginModule::unload() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
    entry_ = nullptr;
    setLog_ = nullptr;
}

} // namespace fx::host

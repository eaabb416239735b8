// Module loading on POSIX systems: dlopen with local symbols, so two loaded
// copies of a plug-in never resolve into each other.
#include "host/plugin_module.h"

#include <dlfcn.h>

#include <utility>

namespace fx::host {

// Owns one dlopen handle and the two entry points looked up through it. load() drops whatever was
// held before it opens the new path, and destruction and move assignment go through the same
// unload(), so pointers taken from the module must not be used after any of these.
PluginModule::~PluginModule() {
    unload();
}

// handle_ must already be null here, since the assignment unloads first.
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
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    entry_ = reinterpret_cast<ffgl::PlugMainFn>(dlsym(handle_, "plugMain"));
    setLog_ = reinterpret_cast<void (*)(ffgl::LogFn)>(dlsym(handle_, "SetLogCallback"));
    if (!entry_) {
        error_ = "module has no plugMain export";
        // unload() leaves error_ alone, so the message set above survives for the caller.
        unload();
        return false;
    }
    return true;
}

void PluginModule::unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    entry_ = nullptr;
    setLog_ = nullptr;
}

} // namespace fx::host

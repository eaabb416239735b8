// A plug-in module as a host holds it: either a module file loaded from disk
// or an entry point linked into this process. Only finds `plugMain`; the
// protocol itself is the caller's business.
#pragma once

#include "ffgl/abi.h"

#include <string>

namespace fx::host {

class PluginModule {
public:
    PluginModule() = default;
    // Wraps an entry point that lives in this process.
    explicit PluginModule(ffgl::PlugMainFn entry) : entry_(entry) {}
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    PluginModule(PluginModule&& other) noexcept;
    PluginModule& operator=(PluginModule&& other) noexcept;

    // Loads a module file (UTF-8 path); false with `error()` set on failure.
    bool load(const std::string& path);
    void unload();

    bool loaded() const { return entry_ != nullptr; }
    ffgl::PlugMainFn plugMain() const { return entry_; }
    // The module's SetLogCallback, or null when it exports none.
    void (*setLogCallback() const)(ffgl::LogFn) { return setLog_; }
    const std::string& error() const { return error_; }

    ffgl::Mixed call(uint32_t code, ffgl::Mixed input, void* instance) const {
        return entry_(code, input, instance);
    }

private:
    void* handle_ = nullptr;
    ffgl::PlugMainFn entry_ = nullptr;
    void (*setLog_)(ffgl::LogFn) = nullptr;
    std::string error_;
};

} // namespace fx::host

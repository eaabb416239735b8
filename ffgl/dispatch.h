// The plug-in side of the FFGL 2.x protocol: the registered description, the
// process-wide prototype that answers metadata queries, and the dispatcher
// behind the exported entry point. The effect plugs in through PluginDescription.
#pragma once

#include "ffgl/abi.h"
#include "ffgl/instance.h"

namespace ffgl {

struct PluginDescription {
    PluginInfo info;
    uint32_t versionMajor;
    uint32_t versionMinor;
    const char* description;
    const char* about;
    // Makes a fully declared instance; null when construction failed.
    Instance* (*createInstance)();
    // Runs after the prototype is gone on deinitialise.
    void (*onUnload)();
    // Resolves OpenGL for the process; instantiate fails when it answers false.
    bool (*loadGl)();
};

// Called once during static initialisation of the module.
void registerPlugin(const PluginDescription& description);

Mixed dispatch(uint32_t code, Mixed input, void* instance);

// True once the host has asked for any range: from then on Float and Integer
// values travel in real units. Never goes back to false.
bool hostUsesRanges();
// Lets a test start a fresh "process".
void resetHostUsesRangesForTests();

// Handles the host may use are the instances instantiate handed out; these
// let a test drive an instance it made itself through the dispatcher.
void adoptInstanceForTests(Instance* instance);
void forgetInstanceForTests(Instance* instance);

void setLogCallback(LogFn fn);
LogFn logCallback();

// The instance that answers metadata queries; null before initialise.
Instance* prototype();

// Default as the host should see and send it back: normalised while the host
// has not asked for ranges, real units afterwards.
float hostDefault(const ParamDecl& decl);

} // namespace ffgl

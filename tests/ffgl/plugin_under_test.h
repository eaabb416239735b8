// The plug-in entry the protocol checks talk to: linked into the test binary,
// or a module file named on the command line (--module PATH), as a host loads it.
#pragma once

#include "ffgl/abi.h"
#include "host/plugin_module.h"

#include <cstring>
#include <string>

namespace fxtest {

fx::host::PluginModule& plugin();
bool pluginIsModule();

inline ffgl::Mixed call(uint32_t code, ffgl::Mixed input = ffgl::fromU32(0), void* instance = nullptr) {
    return plugin().call(code, input, instance);
}
inline ffgl::Mixed callPtr(uint32_t code, const void* input, void* instance = nullptr) {
    return plugin().call(code, ffgl::fromPtr(input), instance);
}
inline bool isFail(ffgl::Mixed m) {
    return m.u == ffgl::kFail;
}
inline std::string str(ffgl::Mixed m) {
    return m.p && m.u != ffgl::kFail ? std::string(static_cast<const char*>(m.p)) : std::string("<null>");
}

// Host index of the parameter named `name`, found as a host finds it; one past
// the last when there is none.
inline uint32_t paramIndex(const std::string& name) {
    const uint32_t count = call(ffgl::kGetNumParameters).u;
    for (uint32_t i = 0; i < count; ++i)
        if (str(call(ffgl::kGetParameterName, ffgl::fromU32(i))) == name) return i;
    return count;
}

// Switches the process to real units, as a 2.1 host does by asking a range.
inline void askRange(uint32_t index) {
    ffgl::RangeQuery q{index, {0, 0}};
    callPtr(ffgl::kGetRange, &q);
}

} // namespace fxtest

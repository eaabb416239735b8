// The module's face towards the host: the registered description, the
// instance factory, the deinitialise hook and the two exported functions.
#include "ffgl/dispatch.h"
#include "plugin/trellan.h"
#include "plugin/version.h" // generated from the project's version
#include "render/gl.h"
#include "slices/slice_source.h"

#include <new>

#if defined(_WIN32)
#define TRELLAN_EXPORT extern "C" __declspec(dllexport)
#else
#define TRELLAN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace fx {
namespace {

#define TRELLAN_DESCRIPTION                                                                                  \
    "30 animated frames for every Advanced Output slice: electric, fire, slime, ice, chevrons, pixels, "     \
    "hexagons, glass, swirls, stars. https://trellan.ostrak.example"

ffgl::Instance* createInstance() {
    return new (std::nothrow) Trellan();
}

// Waits at most a few seconds for the slice source's worker. A host that only
// asked for metadata never started the service, and this does not make it.
void onUnload() {
    if (SliceSource* source = SliceSource::existing()) source->stop();
}

const ffgl::PluginDescription kDescription = {
    {2,
     1,
     {'o', 'T', 'r', 'l'},
     {'O', 's', 't', 'r', 'a', 'k', ' ', 'T', 'r', 'e', 'l', 'l', 'a', 'n', 0, 0},
     ffgl::kEffect},
    TRELLAN_VERSION_MAJOR,
    TRELLAN_VERSION_MINOR,
    TRELLAN_DESCRIPTION,
    "Ostrak Trellan " TRELLAN_VERSION_TEXT " - https://trellan.ostrak.example",
    &createInstance,
    &onUnload,
    &loadGl,
};

// Registers while the module loads, before the host can call anything.
struct Registration {
    Registration() { ffgl::registerPlugin(kDescription); }
} const gRegistration;

} // namespace
} // namespace fx

TRELLAN_EXPORT ffgl::Mixed plugMain(uint32_t code, ffgl::Mixed input, void* instance) {
    return ffgl::dispatch(code, input, instance);
}

TRELLAN_EXPORT void SetLogCallback(ffgl::LogFn fn) {
    ffgl::setLogCallback(fn);
}

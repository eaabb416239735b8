// Construction of the effect on top of the parameter table.
#include "plugin/trellan.h"

namespace fx {

FxConfig trellanConfig() {
    FxConfig c;
    c.params = paramDefs;
    c.paramCount = kParamCount;
    c.isSource = false;
    c.audioBuffer = true;
    return c;
}

Trellan::Trellan() : FxPlugin(trellanConfig()) {}
Trellan::~Trellan() = default;

} // namespace fx

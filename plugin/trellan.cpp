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

// The frame passes are not part of this build yet: declining here makes the
// frame driver show the input unchanged.
bool Trellan::initEffect() { return false; }
void Trellan::deinitEffect() {}
void Trellan::renderEffect(const FrameInfo&) {}

} // namespace fx

// The Trellan effect: frames drawn around every chosen slice. This header is
// what the entry layer needs to make instances.
#pragma once

#include "plugin/fx_plugin.h"

namespace fx {

class Trellan : public FxPlugin {
public:
    Trellan();
    ~Trellan() override;

protected:
    bool initEffect() override;
    void deinitEffect() override;
    void renderEffect(const FrameInfo& frame) override;
};

FxConfig trellanConfig();

} // namespace fx

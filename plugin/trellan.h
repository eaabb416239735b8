// The Trellan effect: frames drawn around every chosen slice. This header is
// what the entry layer needs to make instances.
#pragma once

#include "plugin/fx_plugin.h"

namespace fx {

class Trellan : public FxPlugin {
public:
    Trellan();
    ~Trellan() override;
};

FxConfig trellanConfig();

} // namespace fx

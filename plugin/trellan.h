// The Trellan effect: frames drawn around every chosen slice. Its hooks make
// the programs and the geometry's GL objects, and draw one frame: geometry
// through its rebuild keys, the base layer, the style pass over the band
// quads (at reduced resolution when too costly) and the composite.
#pragma once

#include "plugin/fx_plugin.h"
#include "render/slice_geom_gpu.h"
#include "render/style_uniforms.h"

#include <vector>

namespace fx {

class Trellan : public FxPlugin {
public:
    Trellan();
    ~Trellan() override;

    // For tests and tools: the geometry with its rebuild counters.
    const SliceGeomGpu& geometryGpu() const { return geometry; }
    const AnimationState& animation() const { return anim; }
    bool layerTargetAlive() const { return layerTarget.fbo != 0; }
    int32_t layerWidth() const { return layerTarget.texture.width; }
    int32_t layerHeight() const { return layerTarget.texture.height; }

protected:
    bool initEffect() override;
    void deinitEffect() override;
    void renderEffect(const FrameInfo& frame) override;

private:
    StyleInputs styleInputs(const FrameInfo& frame) const;

    SliceGeomGpu geometry;
    GlProgram stylePass;
    GlProgram upscaleProgram;
    AnimationState anim;
    std::vector<float> unitBoxes;
    GlRenderTarget layerTarget;
    int32_t idleFrames = 0;
    bool ownerDiagnostics = false;
};

FxConfig trellanConfig();

// Layer scale of a frame: 1 for full size, else 0.40 to 0.90 in steps of 0.05.
float layerScale(double cost, double bandArea);

// Instances made while this is on draw owner counts instead of styles:
// every owned fragment adds a fixed step. Never reachable from the host.
void setOwnerDiagnostics(bool on);

} // namespace fx

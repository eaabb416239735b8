// The Trellan effect: frames drawn around every chosen slice. Its hooks make
// the programs and the geometry's GL objects, and draw one frame: geometry
// through its rebuild keys, the base layer, the style pass over the band
// quads (at reduced resolution when too costly) and the composite.
// Each style has a band program of its own, built the first time the style is
// chosen and kept until the host tears GL down; a frame never waits for one
// where the driver compiles in parallel.
#pragma once

#include "plugin/fx_plugin.h"
#include "render/slice_geom_gpu.h"
#include "render/style_uniforms.h"
#include "shaders/style_table.h"

#include <vector>

namespace fx {

// Where an instance's band programs come from: the fragment body for a style
// number. Programs are shared by body, so a source that answers one body for
// every style builds one program.
using StyleBodySource = const char* (*)(int32_t style);

class Trellan : public FxPlugin {
public:
    enum class ProgramState { none, building, ready, failed };

    Trellan();
    ~Trellan() override;

    // For tests and tools: the geometry with its rebuild counters.
    const SliceGeomGpu& geometryGpu() const { return geometry; }
    const AnimationState& animation() const { return anim; }
    bool layerTargetAlive() const { return layerTarget.fbo != 0; }
    int32_t layerWidth() const { return layerTarget.texture.width; }
    int32_t layerHeight() const { return layerTarget.texture.height; }
    // The band programs: the state of a style's, how many builds were ever
    // started, and the style the last drawn frame showed (-1 before any).
    ProgramState programState(int32_t style) const;
    int32_t programBuildsStarted() const { return buildsStarted; }
    int32_t shownStyle() const { return shown; }

protected:
    bool initEffect() override;
    void deinitEffect() override;
    void renderEffect(const FrameInfo& frame) override;
    void advanceEffectClocks(const FrameInfo& frame) override;

private:
    // One band program: the body it is built from, the build under way and the program once linked.
    struct StyleProgram {
        const char* body = nullptr;
        GlProgramBuild build;
        GlProgram program;
        ProgramState state = ProgramState::none;
    };

    StyleInputs styleInputs(const FrameInfo& frame) const;
    // The program of a style, started on first use and polled while it builds.
    StyleProgram& programFor(int32_t style);
    void releasePrograms();

    SliceGeomGpu geometry;
    // The parameter values a frame builds its geometry request from, kept so frames allocate nothing.
    std::vector<float> frameValues;
    // Built so far, one per body; programIndex maps a style number to its entry (-1: none yet).
    std::vector<StyleProgram> programs;
    int32_t programIndex[kStyleCount];
    int32_t shown = -1;
    int32_t buildsStarted = 0;
    StyleBodySource bodySource;
    GlProgram upscaleProgram;
    AnimationState anim;
    GlRenderTarget layerTarget;
    int32_t idleFrames = 0;
    bool ownerDiagnostics = false;
};

FxConfig trellanConfig();

// Layer scale of a frame: 1 for full size, else 0.40 to 0.90 in steps of 0.05.
// Double all the way: 0.45 as a float is 0.449999988, which rounds a 1050 px
// side to 472 px instead of 473.
double layerScale(double cost, double bandArea);
// Side of the reduced layer for a viewport side: rounded, halves away from zero, at least 1.
int32_t layerSide(int32_t viewportSide, double scale);

// Instances made while this is on draw owner counts instead of styles:
// every owned fragment adds a fixed step. Never reachable from the host.
void setOwnerDiagnostics(bool on);
// With this on as well, they also write the owning primitive's number (see
// shaders::ownerIdsFragmentBody). For the stage sweep's seam measure.
void setOwnerIdDiagnostics(bool on);

// Instances made while a source is set build their band programs from it
// instead of one program per style; null restores that. For tests (a body
// that does not compile) and benchmarks (the all-styles program). Never
// reachable from the host.
void setStyleBodySource(StyleBodySource source);

} // namespace fx

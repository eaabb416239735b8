// A headless FFGL 2.x host: drives a plug-in module through the protocol in the
// order hosts use (info, initialise, metadata, instantiate, parameters, beat,
// FFT elements, frames, read-back, deinstantiate, deinitialise). It makes no GL
// context: one must be current on the calling thread for instances and frames.
#pragma once

#include "ffgl/abi.h"
#include "host/gl_state.h"
#include "host/host_targets.h"
#include "host/image.h"
#include "host/plugin_module.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fx::host {

struct ParamElement {
    std::string name;
    float value = 0.0f;
};

struct ParamInfo {
    uint32_t index = 0;
    std::string name;
    uint32_t type = 0;
    uint32_t usage = 0;
    float defaultValue = 0.0f; // non-text types
    std::string defaultText;   // TEXT and FILE
    ffgl::Range range{0.0f, 1.0f};
    uint32_t elementCount = 1;
    std::vector<ParamElement> elements;      // OPTION only
    std::vector<uint32_t> separators;        // OPTION only
    std::vector<std::string> fileExtensions; // FILE only
    bool visible = true;
    std::string group;

    bool isText() const { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }
};

struct PluginDescription {
    uint32_t apiMajor = 0;
    uint32_t apiMinor = 0;
    std::string uniqueId;
    std::string name;
    uint32_t type = 0;
    uint32_t versionMajor = 0;
    uint32_t versionMinor = 0;
    std::string description;
    std::string about;
    std::string shortName;
    uint32_t capSetTime = 0;
    uint32_t minInputs = 0;
    uint32_t maxInputs = 0;
    uint32_t capTopLeft = 0;
    std::vector<ParamInfo> params;
    uint32_t thumbnailWidth = 0;
    uint32_t thumbnailHeight = 0;
    std::vector<uint8_t> thumbnail; // RGBA, when the plug-in has one

    // Index of the parameter with that name, or -1.
    int32_t find(const std::string& paramName) const;
};

struct InstanceOptions {
    bool sendHostInfo = true; // codes 39 and 40 before any parameter
    bool pushDefaults = true; // code 8 with every default, as hosts do after creating
};

struct FrameOptions {
    bool withInput = true;       // false: a frame with no input texture
    bool nullInputEntry = false; // one input slot whose pointer is null
    bool checkGlState = false;   // dirty the state before, check it after
    bool clear = true;           // clear the host framebuffer first
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::optional<GlViewport> viewport; // default: whole framebuffer, or an odd inset one when checking state
    double timeStep = 1.0 / 60.0;       // host clock advance, sent with code 20 when the plug-in asks
};

struct FrameResult {
    uint32_t result = ffgl::kFail;
    std::vector<std::string> stateProblems; // only with checkGlState
    GlViewport viewport;                    // the viewport in force for the call

    bool succeeded() const { return result == ffgl::kSuccess; }
};

class PluginInstance;

class PluginHost {
public:
    // Takes over a module: loaded from a file, or wrapping an in-process plugMain.
    explicit PluginHost(PluginModule module);
    explicit PluginHost(ffgl::PlugMainFn plugMain);
    // Loads a module file; null with `error` set when it cannot be loaded.
    static std::unique_ptr<PluginHost> open(const std::string& path, std::string* error = nullptr);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Info (0), initialise (34) and every metadata query. False when the module
    // has no entry point, no usable info, or refuses to initialise.
    bool start(std::string* error = nullptr);
    const PluginDescription& description() const { return desc; }
    bool started() const { return isStarted; }

    // Code 18 with a viewport of width x height, then host info and defaults.
    // Needs the GL context current and fx::loadGl() true; makes the host
    // framebuffer and a test-card input of the same size.
    std::unique_ptr<PluginInstance> instantiate(int32_t width, int32_t height,
                                                const InstanceOptions& options = {},
                                                std::string* error = nullptr);

    // Deinitialise (2). Instances must be gone first.
    bool stop();

    // Raw access for tests of odd calls.
    ffgl::Mixed call(uint32_t code, ffgl::Mixed input, void* instance = nullptr) const;

private:
    friend class PluginInstance;
    std::shared_ptr<PluginModule> module;
    PluginDescription desc;
    bool isStarted = false;
};

class PluginInstance {
public:
    ~PluginInstance(); // deinstantiates when still alive; the GL context must be current
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    void* handle() const { return instance; }
    int32_t width() const { return target.width; }
    int32_t height() const { return target.height; }

    bool setParam(uint32_t index, float value);
    bool setText(uint32_t index, const std::string& text);
    float getParam(uint32_t index) const;
    std::string getText(uint32_t index) const;
    std::string display(uint32_t index) const;
    bool setBeat(float bpm, float barPhase);
    bool setFftElement(uint32_t index, uint32_t element, float value);
    bool setFft(uint32_t index, const std::vector<float>& bins);
    bool setTime(double seconds);
    // Code 23 and a new host framebuffer of that size.
    bool resize(int32_t newWidth, int32_t newHeight);

    // The input picture, placed in an allocation of allocWidth x allocHeight
    // (0 = the picture's own size).
    bool setInput(const Image& image, int32_t allocWidth = 0, int32_t allocHeight = 0);
    const InputTexture& input() const { return inputTexture; }
    const HostFramebuffer& framebuffer() const { return target; }

    FrameResult processFrame(const FrameOptions& options = {});
    // The host framebuffer after the last frame, rows top-down.
    Image readPixels() const;

    bool deinstantiate();
    // Lets go of the instance without deinstantiating it, as a host that
    // unloads the module with instances alive does.
    void abandon() { instance = nullptr; }
    bool alive() const { return instance != nullptr; }

private:
    friend class PluginHost;
    PluginInstance(std::shared_ptr<PluginModule> module, void* instance, bool capSetTime);
    ffgl::Mixed call(uint32_t code, ffgl::Mixed input) const;

    std::shared_ptr<PluginModule> module;
    void* instance = nullptr;
    bool capSetTime = false;
    double hostTime = 0.0;
    HostFramebuffer target;
    InputTexture inputTexture;
    GlStateHarness harness;
};

// True for the two ways a plug-in says "no pointer": null and FF_FAIL widened.
bool isFailPointer(ffgl::Mixed answer);

} // namespace fx::host

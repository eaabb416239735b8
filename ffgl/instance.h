// Base class of one plug-in instance as the protocol layer sees it: the
// declared parameters with their metadata, the host's beat and time values,
// and the virtuals the dispatcher routes calls to. Knows nothing of any effect.
#pragma once

#include "ffgl/abi.h"

#include <string>
#include <vector>

namespace ffgl {

struct ParamElement {
    std::string name;
    float value = 0.0f;
};

// One host parameter as declared to the host.
struct ParamDecl {
    std::string name;
    uint32_t type = kTypeStandard;
    float defaultValue = 0.0f; // real units
    std::string defaultText;   // text and file parameters
    bool hasRange = false;
    Range range{0.0f, 1.0f};
    uint32_t usage = kUsageStandard;
    std::vector<ParamElement> elements; // option entries
    uint32_t bufferElements = 0;        // buffer parameters: how many values the host sends
    std::vector<std::string> fileExtensions;
    std::string group;
    bool visible = true;

    bool isTextual() const { return type == kTypeText || type == kTypeFile; }
    // Elements as the host counts them: options and buffers have many, the rest one.
    uint32_t elementCount() const;
};

class Instance {
public:
    Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance();

    virtual uint32_t InitGL(const Viewport* viewport);
    virtual uint32_t DeInitGL();
    virtual const char* GetParameterDisplay(uint32_t index);
    virtual uint32_t SetFloatParameter(uint32_t index, float value);
    virtual uint32_t SetTextParameter(uint32_t index, const char* text);
    virtual float GetFloatParameter(uint32_t index);
    virtual const char* GetTextParameter(uint32_t index);
    // One value of a buffer parameter (the host's audio spectrum): live input
    // of the instance's frames, not part of its declaration. The dispatcher
    // passes only finite values within the declared buffer.
    virtual uint32_t SetBufferElement(uint32_t index, uint32_t element, float value);
    virtual float GetBufferElement(uint32_t index, uint32_t element);
    virtual uint32_t ProcessOpenGL(const ProcessRecord* frame);

    virtual uint32_t SetHostTime(double seconds);
    virtual uint32_t SetBeatInfo(float bpm, float barPhase);
    virtual uint32_t SetHostInfo(const char* name, const char* version);
    virtual uint32_t SetSampleRate(uint32_t hz);
    virtual uint32_t GetInputStatus(uint32_t slot);
    virtual uint32_t Connect();
    virtual uint32_t Disconnect();
    virtual uint32_t Resize(const Viewport* viewport);

    uint32_t paramCount() const { return static_cast<uint32_t>(params_.size()); }
    const ParamDecl* param(uint32_t index) const {
        return index < params_.size() ? &params_[index] : nullptr;
    }
    ParamDecl* param(uint32_t index) { return index < params_.size() ? &params_[index] : nullptr; }

    uint32_t minInputs() const { return minInputs_; }
    uint32_t maxInputs() const { return maxInputs_; }

    float hostBpm() const { return hostBpm_; }
    float hostBarPhase() const { return hostBarPhase_; }
    double hostTime() const { return hostTime_; }

    // The dispatcher marks an instance connected on its first frame.
    bool connected = false;

protected:
    uint32_t declareParam(ParamDecl decl);
    void setInputCounts(uint32_t minimum, uint32_t maximum) {
        minInputs_ = minimum;
        maxInputs_ = maximum;
    }

private:
    std::vector<ParamDecl> params_;
    uint32_t minInputs_ = 1;
    uint32_t maxInputs_ = 1;
    float hostBpm_ = 120.0f;
    float hostBarPhase_ = 0.0f;
    double hostTime_ = 0.0;
    uint32_t sampleRate_ = 0;
    std::string hostName_;
    std::string hostVersion_;
    Viewport viewport_{0, 0, 0, 0};
};

} // namespace ffgl

// Default behaviour of the instance virtuals: what a host sees from an
// instance that overrides nothing.
#include "ffgl/instance.h"

#include <cstring>

namespace ffgl {

// An option with no entries answers 0, and a buffer reports its declared size without looking at
// elements.
uint32_t ParamDecl::elementCount() const {
    if (type == kTypeOption) return static_cast<uint32_t>(elements.size());
    if (type == kTypeBuffer) return bufferElements;
    return 1;
}

Instance::~Instance() = default;

uint32_t Instance::InitGL(const Viewport*) {
    return kSuccess;
}
// Also runs after a failed InitGL, so an override must cope with GL state that is only partly set
// up.
uint32_t Instance::DeInitGL() {
    return kSuccess;
}
const char* Instance::GetParameterDisplay(uint32_t) {
    return "";
}
// Instantiation sends each declared default through this setter or the text one, and a kFail
// discards the new instance; a subclass declaring parameters must override the matching setter.
uint32_t Instance::SetFloatParameter(uint32_t, float) {
    return kFail;
}
uint32_t Instance::SetTextParameter(uint32_t, const char*) {
    return kFail;
}
float Instance::GetFloatParameter(uint32_t) {
    return 0.0f;
}
const char* Instance::GetTextParameter(uint32_t) {
    return "";
}
uint32_t Instance::SetBufferElement(uint32_t, uint32_t, float) {
    return kFail;
}
float Instance::GetBufferElement(uint32_t, uint32_t) {
    return 0.0f;
}
uint32_t Instance::ProcessOpenGL(const ProcessRecord*) {
    return kFail;
}

uint32_t Instance::SetHostTime(double seconds) {
    hostTime_ = seconds;
    return kSuccess;
}

uint32_t Instance::SetBeatInfo(float bpm, float barPhase) {
    hostBpm_ = bpm;
    hostBarPhase_ = barPhase;
    return kSuccess;
}

// Null becomes an empty string, since a std::string must not be assigned a null pointer.
uint32_t Instance::SetHostInfo(const char* name, const char* version) {
    hostName_ = name ? name : "";
    hostVersion_ = version ? version : "";
    return kSuccess;
}

uint32_t Instance::SetSampleRate(uint32_t hz) {
    sampleRate_ = hz;
    return kSuccess;
}

// Slots count from zero: with maxInputs_ at 1, slot 0 answers 1 and slot 1 answers kFail.
uint32_t Instance::GetInputStatus(uint32_t slot) {
    return slot < maxInputs_ ? 1u : kFail;
}
uint32_t Instance::Connect() {
    return kSuccess;
}
uint32_t Instance::Disconnect() {
    return kSuccess;
}

uint32_t Instance::Resize(const Viewport* viewport) {
    if (!viewport) return kFail;
    viewport_ = *viewport;
    return kSuccess;
}

// The returned position is the index the host uses. Growing the vector can invalidate pointers
// obtained from param().
uint32_t Instance::declareParam(ParamDecl decl) {
    params_.push_back(std::move(decl));
    return static_cast<uint32_t>(params_.size() - 1);
}

} // namespace ffgl

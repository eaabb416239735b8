// The one decoder of the protocol fuzzers: turns fuzz bytes into a sequence of
// plugMain calls as a careless or hostile host would make them, runs it and
// checks what every answer must be. The two targets differ only in the GL
// under the effect, which they describe through FrameHost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// What the host brings to frames. Its GL objects are its own: they are never
// counted in fx::liveGlObjects.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    // A 2D texture to hand over as the input.
    virtual uint32_t inputTexture() const = 0;
    // The framebuffer frames are drawn into, and its size.
    virtual uint32_t framebuffer() const = 0;
    virtual int32_t framebufferWidth() const = 0;
    virtual int32_t framebufferHeight() const = 0;
    // Makes the n-th fallible GL operation from now fail, where the GL can be
    // told so; 0 turns that off.
    virtual void failGlAfter(uint32_t) {}
};

// Points the process's slice source at a folder of its own that holds
// `layoutPath` as the host's Advanced Output file, so frames frame real
// slices and nothing under the user's Documents is read. Call once.
void useLayoutForSlices(const char* layoutPath);

// Runs one fuzz input: at most a few dozen calls, then every instance it made
// is deinstantiated and the live GL object count must be back where it was.
// Any broken expectation prints what and aborts, which libFuzzer reports.
void runProtocolSequence(const uint8_t* data, size_t size, FrameHost& host);

} // namespace fuzz

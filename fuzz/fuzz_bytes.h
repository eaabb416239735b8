// The fuzz input read front to back, as the protocol and geometry fuzzers
// decode it. Reads past the end give zeros, and each decoder makes a zero
// byte mean its plain, valid choice: short inputs are already sensible, seeds
// can be written by hand, and a mutation stays local to what it hits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class T> T integral() {
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v = T(v | T(T(byte()) << (8 * i)));
        return v;
    }
    // 0 .. n - 1
    uint32_t below(uint32_t n) { return n <= 256 ? byte() % n : integral<uint32_t>() % n; }
    // lo .. hi in 65536 steps
    float between(float lo, float hi) { return lo + (hi - lo) * float(integral<uint16_t>()) / 65535.0f; }
    float rawFloat() {
        const uint32_t bits = integral<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Up to n bytes into `to`; what the input lacks is left as it was.
    void copy(void* to, size_t n) {
        const size_t take = std::min(n, size_ - std::min(at_, size_));
        if (take) std::memcpy(to, data_ + at_, take);
        at_ += take;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace fuzz

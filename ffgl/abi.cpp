// Float values travel as their bit pattern in the low half of the 8-byte value.
#include "ffgl/abi.h"

#include <cstring>

namespace ffgl {

Mixed fromFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return fromU32(bits);
}

float toFloat(Mixed m) {
    float f;
    uint32_t bits = m.u;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace ffgl

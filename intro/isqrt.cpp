// isqrt.cpp -- integer square root by the bit-pair method.
#include "intro/fixed_point.h"

std::int32_t isqrt(std::int32_t v)
{
    if (v <= 0)
        return 0;  // negative input has no root; 0 also keeps the start-bit search from running forever
    std::uint32_t rest = static_cast<std::uint32_t>(v);
    std::uint32_t bit = 1u << 30;
    while (bit > rest)
        bit >>= 2;
    std::uint32_t result = 0;
    while (bit != 0) {
        if (rest >= result + bit) {
            rest -= result + bit;
            result += 2 * bit;
        }
        result >>= 1;
        bit >>= 2;
    }
    return static_cast<std::int32_t>(result);
}

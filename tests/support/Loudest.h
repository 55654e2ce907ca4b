#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessiro::test {

// The largest magnitude among the samples: how loud a rendered stretch peaks.
inline float loudest(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

} // namespace tessiro::test

#pragma once
// The distance between two world boxes, as the box test measures it.
#include <cmath>

// 1 when the boxes overlap on every axis (touching ones do); distance becomes the Euclidean distance
// between them, 0 when they overlap.
inline int boxGap(const float minA[3], const float maxA[3], const float minB[3], const float maxB[3],
                  float& distance)
{
    float sum = 0;
    bool apart = false;
    for (int i = 0; i < 3; i++) {
        float d1 = minA[i] - maxB[i];
        float d2 = minB[i] - maxA[i];
        if (d1 > 0 || d2 > 0) {
            float gap = std::fmin(std::fabs(d1), std::fabs(d2));
            sum += gap * gap;
            apart = true;
        }
    }
    distance = std::sqrt(sum);
    return apart ? 0 : 1;
}

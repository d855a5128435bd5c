// The two stored frames a time falls between and the weight of the second:
// time t lies between frame t >> 10 and the next with weight t & 1023.
#pragma once

#include "graphics/FixedMath.h"

#include <cstdint>

struct FramePair {
    int32_t first = 0;
    int32_t second = 0;
    int32_t weight = 0;

    // The time is kept inside the frames (a negative time is frame 0) and the
    // second frame never passes the last one.
    static FramePair at(int32_t time, int32_t frameCount) {
        FramePair p;
        if (frameCount <= 0) return p;
        const int64_t last = static_cast<int64_t>(frameCount) * 1024 - 1;
        const int32_t t = time < 0 ? 0 : static_cast<int32_t>(time > last ? last : time);
        p.first = t >> 10;
        p.weight = t & 1023;
        p.second = p.first + 1 < frameCount ? p.first + 1 : p.first;
        return p;
    }
    int32_t lerp(int32_t a, int32_t b) const {
        if (weight == 0) return a;
        return static_cast<int32_t>((static_cast<int64_t>(a) * (1024 - weight) + static_cast<int64_t>(b) * weight) >> 10);
    }
    // The translation of two keys of a root track.
    template <class Key>
    Vec3 translation(const Key& k0, const Key& k1) const {
        return Vec3{lerp(k0.tx, k1.tx), lerp(k0.ty, k1.ty), lerp(k0.tz, k1.tz)};
    }
};

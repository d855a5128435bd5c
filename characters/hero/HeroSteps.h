// Small shared steps of the hero's state bodies: distances in 16.16
// metres and the moves that several state families make alike.
#pragma once

#include "characters/EightDirectionTable.h"
#include "characters/hero/Hero.h"
#include "graphics/models/AnimationPlayer.h"

#include <cstdint>

// Centimetres in 16.16 metres, as the game converts them (toward zero).
constexpr int32_t cm(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }
// The small rise of the hands over a ledge's edge, as the game keeps it.
constexpr int32_t kHandRise = 5899;

// Makes the box the one he stands on or hangs from, its corner remembered.
inline void takeStandingNode(Hero& h, CollisionBox* box) {
    h.standingNode = box;
    if (box) h.nodeLastPosition = Vec3{box->minX, box->minY, box->minZ};
}

// Puts him `offset` outside the face of the box that a squared heading looks at.
inline void placeOffFace(Hero& h, const CollisionBox& box, int32_t faceHeading, int32_t offset) {
    switch (faceHeading) {
        case 2048: h.physPosition.y = box.minY - offset; break;
        case 0: h.physPosition.y = box.maxY + offset; break;
        case 1024: h.physPosition.x = box.minX - offset; break;
        case 3072: h.physPosition.x = box.maxX + offset; break;
        default: break;
    }
}

// The fall starts here, with the given animation.
inline void startFall(Hero& h, int32_t animation) {
    h.setAnimation(animation, kPlayLoopForward);
    h.setState(HeroFall);
    h.fallStartZ = h.physPosition.z;
}

// The hero's state bodies on small worlds: a floor with boxes of the
// test's own, the boxes in the world's min x order, and the hero put into
// a state with its animation.
#pragma once

#include "tests/characters/hero/HeroMoveFixture.h"

#include <vector>

class HeroStateTest : public HeroMoveTest {
protected:
    // A 40 m floor at height 0, or one that ends at x = floorEnd, with the boxes.
    void useBoxes(std::vector<CollisionBlock::Box> boxes, int32_t floorEnd = 20 * 65536) {
        CollisionBlock block;
        const int32_t e = 20 * 65536;
        block.addTriangle({-e, -e, 0}, {floorEnd, -e, 0}, {floorEnd, e, 0});
        block.addTriangle({-e, -e, 0}, {floorEnd, e, 0}, {-e, e, 0});
        block.boxes = std::move(boxes);
        sortBoxesByMinX(block);
        useWorld(block);
    }
    CollisionBox* worldBox(int32_t i) { return &level().collision->boxes[i]; }
    // In a state with an animation, standing on the floor.
    void enter(int32_t state, int32_t animationId, bool onGround = true) {
        Hero& h = hero();
        h.state = state;
        h.setAnimation(animationId, 17);
        h.animationEnded = 0;
        h.onGroundByte = onGround ? 1 : 0;
        h.standingGround = CollisionHit{};
        h.standingNode = nullptr;
        h.modeFlags = 0;
        h.collisionStatus = 0;
        h.wallProbe[0] = h.wallProbe[1] = -1;
        h.padOpposite = 0;
        h.standingGroundHeight = 0;
    }
    // The last physics step met this box's face.
    void metFace(CollisionBox* box, int32_t faceHeading, int32_t faceKind, int32_t status = 3) {
        Hero& h = hero();
        h.collisionStatus = status;
        h.wallProbe[0] = faceHeading;
        h.wallProbe[1] = faceKind;
        h.wallHit = CollisionHit{};
        h.wallHit.kind = kHitBox;
        h.wallHit.box = box;
    }
    int32_t animationNow() { return hero().currentAnimationId(); }
    // A slope of about 30 degrees rising toward -x: its normal leans to +x.
    void standOnSlope() {
        slope = CollisionTriangle{};
        slope.normal = Vec3{32768, 0, 56756};
        Hero& h = hero();
        h.standingGround.kind = kHitTriangle;
        h.standingGround.triangle = &slope;
    }
    CollisionTriangle slope{};
};

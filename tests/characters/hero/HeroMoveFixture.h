// The hero on small collision worlds: floors, boxes and ramps from the
// collision writer, characters to bump into, and one frame of his update.
#pragma once

#include "actors/controllers/BehaviourController.h"
#include "core/SharedRuntime.h"
#include "level/GameSpeed.h"
#include "tests/characters/hero/HeroFixture.h"
#include "tests/level/CollisionFixture.h"

#include <cmath>

// Centimetres in 16.16 world units.
constexpr int32_t cmFixed(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 65536 / 100); }

// A controller that answers one kind; as a patrol it lets the hero's
// pushes and takedowns through.
struct KindController : BehaviourController {
    explicit KindController(int32_t k) : answer(k) {}
    int32_t kind() const override { return answer; }
    int32_t acceptsTakedown(int32_t) override { return answer == kControllerPatrol ? 1 : 0; }
    int32_t answer;
};

class HeroMoveTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        gGame->sharedRuntime->timeStep = kNormalTimeStep;
        gGame->sharedRuntime->timeStepTarget = kNormalTimeStep;
        // An animated body, so that the animations he starts can be read back.
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
        items.push_back({kAnimatedBody, animatedModel(4)});
        writeLibrary(items);
        ASSERT_EQ(hero().loadModel(kAnimatedBody), 0);
        ASSERT_NE(hero().animation, nullptr);
        hero().setAnimation(1, 17);
    }

    // A 40 m floor at height 0 and the boxes.
    static CollisionBlock floorWith(std::vector<CollisionBlock::Box> boxes) {
        CollisionBlock block = floorWorld();
        block.boxes = std::move(boxes);
        sortBoxesByMinX(block);
        return block;
    }
    // A ramp rising along +x at the angle (degrees) from x = 0, flat floor before it.
    static CollisionBlock rampWorld(double degrees) {
        CollisionBlock block;
        const int32_t e = 20 * 65536;
        const int32_t rise = static_cast<int32_t>(std::lround(std::tan(degrees * M_PI / 180.0) * e));
        block.addTriangle({0, -e, 0}, {e, -e, rise}, {e, e, rise});
        block.addTriangle({0, -e, 0}, {e, e, rise}, {0, e, 0});
        block.addTriangle({-e, -e, 0}, {0, -e, 0}, {0, e, 0});
        block.addTriangle({-e, -e, 0}, {0, e, 0}, {-e, e, 0});
        return block;
    }
    // Puts the hero at a 16.16 point standing on what lies below it.
    void standAt(int32_t px, int32_t py, int32_t pz) {
        Hero& h = hero();
        const int32_t g = h.groundHeightAt(px, py, pz + 117964);
        placeHero(px, py, g);
        h.standingGround = h.groundRecord;
        h.standingGroundHeight = g;
        h.onGroundByte = 1;
        h.safePosition = h.physPosition;
    }
    void setVelocity(int32_t vx, int32_t vy, int32_t vz = 0) {
        hero().velocity[0] = vx, hero().velocity[1] = vy, hero().velocity[2] = vz;
    }
    void face(int32_t heading) { hero().facing = hero().targetHeading = heading; }
    // The box of the level's list with that min x.
    CollisionBox* boxAt(int32_t minX) {
        for (CollisionBox* b = level().collision->head; b; b = b->next) {
            if (b->minX == minX) return b;
        }
        return nullptr;
    }
    // A live character standing at a world point, under a controller of a kind (0 none).
    template <class T = Npc>
    T* npcAt(int32_t wx, int32_t wy, int32_t controllerKind = 0) {
        T* npc = place<T>(kListNpcs, wx, wy, 0);
        npc->health = 100;
        if (controllerKind) {
            controllers.push_back(std::make_unique<KindController>(controllerKind));
            npc->controller = controllers.back().get();
        }
        return npc;
    }
    void frame() { hero().update(); }
    // One input step with these masks as the game's.
    void input(ButtonMask held, ButtonMask pressed = 0) {
        gGame->heldButtons = held;
        gGame->pressedButtons = pressed;
        hero().handleInput(gGame->heldButtons, gGame->pressedButtons);
    }

    static constexpr uint16_t kAnimatedBody = 500;
    std::vector<std::unique_ptr<KindController>> controllers;
};

// The characters' level with the hero standing on its floor, and
// characters joined to a controller of a kind.
#pragma once

#include "tests/actors/npc/NpcFixture.h"

// The townsman's character type.
constexpr int32_t kCivilian = 2;

class ControllerTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        hero().onGroundByte = 1;
        hero().state = HeroStand;
    }
    // A character of a type at a point under a controller of the kind.
    Npc* joined(int32_t kind, int32_t type, int32_t px, int32_t py) {
        Npc* npc = spawn(type, 0, px, py);
        EXPECT_NE(npc->setController(kind), 0);
        return npc;
    }
    template <class T>
    static T& controllerOf(Npc& npc) {
        return *static_cast<T*>(npc.controller);
    }
    // Takes a character out of play for the next case.
    static void done(Npc& npc) {
        npc.setController(kControllerPatrol);
        npc.flags &= ~kEntityLive;
    }
};

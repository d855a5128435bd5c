// The character's drawing: the health bar over a fighting character, by
// its kind, its state, its icon and the hero's state, and filled by its
// health even when a save left its maximum at 0.
#include "tests/level/LevelDrawFixture.h"

#include "actors/npc/Npc.h"

#include <algorithm>

namespace {

class NpcDrawTest : public LevelDrawTest {
protected:
    // A body-less character 8 m ahead of the camera, its bar at eye height.
    Npc* character(int32_t kind, int32_t npcState) {
        Npc* npc = createZeroed<Npc>();
        npc->listIndex = kListNpcs;
        npc->level = &level();
        npc->x = 0;
        npc->y = 800;
        npc->z = -200;
        // The last one goes.
        setList(kListNpcs, {npc});
        npc->classMask = kind;
        npc->state = npcState;
        npc->setMaxHealth(100);
        npc->setHealth(50);
        return npc;
    }
    // The setups of the bar, and the screen width of its filled part (the
    // frame is grey, 170; the filled part always reaches the setup).
    struct Bar {
        int all = 0;
        int32_t filledWidth = 0;
    };
    Bar drawn(Npc& npc) {
        gSetupCalls.clear();
        recordSetups();
        npc.render(*renderer);
        Bar bar;
        int32_t left = 1000, right = -1000;
        for (const SetupCall& s : gSetupCalls) {
            bar.all++;
            if (s.corners[0].r == 170) continue;
            for (const Vertex& v : s.vertices) {
                left = std::min(left, v.screenX);
                right = std::max(right, v.screenX);
            }
        }
        bar.filledWidth = std::max(right - left, 0);
        return bar;
    }
};

TEST_F(NpcDrawTest, TheHealthBarOverAFightingCharacter) {
    const struct {
        const char* what;
        int32_t kind, npcState, heroState;
        int16_t icon, iconTicks;
        bool bar;
    } cases[] = {
        {"a guard in the fight", kNpcSwordGuard, kNpcHitReaction, HeroStand, 0, 0, true},
        {"a guard standing", kNpcSwordGuard, kNpcIdle, HeroStand, 0, 0, false},
        {"a heavy fighter anywhere", kNpcHeavyFighter, kNpcIdle, HeroStand, 0, 0, true},
        {"a civilian in the fight", kNpcCivilian, kNpcHitReaction, HeroStand, 0, 0, false},
        {"under its icon", kNpcSwordGuard, kNpcHitReaction, HeroStand, 2, 10, false},
        {"its icon's time up", kNpcSwordGuard, kNpcHitReaction, HeroStand, 2, 0, true},
        {"the hero in a hold", kNpcSwordGuard, kNpcHitReaction, 60, 0, 0, false},
        {"the hero past the holds", kNpcSwordGuard, kNpcHitReaction, 64, 0, 0, true},
        {"a provokable guard, the hero fighting", kNpcProvokableGuard, kNpcIdle, HeroFightStand, 0, 0, true},
        {"a provokable guard, the hero not", kNpcProvokableGuard, kNpcIdle, HeroStand, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = character(c.kind, c.npcState);
        npc->overheadIcon = c.icon;
        npc->iconCountdown = c.iconTicks;
        hero->state = c.heroState;
        hero->weaponDrawn = c.heroState == HeroFightStand ? 1 : 0;
        const Bar bar = drawn(*npc);
        EXPECT_EQ(bar.all > 0, c.bar);
        EXPECT_EQ(npc->drawnThisFrame, 1);
    }
}

TEST_F(NpcDrawTest, AMaximumOfZeroDrawsAnEmptyBar) {
    Npc* npc = character(kNpcSwordGuard, kNpcHitReaction);
    EXPECT_GT(drawn(*npc).filledWidth, 0) << "half its health";
    for (const int32_t most : {0, -5}) {
        npc->maximumHealth = most;
        npc->health = 50;
        const Bar bar = drawn(*npc);
        EXPECT_GT(bar.all, 0) << most;
        EXPECT_EQ(bar.filledWidth, 0) << most;
    }
}

}  // namespace

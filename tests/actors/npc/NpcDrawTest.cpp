// The character's drawing: the health bar over a fighting character, by
// its kind, its state, its icon and the hero's state, and filled by its
// health even when a save left its maximum at 0; and the stun effect.
#include "tests/level/LevelDrawFixture.h"

#include "actors/npc/Npc.h"
#include "graphics/scene/ModelObject.h"

#include <algorithm>

namespace {

// The stun effect, noting where it was drawn (world units) and with what flags.
class EffectModel : public ModelObject {
public:
    EffectModel() : ModelObject(54, 0) {}
    void draw(Renderer&, uint32_t word, int32_t, int32_t) override {
        draws++;
        drawnWith = word;
        at = Vec3{transform.m[9] / 16, transform.m[10] / 16, transform.m[11] / 16};
    }
    int32_t draws = 0;
    uint32_t drawnWith = 0;
    Vec3 at{};
};

class NpcDrawTest : public LevelDrawFixture {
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

TEST_F(NpcDrawTest, TheStunEffectBehindAboveOrAhead) {
    EffectModel* effect = createZeroed<EffectModel>();
    ASSERT_NE(effect, nullptr);
    level().weaponEffectModel = effect;
    const struct {
        const char* what;
        int32_t npcState, timer;
        int32_t dx, dy, dz;  // from the character, heading 0 facing -y
        bool drawn;
    } cases[] = {
        {"down: 70 behind, 50 up", kNpcDown, 0, 0, 70, 50, true},
        {"knocked down while its timer runs", kNpcKnockedDown, 5, 0, 70, 50, true},
        {"knocked down, the timer spent", kNpcKnockedDown, 0, 0, 0, 0, false},
        {"dazed: above the head", kNpcStunned, 0, 0, 0, 170, true},
        {"the special fighter's 86: 70 ahead", 86, 0, 0, -70, 165, true},
        {"standing", kNpcIdle, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = character(kNpcCivilian, c.npcState);
        npc->heading = 0;
        npc->stateTimer = c.timer;
        effect->draws = 0;
        effect->flags = 0;
        npc->placeEffect(*renderer);
        EXPECT_EQ(effect->draws, c.drawn ? 1 : 0);
        if (!c.drawn) continue;
        EXPECT_EQ(effect->at.x, npc->x + c.dx);
        EXPECT_EQ(effect->at.y, npc->y + c.dy);
        EXPECT_EQ(effect->at.z, npc->z + c.dz);
        EXPECT_EQ(effect->drawnWith, kDrawCullBackFaces);
        EXPECT_TRUE(effect->flags & kSceneDirty);
    }
}

}  // namespace

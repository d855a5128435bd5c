// The hero's sword fight on a small world: a skeletal body whose sword
// strokes carry the parameter ranges of their swing sounds, and foes with
// a tagged skeleton whose tags turn with the animation.
#pragma once

#include "actors/controllers/AreaController.h"
#include "graphics/models/AnimationPlayer.h"
#include "tests/characters/hero/HeroStateFixture.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/RandomSeeds.h"

#include <algorithm>
#include <map>
#include <utility>

class HeroFightTest : public HeroStateTest {
protected:
    void SetUp() override {
        HeroStateTest::SetUp();
        std::vector<ObjectLibraryItem> items;
        for (uint16_t id : heroModelIds()) items.push_back({id, stillKeyframeModel()});
        items.push_back({kFightBody, writeSkeletalModel(fightBody())});
        items.push_back({kFoeBody, writeSkeletalModel(foeBody())});
        items.push_back({kKeyframeBody, animatedModel(4)});
        // The level's hit sparks and the stun effect.
        for (uint16_t id : {uint16_t{54}, uint16_t{55}, uint16_t{170}}) items.push_back({id, animatedModel(5)});
        std::sort(items.begin(), items.end(), [](const ObjectLibraryItem& a, const ObjectLibraryItem& b) { return a.id < b.id; });
        writeLibrary(items);
        Hero& h = hero();
        ASSERT_EQ(h.loadModel(kFightBody), 0);
        ASSERT_NE(h.animation, nullptr);
        h.setAnimation(1, 17);
        h.abilityGrade = 1;
        h.itemCounts[kItemSword] = 1;
        gGame->progress->difficulty = 0;
        gGame->progress->weaponUpgrade = 0;
        gGame->progress->tutorialBits = 0;
        standAt(0, 0, 0);
        face(1024);
        h.heading = 1024;
    }

    static constexpr uint16_t kFightBody = 501;
    static constexpr uint16_t kFoeBody = 502;
    static constexpr uint16_t kKeyframeBody = 503;
    // Every animation of both bodies has this many keys.
    static constexpr int16_t kKeys = 16;
    static constexpr int32_t kLastFrameTime = (kKeys - 1) * 1024;
    static constexpr int32_t kAnimations = 460;

    // The parameter range (start, end) each animation carries: the sword
    // strokes and the guard's clash run across their sound windows.
    static std::map<int32_t, std::pair<int32_t, int32_t>> parameterRanges() {
        return {{191, {-444400, -444800}}, {192, {-443900, -444300}}, {193, {-443300, -443900}},
                {230, {-373800, -374100}}, {231, {-372500, -373100}}, {238, {-354100, -354400}},
                {240, {-350200, -351100}}, {241, {-347500, -348000}}, {195, {-437800, -438100}}};
    }

    // One bone, kAnimations animations of kKeys keys each over one key list.
    static SkeletalModelLayout oneBoneBody(bool turning) {
        SkeletalModelLayout layout;
        layout.bones = 1;
        const auto ranges = parameterRanges();
        for (int32_t a = 0; a < kAnimations; a++) {
            SkeletalAnimationLayout anim{0, 0, 0, kKeys, -1, {}, {}};
            if (auto it = ranges.find(a); it != ranges.end()) {
                anim.start = static_cast<uint32_t>(it->second.first);
                anim.end = static_cast<uint32_t>(it->second.second);
            }
            for (int16_t k = 0; k < kKeys; k++) {
                if (k > 0) anim.masks.push_back(0);
                anim.entries.emplace_back();
            }
            layout.animations.push_back(anim);
        }
        // The foe's root turns a quarter from its second key on.
        for (int16_t k = 0; k < kKeys; k++) {
            SkeletalKeyLayout key{};
            if (turning && k > 0) key.rotation = QuaternionLayout{0, 0, 2896, 2896};
            layout.keys.push_back(key);
        }
        layout.parts.push_back(skinnedTriangle());
        return layout;
    }
    // The hero's sword hand (tag 1) and blade tip (tag 6); the first
    // stroke, 191, turns his root half round on keys of its own.
    static constexpr int16_t kHand[3] = {12, -25, 120};
    static constexpr int16_t kBladeTip[3] = {12, -25, 210};
    static SkeletalModelLayout fightBody() {
        SkeletalModelLayout layout = oneBoneBody(false);
        for (int32_t t = 0; t <= 6; t++) {
            SkeletalTagLayout tag{};
            const int16_t* at = t == 1 ? kHand : t == 6 ? kBladeTip : nullptr;
            if (at) tag.x = at[0], tag.y = at[1], tag.z = at[2];
            layout.parts[0].orientedTags.push_back(tag);
        }
        for (int16_t k = 0; k < kKeys; k++) {
            SkeletalKeyLayout key{};
            key.rotation = QuaternionLayout{0, 0, 4096, 0};
            layout.keys.push_back(key);
        }
        layout.animations[191].firstKey = kKeys;
        return layout;
    }
    // Tag t of part 0 rides the root bone at (tagX(t), tagY(t), 0), facing along its x axis.
    static int16_t tagX(int32_t t) { return static_cast<int16_t>(30 + 4 * t); }
    static int16_t tagY(int32_t t) { return static_cast<int16_t>(10 - 2 * t); }
    static SkeletalModelLayout foeBody() {
        SkeletalModelLayout layout = oneBoneBody(true);
        for (int32_t t = 0; t < 17; t++)
            layout.parts[0].orientedTags.push_back(SkeletalTagLayout{0, tagX(t), tagY(t), 0, {0, 0, 0, 4096}, 0});
        return layout;
    }

    // A foe of a kind and skill standing at a world point, with a tagged skeleton.
    Npc* foe(int32_t wx, int32_t wy, int32_t kind = kNpcSwordGuard, int32_t skill = 0, int32_t npcState = kNpcIdle) {
        Npc* npc = npcAt(wx, wy);
        npc->classMask = kind;
        npc->skill = skill;
        npc->state = npcState;
        npc->setMaxHealth(100);
        npc->setHealth(100);
        EXPECT_EQ(npc->loadModel(kFoeBody), 0);
        npc->setAnimation(1, 17);
        EXPECT_EQ(npc->createAttachmentSlots(4), 0);
        npc->heading = (bearingFromHero(*npc) + 2048) & 4095;
        return npc;
    }
    int32_t bearingFromHero(const Entity& e) {
        return (atan2Fixed(e.x - hero().x, e.y - hero().y) + 1024) & 4095;
    }
    void drawSword(Npc& npc) { npc.attachmentBones[kSwordSlot] = 1; }
    // The hit of the hero's step on a foe in a state with a health of at most
    // 1000, no button buffered; the foe lies down for a while.
    Npc* landStep(int32_t step, int32_t kind, int32_t skill, int32_t npcState, int32_t health) {
        Npc* npc = foe(100, 0, kind, skill, npcState);
        npc->setMaxHealth(1000);
        npc->setHealth(health);
        npc->stateTimer = 5;
        Hero& h = hero();
        h.state = HeroFightFirstMove;
        h.pairedMove = step;
        h.opponent = npc;
        h.attackStepFrames = 100;
        h.updateOpponent();
        return npc;
    }

    // In the fight stance with the sword drawn.
    void fightStance() {
        standAt(0, 0, 0);
        setVelocity(0, 0, 0);
        face(1024);
        Hero& h = hero();
        h.heading = 1024;
        h.weaponDrawn = 1;
        h.drawWeapon();
        h.weapon = kItemSword;
        h.state = HeroFightStand;
        h.setAnimation(105, 17);
        h.animationEnded = 0;
    }
    // One tick as the level runs it: the input with these buttons, then the frame.
    void tick(ButtonMask pressed = 0, ButtonMask held = 0) {
        input(held | pressed, pressed);
        frame();
    }
    // A seed whose next draw of Level::random(0, 1000) is `value`.
    static uint32_t seedForDraw(int32_t value) { return ::seedForDraw(value, 0, 1000); }
    int32_t animationOf(const Character& c) { return c.currentAnimationId(); }
};

// An area controller whose event takes the hero's opponent away, as a
// script that removes the character would.
struct RemovingAreaController : AreaReactController {
    explicit RemovingAreaController(Hero& h) : hero(h) {}
    void onEvent(int32_t event) override {
        AreaReactController::onEvent(event);
        hero.opponent = nullptr;
    }
    Hero& hero;
};

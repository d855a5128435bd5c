// A level with a floor, the hero, the alarm and the character models in the
// object library, into whose lists a test puts characters set up as the
// spawner sets them up.
#pragma once

#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "characters/hero/Hero.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/level/CollisionFixture.h"
#include "tools/formats/ModelWriter.h"

#include <algorithm>

class NpcTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        gGame->progress->difficulty = 0;
        gGame->progress->healthLevel = 5;
        gSoundEnabled.store(1);
        gPendingSoundId.store(-1);
        writeCharacterModels();
        standOnFloor(level(), 0);
        ASSERT_EQ(level().createHero(), 0);
        ASSERT_NE(level().hero, nullptr);
        level().alarm = createZeroed<AlarmState>();
        ASSERT_NE(level().alarm, nullptr);
        placeHero(-1000, 0);
    }
    void TearDown() override {
        level().clear(false);
        gPendingSoundId.store(-1);
        gSoundEnabled.store(0);
        CharacterTest::TearDown();
    }

    // Frames of the body's animations: the knock-down (52) is long enough
    // to lie down in, the throw (93) to release at frame 8; the rest have
    // eight.
    static int32_t framesOf(int32_t id) { return id == 52 || id == 93 ? 12 : 8; }
    static constexpr int32_t kAnimations = 460;
    // The body every character shares (model 0), and still models for the
    // hero's and the characters' attachments.
    void writeCharacterModels(std::vector<uint16_t> missing = {}) {
        KeyframeModelLayout body;
        body.parts.push_back(trianglePart());
        for (int32_t a = 0; a < kAnimations; a++) {
            KeyframeAnimationLayout anim;
            for (int32_t f = 0; f < framesOf(a); f++)
                anim.frames.push_back(keyframeFrame({0, 0, 0}, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
            body.animations.push_back(anim);
        }
        std::vector<ObjectLibraryItem> items{{0, writeKeyframeModel(body)}};
        std::vector<uint16_t> ids = heroModelIds();
        for (uint16_t id : {17, 42, 60, 71, 79})
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (uint16_t id : ids)
            if (id != 0 && std::find(missing.begin(), missing.end(), id) == missing.end())
                items.push_back({id, stillKeyframeModel()});
        for (ObjectLibraryItem& item : moreModels()) items.push_back(std::move(item));
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        writeLibrary(items);
    }
    // Models a derived fixture adds to the library (ids the characters do not use).
    virtual std::vector<ObjectLibraryItem> moreModels() const { return {}; }

    Hero& hero() { return *level().hero; }
    void placeHero(int32_t px, int32_t py, int32_t pz = 0) {
        hero().x = px;
        hero().y = py;
        hero().z = pz;
        hero().physPosition = worldToFixed(Vec3{px, py, pz});
    }

    // A character of a type set up at a point, near the hero and idle, as
    // the spawner leaves it.
    Npc* spawn(int32_t type, int32_t spawnVariant, int32_t px, int32_t py, int32_t pz = 0) {
        Npc* npc = place<Npc>(kListNpcs, px, py, pz);
        npc->navItem = npc->navNextItem = npc->navWaypoint = npc->itemIndex = -1;
        EXPECT_EQ(npc->setup(type, spawnVariant), 0);
        npc->flags |= kEntityLive;
        npc->nearHero = 1;
        npc->state = kNpcIdle;
        return npc;
    }
    void think(Npc& npc, int32_t ticks = 1) {
        for (int32_t t = 0; t < ticks; t++) npc.update();
    }
    static int32_t animationTime(const Npc& npc) { return npc.animation ? npc.animation->time : -1; }
};

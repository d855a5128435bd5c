// The checkpoint: the level's record in the save buffer, its three kinds,
// the round trip over a freshly built level, and the records the reader
// refuses without changing anything.
#include "actors/objects/PropPool.h"
#include "core/files/ByteOrder.h"
#include "core/files/LevelArchive.h"
#include "graphics/Camera.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionMath.h"
#include "platform/Headless.h"
#include "tests/graphics/FrameCountModel.h"
#include "tests/level/CollisionFixture.h"
#include "tests/level/SmallLevelFixture.h"
#include "tests/support/Numbered.h"

#include <algorithm>
#include <cstring>

namespace {

// The point at which the level's one box stands, 16.16.
constexpr Vec3 kBoxPoint{0x10000, 0x10000, 0x10000};

// A level is built and altered, its record is written to the save buffer, and the record is read
// into a freshly built level to see what came back. The buffer and the progress live outside the
// level and outlast a rebuild, so a test that wants proof from the record must first overwrite the
// progress itself. For refused records, the level's own writer takes a fingerprint before and
// after the read, and the two must be equal. Some tests also patch single bytes of a good record
// to make one that does not fit.
class LevelSaveTest : public SmallLevelTest {
protected:
    void SetUp() override {
        SmallLevelTest::SetUp();
        archive = createZeroed<LevelArchive>();
        ASSERT_NE(archive, nullptr);
        // The records here are for level 3, mission 1, so the archive goes into slot 3 and needs
        // at least two missions.
        archive->missionCount = 2;
        gGame->levelArchives[3] = archive;
        // As every read of the progress leaves it.
        gGame->progress->objectiveArrowFlag = 1;
    }

    // The level as the loader makes it, over a world of one raised box and
    // a floor under every item of the level.
    void load(int32_t levelPropCount = 2) {
        buildPopulated();
        // A crate the hero can carry: its record keeps where it stands.
        props[0]->classMask = kPropCarriable;
        // The pool has a part of its own in the record, and a record without that part is refused,
        // so the level needs one before it is saved or read.
        level().propPool = createZeroed<PropPool>();
        ASSERT_NE(level().propPool, nullptr);
        ASSERT_EQ(level().propPool->init(), 0);
        // The populated level comes with two level props. For another number they are destroyed
        // one by one, then their array is freed, and new ones are made, all with the id 7.
        if (levelPropCount != 2) {
            for (int32_t i = 0; i < level().levelPropCount; i++) destroyZeroed(level().levelProps[i]);
            freeBlock(level().levelProps);
            std::vector<uint16_t> ids(static_cast<size_t>(levelPropCount), 7);
            makeLevelProps(ids);
        }
        CollisionBlock block;
        // In 16.16 metres: a cube of 2 m with kBoxPoint at its centre, so that a toggle at that
        // point finds it, and a floor that reaches 20 m out. The cases that save something 300 m
        // away depend on that extent.
        block.boxes = {boxOf(0, 0x20000, 0, 0x20000, 0, 0x20000)};
        const int32_t e = 20 * 65536;
        block.addTriangle({-e, -e, 0}, {e, -e, 0}, {e, e, 0});
        level().collision = createZeroed<CollisionWorld>();
        ASSERT_EQ(loadWorld(*level().collision, collisionBlockBytes(block)), 0);
        model.frames = {{1, 10}, {5, 10}};
        // The player is given the address of a fixture member, which outlives every rebuild of the
        // level.
        hero().animation = createZeroed<PlainPlayer>(&model);
    }
    // The level is torn down before stage 0 and the new build, in the loader's order. The save
    // buffer keeps its block throughout, which is what lets a record cross from one level to the
    // next.
    void reload(int32_t levelPropCount = 2) {
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
        load(levelPropCount);
    }
    // The world holds one box, so the first is the one the toggle moves. A lowered box is
    // recognised by its top lying below kLoweredBelowZ.
    bool boxLowered() const { return gGame->level->collision->head->maxZ < kLoweredBelowZ; }

    // Everything the record holds, set apart from what a fresh level has.
    void playSomeOfTheLevel() {
        Level& l = level();
        // The box is moved in the world and also noted in the toggle list. The list is what the
        // record carries; the reader lowers the boxes of a fresh world again from it.
        level().collision->toggleBox(kBoxPoint, false);
        l.toggledBoxes.count = 1;
        l.toggledBoxes.toggles[0] = BoxToggle{kBoxPoint, 0, nullptr};
        // Half of his maximum of 300, which the record keeps as a fraction.
        gGame->progress->healthLevel = 5;
        hero().health = 150;
        hero().itemCounts[0] = 4;
        npcs[1]->flags &= ~kEntityLive;
        npcs[0]->x = 321;
        npcs[0]->state = 13;
        props[0]->heading = 900;
        props[0]->changed = 1;
        volumes[0]->strength = 0x28000;
        volumes[0]->pushHeading = 2048;
        l.levelData.items[4].flags = 0x41;
        l.levelData.items[4].countdown = -7;
        // 240 is the full alarm, 100 %, one of the values that survive being stored as a percent.
        l.alarm->timer = 240;
        l.scriptFlagByte = 1;
        l.delayedScript = 2;
        l.delayedScriptReload = 30;
        l.delayedScriptCountdown = 12;
        l.delayedScriptAtFullAlarm = 1;
        l.objectiveMarkerCount = 2;
        // Each field has its own value, so two fields swapped between writer and reader would
        // show. The second marker adds a negative height offset to test the sign.
        l.objectiveMarkers[0] = ObjectiveMarker{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        l.objectiveMarkers[1] = ObjectiveMarker{0, 3, -50, 0, 0, 1, 2, 400, 400, 12, 99};
        l.levelProps[1]->flags &= ~static_cast<uint32_t>(kSceneShown);
        l.levelProps[1]->heading = 1234;
        l.renderer->fade.aCurrent = 77;
        l.respawnPoint[0] = 10;
        l.respawnPoint[1] = 20;
        l.respawnPoint[2] = 30;
        l.cameraMode = 1;
        l.cameraDistances[1] = 1500;
        l.orbitSectors[5] = 3000;
        l.orbitRadius = 650;
        hero().cameraHeadingOffset = 512;
        l.shakeFrames = 3;
        l.shakeAmplitude = 9;
        l.heroResetPending = 1;
        l.cameraController->fieldOfView = 41;
        // The immediate mode makes 700 the current yaw at once, so the save that follows sees it
        // without any camera update in between.
        l.camera->yaw().setTarget(700, kSmoothImmediate, 0);
        l.heroGauge = 5;
        l.heroGaugeLimit = 9;
        l.musicHoldFrames = 815;
        archive->missionRecords[1] = MissionRecord{{36, 1, 2, 3, 4, 36}};
        gGame->progress->currency = 640;
    }

    // The level's state as its own record writes it, to tell whether a
    // refused read changed anything.
    Bytes fingerprint() {
        // The record goes to a scratch stream and not to the save buffer, so the block under test
        // is not overwritten. The copy ends at the stream's position, the end of what was written.
        LevelRecordScratch scratch;
        EXPECT_EQ(level().writeSave(&scratch.stream(), false, true), 1);
        return Bytes(scratch.data(), scratch.data() + scratch.stream().tell());
    }

    void putBlock(const Bytes& bytes) {
        // The bytes take the way of a real save, body first and then the commit, so a reader meets
        // them as an ordinary committed block whatever they contain.
        startSaveBody(buffer());
        ASSERT_EQ(buffer().bodyStream->write(bytes.data(), static_cast<int32_t>(bytes.size())), 0);
        ASSERT_EQ(buffer().commitBlock(), 0);
    }

    FrameCountModel model;
    LevelArchive* archive = nullptr;
};

// ---- The record's header, trailer and kinds ------------------------------------------------

TEST_F(LevelSaveTest, TheThreeKindsOfRecord) {
    load();
    const struct {
        const char* name;
        int32_t (*save)(Level&);
        uint8_t full, progressOnly;
        bool trailer, state;
    } kinds[] = {
        {"checkpoint", [](Level& l) { return l.saveAtCheckpoint(1); }, 1, 0, true, true},
        {"settings save", [](Level& l) { return l.saveGame(true, true); }, 1, 1, true, false},
        {"progress only", [](Level& l) { return l.saveProgressOnly(0); }, 0, 1, false, false},
    };
    constexpr int32_t kHeadAndProgress = kLevelSaveHeaderSize + kProgressRecordSize;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(k.save(level()), 1);
        const Bytes saved = committedBody();
        ASSERT_GE(saved.size(), static_cast<size_t>(kHeadAndProgress));
        EXPECT_EQ(loadU32(saved.data()), kLevelSaveMagic);
        EXPECT_EQ(saved[4], 1);  // mission
        EXPECT_EQ(saved[5], 3);  // level
        EXPECT_EQ(saved[6], k.full);
        EXPECT_EQ(saved[7], k.progressOnly);
        // What follows the header and the progress tells the kinds apart: more than a trailer for
        // a checkpoint, exactly a trailer for a settings save, nothing at all for progress only.
        const size_t tail = saved.size() - kHeadAndProgress;
        if (k.state) {
            EXPECT_GT(tail, static_cast<size_t>(SaveTrailer::kSize));
        } else {
            EXPECT_EQ(tail, static_cast<size_t>(k.trailer ? SaveTrailer::kSize : 0));
        }
        // The trailer is the last 12 bytes, three words of four. The condition skips the loop for
        // the kind that has none.
        for (int i = 0; k.trailer && i < 3; i++)
            EXPECT_EQ(loadU32(saved.data() + saved.size() - 12 + 4 * i), SaveTrailer::kWords[i]);
        // It starts as true so that the reader has to clear it itself. The call returns 1 for all
        // three kinds, so only this flag tells whether the level's state came back.
        bool restored = true;
        EXPECT_EQ(level().readSave(&restored), 1);
        EXPECT_EQ(restored, k.state) << "only a checkpoint brings the level back";
    }
}

TEST_F(LevelSaveTest, ReadersNeedAValidBlock) {
    load();
    const struct {
        const char* name;
        Bytes block;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {0x45, 0x33, 0x22}},
        {"wrong magic", Bytes{0x46, 0x33, 0x22, 0x11, 1, 3, 0, 1}},
        {"header cut short", Bytes{0x45, 0x33, 0x22, 0x11, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBlock(c.block);
        // A known value in the progress shows that neither reader touches it before the header has
        // been accepted.
        gGame->progress->currency = 5;
        EXPECT_EQ(level().readSave(), 0);
        EXPECT_EQ(level().readSavedProgress(), 0);
        EXPECT_EQ(gGame->progress->currency, 5);
    }
}

// ---- The round trip ---------------------------------------------------------------------------

TEST_F(LevelSaveTest, CheckpointSavesTheHeroIdleAtItsPointAndLeavesHimRunning) {
    load();
    playSomeOfTheLevel();
    Hero& h = hero();
    // Set twice so that the previous state is 4 as well; the save has to put both back.
    h.setState(4);
    h.setState(4);
    h.x = 500;
    h.y = 600;
    h.z = 70;
    // The same place as above in 16.16 metres: 500 is 5 * 65536 = 327680, 600 is 393216 and 70 is
    // 0.7 * 65536 = 45875.
    h.physPosition = Vec3{327680, 393216, 45875};
    h.velocity[0] = 6000;
    h.velocity[1] = -2000;
    h.acceleration[2] = -900;
    h.animation->setAnimation(5, 17, 1);
    h.animation->time = 3000;
    Prop carried;
    h.carriedObject = &carried;

    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    EXPECT_EQ(level().savedCountdown, 50);
    // He runs on as he was.
    EXPECT_EQ(h.state, 4);
    EXPECT_EQ(h.previousState, 4);
    EXPECT_EQ(h.x, 500);
    EXPECT_EQ(h.physPosition.z, 45875);
    EXPECT_EQ(h.velocity[0], 6000);
    EXPECT_EQ(h.acceleration[2], -900);
    EXPECT_EQ(h.animation->animationId, 5);
    EXPECT_EQ(h.animation->time, 3000);
    EXPECT_EQ(h.carriedObject, &carried);
    // The prop is a local of this test, so the hero must let go of it before the level is cleared
    // and built anew.
    h.carriedObject = nullptr;

    const Bytes saved = committedBody();
    // A rebuild does not reset the progress. With 0 here, the 640 found later can only have come
    // from the record.
    gGame->progress->currency = 0;
    reload();
    ASSERT_FALSE(boxLowered());
    bool restored = false;
    ASSERT_EQ(level().readSave(&restored), 1);
    EXPECT_TRUE(restored);

    Level& l = level();
    Hero& back = hero();
    // The hero comes back at item 1, the checkpoint, and not at 500, 600 where he stood. The
    // fixed-point position agrees: 15 * 65536 = 983040, -3 * 65536 = -196608, and 0.4 * 65536 cut
    // to 26214.
    EXPECT_EQ(back.x, 1500);
    EXPECT_EQ(back.y, -300);
    EXPECT_EQ(back.z, 40);
    EXPECT_EQ(back.physPosition.x, 983040);
    EXPECT_EQ(back.physPosition.y, -196608);
    EXPECT_EQ(back.physPosition.z, 26214);
    EXPECT_EQ(back.velocity[0], 0);
    EXPECT_EQ(back.acceleration[2], 0);
    EXPECT_EQ(back.state, 0);
    EXPECT_EQ(back.previousState, 0);
    // The record holds the fraction one half, which gives 150 again because the maximum is still
    // 300.
    EXPECT_EQ(back.health, 150);
    EXPECT_EQ(back.itemCounts[0], 4);
    EXPECT_EQ(back.cameraHeadingOffset, 512);
    EXPECT_TRUE(boxLowered()) << "the box the script lowered is lowered again";
    EXPECT_EQ(l.toggledBoxes.count, 1);
    EXPECT_EQ(l.toggledBoxes.toggles[0].point.x, kBoxPoint.x);
    EXPECT_EQ(npcs[0]->x, 321);
    EXPECT_EQ(npcs[0]->state, 13);
    EXPECT_FALSE(npcs[1]->isLive());
    EXPECT_TRUE(npcs[0]->isLive());
    EXPECT_EQ(props[0]->heading, 900);
    EXPECT_EQ(volumes[0]->strength, 0x28000);
    EXPECT_EQ(volumes[0]->pushHeading, 2048);
    EXPECT_EQ(l.levelData.items[4].flags, 0x41u);
    EXPECT_EQ(l.levelData.items[4].countdown, -7);
    EXPECT_EQ(l.alarm->timer, 240);
    EXPECT_EQ(l.scriptFlagByte, 1);
    EXPECT_EQ(l.delayedScript, 2);
    EXPECT_EQ(l.delayedScriptReload, 30);
    EXPECT_EQ(l.delayedScriptCountdown, 12);
    EXPECT_EQ(l.delayedScriptAtFullAlarm, 1);
    ASSERT_EQ(l.objectiveMarkerCount, 2);
    EXPECT_EQ(l.objectiveMarkers[0].age, 11);
    EXPECT_EQ(l.objectiveMarkers[1].heightOffset, -50);
    EXPECT_EQ(l.objectiveMarkers[1].id, 12);
    EXPECT_EQ(l.levelProps[1]->flags & kSceneShown, 0u);
    EXPECT_EQ(l.levelProps[1]->heading, 1234);
    EXPECT_EQ(l.renderer->fade.aCurrent, 77);
    EXPECT_EQ(l.respawnPoint[2], 30);
    EXPECT_EQ(l.cameraMode, 1);
    EXPECT_EQ(l.cameraDistances[1], 1500);
    EXPECT_EQ(l.orbitSectors[5], 3000);
    EXPECT_EQ(l.orbitRadius, 650);
    // Nothing in this test sets these three flags; the reader raises them, since it has just
    // changed the camera's distances, orbit and field of view.
    EXPECT_EQ(l.cameraTuningChanged, 1);
    EXPECT_EQ(l.cameraAltChanged, 1);
    EXPECT_EQ(l.fovChanging, 1);
    EXPECT_EQ(l.shakeFrames, 3);
    EXPECT_EQ(l.shakeAmplitude, 9);
    EXPECT_EQ(l.heroResetPending, 1);
    EXPECT_EQ(l.cameraController->fieldOfView, 41);
    EXPECT_EQ(l.camera->yaw().current(), 700);
    EXPECT_EQ(l.heroGauge, 5);
    EXPECT_EQ(l.heroGaugeLimit, 9);
    EXPECT_EQ(l.musicHoldFrames, 815);
    EXPECT_EQ(archive->missionRecords[1].words[1], 1);
    EXPECT_EQ(gGame->progress->currency, 640);
    EXPECT_EQ(l.cutscenePlayer.running, 0);

    // Written again, the restored level gives the same record.
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    // Comparing every byte also covers the fields that have no check of their own above.
    EXPECT_EQ(committedBody(), saved);
}

TEST_F(LevelSaveTest, AlarmComesBackAsItsPercent) {
    load();
    const struct {
        int32_t timer, percent, back;
    } cases[] = {{240, 100, 240}, {239, 99, 237}, {120, 50, 120}, {1, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer);
        level().alarm->timer = c.timer;
        ASSERT_EQ(level().saveAtCheckpoint(1), 1);
        EXPECT_EQ(level().alarm->alarmPercent(), c.percent);
        // 17 is none of the expected results, so a reader that left the timer alone would fail in
        // every case, those of 0 included.
        level().alarm->timer = 17;
        ASSERT_EQ(level().readSave(), 1);
        EXPECT_EQ(level().alarm->timer, c.back);
    }
}

TEST_F(LevelSaveTest, OnlyTheDefaultCameraSettlesOnTheRestoredHero) {
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        reload();
        level().cameraMode = mode;
        // This point is under 1.4 m from the origin on each axis, while the checkpoint is 15 m
        // out, so a camera that settled on the restored hero could not end up here by chance.
        level().cameraController->followPoint = Vec3{90000, 90000, 9000};
        ASSERT_EQ(level().saveAtCheckpoint(1), 1);
        reload();
        ASSERT_EQ(level().readSave(), 1);
        const Vec3 p = level().cameraController->followPoint;
        const bool kept = p.x == 90000 && p.y == 90000 && p.z == 9000;
        // Mode 0 drops the saved follow point in favour of the hero's position; modes 1 and 2 keep
        // it exactly.
        EXPECT_EQ(kept, mode != 0);
    }
}

TEST_F(LevelSaveTest, AWeatherRecordWithoutAFieldIsPassedOver) {
    load();
    level().weather = createZeroed<WeatherField>();
    ASSERT_NE(level().weather, nullptr);
    // The saved level has a weather field and the level that reads has none. The reader must still
    // step over the weather's part, and the gauge values show that the rest of the record came
    // through.
    level().weather->kind = 1;
    level().heroGauge = 8;
    level().heroGaugeLimit = 11;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    reload();
    ASSERT_EQ(level().weather, nullptr);
    bool restored = false;
    ASSERT_EQ(level().readSave(&restored), 1);
    EXPECT_TRUE(restored);
    EXPECT_EQ(level().heroGauge, 8);
    EXPECT_EQ(level().heroGaugeLimit, 11);
}

TEST_F(LevelSaveTest, ARunningCutsceneStartsAgainWithItsSuspendedScript) {
    LevelDataFile file = smallLevelData();
    LevelDataFile::Cutscene cutscene;
    cutscene.mainEvents = {{0, kCutsceneWait, 1, -1, 100, {}}};
    // Two identical cutscenes: only the address of the record can show that number 1 was started
    // again and not number 0.
    file.cutscenes = {cutscene, cutscene};
    build(file);
    ASSERT_EQ(level().cutscenePlayer.start(1, 6), 0);
    // Only the player was started above, so the level's own note of which cutscene runs, and of
    // the script it suspended, is filled in by hand.
    level().cutsceneNumber = 1;
    level().cutsceneVariant = 6;
    level().suspendedItem = 4;
    level().resumeIndex = 3;
    level().heroGauge = 2;
    level().heroGaugeLimit = 7;

    // The refusal is not an error: the call returns 1 and the buffer stays empty. A plain full
    // save does write during a cutscene, and that is the record read back below.
    EXPECT_EQ(level().saveAtCheckpoint(1), 1);
    EXPECT_EQ(buffer().blockLength(), 0) << "no checkpoint during a cutscene";
    ASSERT_EQ(level().saveGame(false, true), 1);

    level().clear(false);
    ASSERT_EQ(level().loadStage(0), 0);
    // The level is built from the same data again, because the record names the cutscene by its
    // number and does not contain it.
    build(file);
    ASSERT_EQ(level().cutscenePlayer.running, 0);
    ASSERT_EQ(level().readSave(), 1);
    const CutscenePlayer& player = level().cutscenePlayer;
    EXPECT_EQ(player.running, 1);
    EXPECT_EQ(player.variant, 6);
    EXPECT_EQ(player.record, &level().levelData.cutscenes[1]);
    EXPECT_EQ(level().suspendedItem, 4);
    EXPECT_EQ(level().resumeIndex, 3);
    EXPECT_EQ(level().suspendedScript, -1) << "the trigger pass resumes it";
    EXPECT_EQ(level().heroGauge, 2);
    EXPECT_EQ(level().heroGaugeLimit, 7);
}

TEST_F(LevelSaveTest, TheLastLoadStageRestoresOnlyALevelState) {
    load();
    // 700 appears in the checkpoint's state alone, so together with the hero's position it tells
    // whether the stage restored anything.
    hero().cameraHeadingOffset = 700;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes checkpoint = committedBody();
    ASSERT_EQ(level().saveGame(true, true), 1);
    const Bytes settings = committedBody();
    const struct {
        const char* name;
        Bytes block;
        bool restores;
    } cases[] = {{"checkpoint", checkpoint, true}, {"settings", settings, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reload();
        putBlock(c.block);
        // The stage succeeds with either record. A settings save merely leaves the level as it was
        // built.
        ASSERT_EQ(level().loadStage(4), 0);
        EXPECT_EQ(hero().x == 1500, c.restores);
        EXPECT_EQ(hero().cameraHeadingOffset == 700, c.restores);
    }
}

// ---- What is not saved, and records that do not fit -----------------------------------------

TEST_F(LevelSaveTest, NothingIsSavedDuringACutsceneOrWhileTheHeroDies) {
    load();
    // These bytes are no valid record; they only mark the block, so that any write shows as a
    // difference.
    const Bytes old(20, 0x5A);
    const struct {
        const char* name;
        bool cutscene;
        int32_t state;
        int32_t (*save)(Level&);
        bool writes;
    } cases[] = {
        {"checkpoint in a cutscene", true, HeroStand, [](Level& l) { return l.saveAtCheckpoint(1); }, false},
        {"checkpoint while dying", false, HeroDying, [](Level& l) { return l.saveAtCheckpoint(1); }, false},
        {"checkpoint when dead", false, HeroDead, [](Level& l) { return l.saveAtCheckpoint(1); }, false},
        {"save in a cutscene", true, HeroStand, [](Level& l) { return l.saveGame(false, false); }, false},
        {"forced save in a cutscene", true, HeroStand, [](Level& l) { return l.saveGame(true, true); }, true},
        {"forced save when failed", false, HeroFailed, [](Level& l) { return l.saveGame(true, true); }, false},
        {"progress in a cutscene", true, HeroDead, [](Level& l) { return l.saveProgressOnly(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBlock(old);
        level().savedCountdown = -1;
        level().cutscenePlayer.running = c.cutscene ? 1 : 0;
        hero().state = c.state;
        // A save that is held back returns 1 like one that was written, so the result alone does
        // not tell them apart; a record that does not fit returns 0.
        EXPECT_EQ(c.save(level()), 1);
        EXPECT_EQ(committedBody() == old, !c.writes);
        if (!c.writes) {
            // The notice must not announce a save that did not happen.
            EXPECT_EQ(level().savedCountdown, -1);
        }
        EXPECT_EQ(hero().state, c.state);
    }
}

TEST_F(LevelSaveTest, ARecordThatDoesNotFitLeavesTheSavedOneIntact) {
    // 4,000 items alone take 24,000 bytes of the 25,594.
    LevelDataFile file = smallLevelData();
    // The items are copies of one ordinary item; their number alone makes the record too long, at
    // 6 bytes each.
    file.items.resize(4000, file.items[2]);
    build(file);
    const Bytes old(20, 0x5A);
    putBlock(old);
    level().savedCountdown = -1;
    // A checkpoint writes the hero at its own point. The value shows that he is back where he was
    // even when the writing fails.
    hero().x = 77;
    EXPECT_EQ(level().saveAtCheckpoint(1), 0);
    EXPECT_EQ(level().saveGame(false, false), 0);
    EXPECT_EQ(committedBody(), old);
    EXPECT_EQ(level().savedCountdown, -1);
    EXPECT_EQ(hero().x, 77);
    // The progress alone still fits.
    EXPECT_EQ(level().saveGame(true, false), 1);
    // The exact length proves that no part of the level's state was left in the block by the
    // attempts before.
    EXPECT_EQ(buffer().blockLength(), kLevelSaveHeaderSize + kProgressRecordSize + SaveTrailer::kSize);
}

TEST_F(LevelSaveTest, ACheckpointAtAnItemTheLevelDoesNotHaveFails) {
    load();
    const Bytes old(20, 0x5A);
    // The level's items run from 0 to 4, so these are the index below the first, the one just past
    // the last and one far beyond.
    for (int32_t item : {-1, 5, 4096}) {
        SCOPED_TRACE(item);
        putBlock(old);
        EXPECT_EQ(level().saveAtCheckpoint(item), 0);
        EXPECT_EQ(committedBody(), old);
    }
}

TEST_F(LevelSaveTest, AMismatchedRecordRestoresNothing) {
    load();
    playSomeOfTheLevel();
    level().objectiveMarkerCount = 3;
    // The third marker starts with a byte pattern that can be searched for, which finds the marker
    // table without knowing the lengths of the parts before it.
    level().objectiveMarkers[2] = ObjectiveMarker{0x7A7A7A7A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes good = committedBody();
    const uint8_t pattern[4] = {0x7A, 0x7A, 0x7A, 0x7A};
    const auto marker = std::search(good.begin(), good.end(), pattern, pattern + 4);
    ASSERT_NE(marker, good.end());
    // Back from the third marker over two markers of 11 words, 44 bytes each, and over the count
    // byte in front of them. The check that this byte is 3 guards the sum.
    const size_t markerCount = static_cast<size_t>(marker - good.begin()) - 2 * 44 - 1;
    ASSERT_EQ(good[markerCount], 3);
    // The number of toggled boxes is the first byte of the level's state, directly behind the
    // progress.
    const size_t toggleCount = kLevelSaveHeaderSize + kProgressRecordSize;
    ASSERT_EQ(good[toggleCount], 1);
    // The same record with the hero saved 300 m out, beyond the floor.
    level().levelData.items[1].x = 30000;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes heroOutside = committedBody();
    // Each value is put back before the next record is made, so that every bad record has one
    // thing wrong and its case tests one refusal.
    level().levelData.items[1].x = 1500;
    // And with the crate 300 m out, and with the platform past every item.
    const int32_t crateX = props[0]->x;
    props[0]->x = 30000;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes crateOutside = committedBody();
    props[0]->x = crateX;
    MovingPlatform& platform = *static_cast<MovingPlatform*>(level().lists[kListPlatforms][0]);
    platform.current.x = worldToFixed(1501);
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes platformOffThePath = committedBody();
    platform.current.x = 0;

    const auto patched = [&](size_t at, uint8_t v) {
        // Every patch starts from a fresh copy of the good record, so the changes do not add up
        // from case to case.
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // As an earlier build wrote it: the same level without the pool's record.
    PropPool* pool = level().propPool;
    level().propPool = nullptr;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes withoutPool = committedBody();
    // The pool goes back into the level before the cases clear it, so that it is released with the
    // rest.
    level().propPool = pool;
    const struct {
        const char* name;
        Bytes block;
        int32_t levelProps;
    } cases[] = {
        {"another mission", patched(4, 0), 2},
        {"another level", patched(5, 4), 2},
        {"201 toggled boxes", patched(toggleCount, 201), 2},
        {"four markers", patched(markerCount, 4), 2},
        {"a level with one prop more", good, 3},
        {"cut short", Bytes(good.begin(), good.end() - 40), 2},
        {"another trailer", patched(good.size() - 1, 0x23), 2},
        {"no pool record", withoutPool, 2},
        {"the hero outside the level", heroOutside, 2},
        {"a crate outside the level", crateOutside, 2},
        {"a platform off every path", platformOffThePath, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reload(c.levelProps);
        gGame->progress->currency = 3;
        // SetUp notes that any read of the progress sets this flag to 1, so a 0 that stays shows
        // the progress was not taken over even for a moment.
        gGame->progress->objectiveArrowFlag = 0;
        // 239 does not survive the record's percent and would come back as 237. If the level were
        // put back by way of a record after a failed read, the timer would show it.
        level().alarm->timer = 239;
        const Bytes before = fingerprint();
        putBlock(c.block);
        bool restored = true;
        EXPECT_EQ(level().readSave(&restored), 0);
        EXPECT_FALSE(restored);
        EXPECT_FALSE(boxLowered());
        EXPECT_EQ(level().alarm->timer, 239);
        EXPECT_EQ(gGame->progress->currency, 3);
        EXPECT_EQ(gGame->progress->objectiveArrowFlag, 0);
        // This covers whatever the record holds beyond the few values checked singly above.
        EXPECT_EQ(fingerprint(), before);
    }
}

TEST_F(LevelSaveTest, ACharacterRecordThatDoesNotFitRestoresNothing) {
    load();
    playSomeOfTheLevel();
    // The size word stands right before the script index, the last word
    // of this character's record.
    npcs[0]->sizeFactor = 0x5A5A5A5A;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    Bytes refused = committedBody();
    const uint8_t pattern[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    const auto size = std::search(refused.begin(), refused.end(), pattern, pattern + 4);
    ASSERT_NE(size, refused.end());
    // The word behind the pattern is the script index. With 99 there the length and the layout of
    // the record stay right, so only a check of the value itself can refuse it.
    storeU32(&*(size + 4), 99);  // a script the level does not have

    reload();
    gGame->progress->currency = 3;
    const Bytes before = fingerprint();
    putBlock(refused);
    bool restored = true;
    // Emptied just before the read, so the exact comparison below proves that the refusal writes
    // this one line and no other.
    platform::headless::clearDebugLines();
    EXPECT_EQ(level().readSave(&restored), 0) << "the rest of the record would read in step";
    EXPECT_FALSE(restored);
    // The debug lines say so, naming the level and mission.
    const std::string said = numbered("The saved state does not fit level ", gGame->currentLevel, " mission ") +
                             numbered("", gGame->currentMission, ": it starts afresh.\n");
    EXPECT_EQ(platform::headless::record().debugLines, std::vector<std::string>{said});
    EXPECT_FALSE(boxLowered()) << "the toggles read before it are undone";
    EXPECT_EQ(gGame->progress->currency, 3);
    EXPECT_EQ(fingerprint(), before);
}

TEST_F(LevelSaveTest, ACharacterSavedOutsideTheLevelRestoresNothing) {
    load();
    playSomeOfTheLevel();
    // The game's own writer saves a character wherever it stands.
    npcs[0]->x = 2000000000;
    ASSERT_EQ(level().saveAtCheckpoint(1), 1);
    const Bytes outside = committedBody();

    reload();
    gGame->progress->currency = 3;
    const Bytes before = fingerprint();
    putBlock(outside);
    bool restored = true;
    EXPECT_EQ(level().readSave(&restored), 0);
    EXPECT_FALSE(restored);
    EXPECT_FALSE(boxLowered());
    EXPECT_EQ(fingerprint(), before);
}

TEST_F(LevelSaveTest, AFullSaveWhileTheHeroFallsPastTheLevelsEdgeRestoresTheLevel) {
    load();
    playSomeOfTheLevel();
    // A frame of his fall off the floor's open north edge at 20 m: 25 cm
    // past it, 6 cm below it, on his way down to the ground of nothing.
    Hero& h = hero();
    // Two different states, so that 4 is the previous one and 9 the current one at the moment of
    // the save.
    h.setState(4);
    h.setState(9);
    // 20 * 65536 + 16384 is 20.25 m, and -3932 / 65536 is -0.06 m. The world coordinates are
    // derived from these, so both positions agree.
    h.physPosition = Vec3{0, 20 * 65536 + 16384, -3932};
    h.x = 0;
    h.y = fixedToWorld(h.physPosition.y);
    h.z = fixedToWorld(h.physPosition.z);
    h.velocity[1] = 10000;
    h.velocity[2] = -12000;
    ASSERT_EQ(level().saveGame(0, 1), 1);
    const Bytes saved = committedBody();

    reload();
    bool restored = false;
    ASSERT_EQ(level().readSave(&restored), 1);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(boxLowered()) << "the level's state comes back with him";
    EXPECT_EQ(npcs[0]->x, 321);
    // A full save away from a checkpoint keeps the hero as he is, in mid-fall with his speed,
    // where a checkpoint would have made him idle at its item. A quarter of a metre past the edge
    // is accepted; the 300 m of the mismatched records is not.
    EXPECT_EQ(hero().state, 9);
    EXPECT_EQ(hero().physPosition, (Vec3{0, 20 * 65536 + 16384, -3932}));
    EXPECT_EQ(hero().velocity[2], -12000);
    // Written again, the restored level gives the same record.
    ASSERT_EQ(level().saveGame(0, 1), 1);
    EXPECT_EQ(committedBody(), saved);
}

TEST_F(LevelSaveTest, TheCameraHeadingOffsetComesBackAsATurn) {
    // A turn has 4096 steps. INT32_MAX keeps its low 12 bits, 4095, and -512 becomes 4096 - 512 =
    // 3584. 4096 itself, a whole turn, comes back unchanged and not as 0.
    for (const auto& [saved, restored] : {std::pair{INT32_MAX, 4095}, std::pair{-512, 3584}, std::pair{4096, 4096}}) {
        SCOPED_TRACE(saved);
        load();
        hero().cameraHeadingOffset = saved;
        ASSERT_EQ(level().saveAtCheckpoint(1), 1);
        reload();
        ASSERT_EQ(level().readSave(), 1);
        EXPECT_EQ(hero().cameraHeadingOffset, restored);
        // Each round begins with a plain load, which builds on a cleared level, so the round has
        // to leave one behind.
        level().clear(false);
        ASSERT_EQ(level().loadStage(0), 0);
    }
}

}  // namespace

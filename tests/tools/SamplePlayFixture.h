// The sample game played as a player plays it: keys and pen taps through
// the headless platform, one tick at a time, with the scripts' own
// teleport where walking would take long, and frames left as pictures.
#pragma once

#include "tests/tools/SampleGameFixture.h"

#include "tools/sampledata/SampleMissions.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "characters/Character.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroState.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/GameplayScreen.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/gameplay/ShopScreens.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/scene/ModelObject.h"
#include "level/EntityList.h"
#include "level/collision/CollisionBox.h"
#include "level/collision/CollisionWorld.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "tools/formats/BmpWriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

class SamplePlayFixture : public SampleGameFixture {
protected:
    // In play the action key is a jump key, and Star the walk key.
    static constexpr uint32_t kJumpKey = kEnterKey;
    static constexpr uint32_t kWalkKey = 0x10;
    static constexpr uint32_t kContextKey = 0x38;
    enum : uint32_t { kPadLeft = 1, kPadRight = 2, kPadUp = 4, kPadDown = 8 };
    // The hero's target slot of a hook anchor ahead.
    static constexpr int kHookAnchorSlot = 3;
    // The progress record's bits of the one-time hints, all had.
    static constexpr uint32_t kEveryHint = 0x7FFF;
    uint32_t heldPad = 0;

    // The loading screen's steps over the current mission: the level
    // cleared, its blocks and stages, the last of which restores the save.
    void loadAgain() {
        Level& l = level();
        const int32_t mission = gGame->currentMission;
        l.clear(false);
        ASSERT_GE(gGame->openLevelArchive(gGame->currentLevel), 0);
        for (int32_t step = 0; step < 5; step++) ASSERT_GE(l.loadStep(mission, step), 0) << step;
        for (int32_t stage = 0; stage < 5; stage++) ASSERT_GE(l.loadStage(stage), 0) << stage;
    }

    // The character that the sample data places at (x, y).
    Npc* npcPlacedAt(int32_t x, int32_t y) {
        Entity** list = level().lists[kListNpcs];
        for (int32_t i = 0; list && i < level().listCounts[kListNpcs]; i++) {
            Npc* npc = static_cast<Npc*>(list[i]);
            const LevelItem* item = npc && npc->itemIndex >= 0 ? &level().levelData.items[npc->itemIndex] : nullptr;
            if (item && item->x == x && item->y == y) return npc;
        }
        return nullptr;
    }

    static void keyDown(uint32_t key) { platform::headless::postMessage(platform::Message{platform::MsgKeyDown, key, 0}); }
    static void keyUp(uint32_t key) { platform::headless::postMessage(platform::Message{platform::MsgKeyUp, key, 0}); }
    // The posted keys reach the game's window, then one tick runs: a pass
    // of the main loop that takes a message runs no tick.
    static void playFrame() {
        while (platform::headless::pendingMessages() > 0) ASSERT_TRUE(runLoopPass());
        run(1, kFrameMs);
    }
    // A key pressed and let go between two ticks; it is let go in the
    // second of the `passes` ticks that follow.
    static void tapKey(uint32_t key, int passes = 2) {
        keyDown(key);
        keyUp(key);
        while (platform::headless::pendingMessages() > 0) ASSERT_TRUE(runLoopPass());
        run(passes, kFrameMs);
    }
    // A tap of the pen at a point of the logical screen, down and up
    // between two ticks.
    static void tapAt(int32_t x, int32_t y) {
        const uint32_t at = platform::packPosition(2 * x, 2 * y);
        platform::headless::postMessage(platform::Message{platform::MsgLButtonDown, 1, at});
        platform::headless::postMessage(platform::Message{platform::MsgLButtonUp, 0, at});
        while (platform::headless::pendingMessages() > 0) ASSERT_TRUE(runLoopPass());
        run(2, kFrameMs);
    }
    // A tap in the middle of the top screen's zone with this id.
    void tapZone(int32_t id) {
        Screen* s = top();
        for (uint32_t i = 0; i < s->zoneCount; i++) {
            const TouchZone* z = s->zones[i];
            if (z->id == id) return tapAt((z->left + z->right) / 2, (z->top + z->bottom) / 2);
        }
        ADD_FAILURE() << "no zone " << id;
    }
    static void saveDisplay(const char* name) {
        EXPECT_TRUE(writeFileBytes(name, bmpFromRgb565(platform::headless::displayPixels(), platform::headless::displayWidth(),
                                                       platform::headless::displayHeight())));
    }

    // From the first tick to the gameplay screen over level 1, checking
    // each screen on the way.
    void newGameToLevelOne() {
        bootToTheFirstStory();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(gGame->currentLevel, 1);
        ASSERT_EQ(gGame->currentMission, 0);
        pressAction();
        runUntil<LoadingScreen>(40);
        runUntil<GameplayScreen>(60);
    }
    // From the main menu straight into a level's mission, as the level
    // select would start it.
    static void startMission(int32_t number, int32_t mission) {
        gGame->currentLevel = number;
        gGame->currentMission = mission;
        gGame->screenStack.push(gGame, createZeroed<LoadingScreen>(gGame, 1, 0, 0));
    }
    // From the first tick to a mission (at first a mini-game level's round).
    void startLevel(int32_t number, int32_t mission = 0) {
        bootToTheMainMenu();
        ASSERT_FALSE(HasFatalFailure());
        startMission(number, mission);
    }
    // The hero as the level's hero list holds him.
    Character* hero() {
        Entity** list = level().lists[kListHero];
        return level().hero && list && level().listCounts[kListHero] > 0 ? static_cast<Character*>(list[0]) : nullptr;
    }
    // Puts the hero at a point with the scripts' own teleport.
    void teleportHero(int32_t x, int32_t y, int32_t z) {
        int16_t at[3] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)};
        ScriptCommand teleport{kOpTeleportHero, 3, at};
        ASSERT_TRUE(runHeroCommand(level(), kOpTeleportHero, ScriptArgs{&teleport}));
    }
    // Turns the hero with the scripts' own command, in degrees (180 faces
    // north, toward +y).
    void faceHero(int16_t degrees) {
        int16_t at[1] = {degrees};
        ScriptCommand face{kOpHeroFaceDegrees, 1, at};
        ASSERT_TRUE(runHeroCommand(level(), kOpHeroFaceDegrees, ScriptArgs{&face}));
    }
    // The pad's keys toward a point from the hero: the arrows of the
    // larger way, with the other one too on a slant.
    uint32_t padToward(int32_t x, int32_t y) {
        const int64_t dx = x - hero()->x, dy = y - hero()->y;
        uint32_t keys = 0;
        const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        if (2 * ax >= ay && ax > 10) keys |= dx > 0 ? kPadRight : kPadLeft;
        if (2 * ay >= ax && ay > 10) keys |= dy > 0 ? kPadUp : kPadDown;
        return keys;
    }
    void holdPad(uint32_t keys) {
        static constexpr std::pair<uint32_t, uint32_t> kPad[] = {
            {kPadLeft, kLeftKey}, {kPadRight, kRightKey}, {kPadUp, kUpKey}, {kPadDown, kDownKey}};
        for (const auto& [bit, key] : kPad) {
            if ((keys & bit) && !(heldPad & bit)) keyDown(key);
            if (!(keys & bit) && (heldPad & bit)) keyUp(key);
        }
        heldPad = keys;
    }
    // The notice up, if any, closed as a player closes it once he has read
    // it: with the action key, once its button works. That press closes it
    // and does nothing else.
    void closeNotice() {
        if (level().messageBoxState != 1) return;
        for (int f = 0; f < 30 && !level().messageCloseable; f++) playFrame();
        tapKey(kEnterKey, 1);
        for (int f = 0; f < 3 && level().messageBoxState != 0; f++) playFrame();
        ASSERT_EQ(level().messageBoxState, 0) << "the notice closes";
    }
    // The mark of a goal: the objective target whose point stands over
    // the place, or -1.
    int32_t markOver(int32_t x, int32_t y) {
        for (int32_t i = 0; i < level().objectiveTargetCount; i++)
            if (level().objectiveTargetPoints[i].x == x && level().objectiveTargetPoints[i].y == y) return i;
        return -1;
    }
    // Put into a zone that leaves the level, the hero leaves it: play goes
    // on until the next screen T is on top. An unlock that the mission
    // gave holds the end until the player has looked at the unlock pages.
    template <class T>
    void leaveByZone(SampleEndZone zone) {
        teleportHero(zone.x, zone.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        playFrame();
        playOutTheLevelEnd<T>();
    }
    // Once the hero has walked into a zone that leaves the level: play goes
    // on until the next screen T is on top.
    template <class T>
    void playOutTheLevelEnd() {
        EXPECT_NE(level().levelEndCode, 0);
        for (int f = 0; f < 200 && !onTop<T>() && !HasFatalFailure(); f++) {
            if (onTop<GameplayScreen>() && level().newUnlockPending) {
                tapZone(GameplayZone::Unlocks);
                ASSERT_TRUE(onTop<UnlocksTabAScreen>());
                tapKey(kRightSoftKey);
                ASSERT_TRUE(onTop<GameplayScreen>());
                EXPECT_EQ(level().newUnlockPending, 0);
            }
            playFrame();
        }
        ASSERT_TRUE(onTop<T>());
    }
    // Before the pull ring, facing it, the hero throws the hook from a
    // stand: the crate comes down, and in a mission 0 its end zone opens.
    void pullTheCrate() {
        const SampleHookAnchor pull = sampleHookAnchors(gGame->currentLevel)[1];
        teleportHero(pull.stand.x, pull.stand.y, 0);
        ASSERT_FALSE(HasFatalFailure());
        faceHero(pull.face);
        ASSERT_FALSE(HasFatalFailure());
        for (int f = 0; f < 3; f++) playFrame();
        ASSERT_NE(level().hero->targetSlots[kHookAnchorSlot], nullptr) << "the ring is in reach";
        tapKey(kContextKey);
        for (int f = 0; f < 20 && level().hero->state != HeroStand; f++) playFrame();
        ASSERT_EQ(level().hero->state, HeroStand);
    }
    // The same through the current mission's end zone, once the crate is
    // down where mission 0 asks for it.
    template <class T>
    void endTheMission() {
        if (gGame->currentMission == 0) pullTheCrate();
        ASSERT_FALSE(HasFatalFailure());
        leaveByZone<T>(sampleEndZone(gGame->currentLevel, gGame->currentMission));
    }
    // The health levels he can have: the one a new game gives and each
    // that the shop sells after it, as the shop prices them.
    std::vector<int32_t> healthLevelsOnSale() {
        Progress& p = *gGame->progress;
        const int32_t kept = p.healthLevel;
        std::vector<int32_t> levels = {kept};
        while (healthUpgradePrice() >= 0 && levels.size() < 100) levels.push_back(++p.healthLevel);
        p.healthLevel = kept;
        EXPECT_GT(levels.size(), 1u) << "the shop sells health";
        return levels;
    }
    // What the heads-up display draws at any of those levels, with his
    // health full, half gone and all but gone.
    std::vector<bool> hudPixelsAtEveryHealth() {
        Progress& p = *gGame->progress;
        Hero& hero = *level().hero;
        const int32_t keptLevel = p.healthLevel, keptHealth = hero.health;
        std::vector<bool> drawn;
        for (int32_t health : healthLevelsOnSale()) {
            p.healthLevel = health;
            for (int32_t share : {2, 1, 0}) {
                hero.health = std::max(1, hero.maxHealth() * share / 2);
                const std::vector<bool> now = hudPixels();
                if (drawn.empty()) drawn.assign(now.size(), false);
                for (size_t i = 0; i < now.size(); i++) drawn[i] = drawn[i] || now[i];
            }
        }
        p.healthLevel = keptLevel;
        hero.health = keptHealth;
        return drawn;
    }
    // The pixels the heads-up display draws, drawn alone over a frame
    // cleared to a colour it never draws; the frame is put back after.
    std::vector<bool> hudPixels() {
        Surface& s = gGame->frameSurface;
        const std::vector<uint16_t> kept(s.pixels, s.pixels + s.width * s.height);
        constexpr uint16_t kBlank = 0x5A5A;
        std::fill(s.pixels, s.pixels + s.width * s.height, kBlank);
        gGame->drawHealthGauge();
        gGame->drawHudIcons();
        std::vector<bool> drawn(static_cast<size_t>(s.width * s.height));
        for (int32_t i = 0; i < s.width * s.height; i++) drawn[static_cast<size_t>(i)] = s.pixels[i] != kBlank;
        std::copy(kept.begin(), kept.end(), s.pixels);
        return drawn;
    }
    // A rectangle of the logical screen, its edges included.
    struct Rect {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    };
    // Where a box of world units shows: its eight corners through the
    // renderer's projection of the frame just drawn.
    Rect boxOnScreen(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1) {
        Rect r;
        for (int c = 0; c < 8; c++) {
            int32_t sx = 0, sy = 0;
            level().renderer->worldToScreen(c & 1 ? x1 : x0, c & 2 ? y1 : y0, c & 4 ? z1 : z0, &sx, &sy);
            r.x0 = std::min(r.x0, sx), r.x1 = std::max(r.x1, sx);
            r.y0 = std::min(r.y0, sy), r.y1 = std::max(r.y1, sy);
        }
        return r;
    }
    // A box of world units.
    struct Box {
        int32_t min[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, max[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    };
    // Where a level prop's triangles lie in the world: the corners of every
    // triangle it draws (of the materials `material` takes, when given),
    // turned and moved as its transform places them.
    Box propBox(int32_t prop, const std::function<bool(uint16_t material)>& material = {}) {
        Box box;
        const ModelObject* object = level().levelProps[prop];
        if (!object) return box;
        const int32_t* m = object->transform.m;
        for (int32_t p = 0; p < object->partCount; p++) {
            const Mesh* mesh = object->parts && object->parts[p] ? object->parts[p]->mesh : nullptr;
            const Vertex* v = mesh ? mesh->vertexArray() : nullptr;
            for (int32_t s = 0; v && s < mesh->subMeshCount; s++) {
                if (material && !material(mesh->materialIds[s])) continue;
                for (int32_t t = 0; t < mesh->triangleCounts[s]; t++)
                    for (uint16_t corner : mesh->subMeshes[s][t].vertexIndices) {
                        const int64_t at[3] = {v[corner].modelX, v[corner].modelY, v[corner].modelZ};
                        for (int k = 0; k < 3; k++) {
                            const int64_t w = (at[0] * m[k] + at[1] * m[3 + k] + at[2] * m[6 + k]) / 4096 + m[9 + k] / 16;
                            box.min[k] = std::min(box.min[k], static_cast<int32_t>(w));
                            box.max[k] = std::max(box.max[k], static_cast<int32_t>(w));
                        }
                    }
            }
        }
        return box;
    }
    // The frame as the game draws it now, without advancing the level, with
    // those of the level's props that `drawn` takes and none of the others.
    // The icons over the goals step their animation with every frame
    // drawn: each such frame is drawn from the same step.
    std::vector<uint16_t> frameDrawing(const std::function<bool(int32_t prop)>& drawn) {
        struct Step {
            AnimationPlayer* player;
            int32_t time, crossFadeTime;
            int16_t animationId, previousId, blend, phase, flags;
        };
        std::vector<Step> steps;
        for (ModelObject* icon : level().overheadIcons)
            if (AnimationPlayer* p = icon ? icon->player : nullptr)
                steps.push_back({p, p->time, p->crossFadeTime, p->animationId, p->previousId, p->blend, p->phase, p->flags});
        std::vector<ModelObject*> kept(level().levelProps, level().levelProps + level().levelPropCount);
        for (int32_t i = 0; i < level().levelPropCount; i++)
            if (!drawn(i)) level().levelProps[i] = nullptr;
        gGame->runGameplayFrame(false);
        std::copy(kept.begin(), kept.end(), level().levelProps);
        for (const Step& s : steps) {
            s.player->time = s.time, s.player->crossFadeTime = s.crossFadeTime;
            s.player->animationId = s.animationId, s.player->previousId = s.previousId;
            s.player->blend = s.blend, s.player->phase = s.phase, s.player->flags = s.flags;
        }
        const Surface& s = gGame->frameSurface;
        return std::vector<uint16_t>(s.pixels, s.pixels + s.width * s.height);
    }
    // How many of the pixels a mask of the frame marks lie in a rectangle.
    static int32_t pixelsIn(const std::vector<bool>& mask, const Rect& r) {
        const Surface& s = gGame->frameSurface;
        int32_t n = 0;
        for (int32_t y = std::max(r.y0, 0); y <= std::min(r.y1, s.height - 1); y++)
            for (int32_t x = std::max(r.x0, 0); x <= std::min(r.x1, s.width - 1); x++) n += mask[static_cast<size_t>(y * s.width + x)];
        return n;
    }
    // The gallows that something hangs from by its top (16.16 m), as the
    // collision world holds it: the arm, a solid box whose underside is the
    // top over it, and the posts that carry it, each under 1 m across and
    // from the ground up to the arm's height, reached through a chain of
    // boxes each touching the last. No arm is null, no post an empty list.
    struct Gallows {
        const CollisionBox* arm = nullptr;
        std::vector<const CollisionBox*> posts;
    };
    // The gallows the level's first rope hangs from.
    Gallows ropeGallows() {
        if (level().listCounts[kListRopes] < 1) return {};
        return gallowsOver(static_cast<Rope*>(level().lists[kListRopes][0])->anchor);
    }
    Gallows gallowsOver(const Vec3& top) {
        Gallows g;
        auto cm = [](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 100 / 65536); };
        for (const CollisionBox* b = level().collision->head; b; b = b->next)
            if (b->minX <= top.x && top.x <= b->maxX && b->minY <= top.y && top.y <= b->maxY && std::abs(cm(b->minZ) - cm(top.z)) <= 1)
                g.arm = b;
        if (!g.arm) return g;
        auto touch = [](const CollisionBox* a, const CollisionBox* b) {
            return a->minX <= b->maxX && b->minX <= a->maxX && a->minY <= b->maxY && b->minY <= a->maxY && a->minZ <= b->maxZ &&
                   b->minZ <= a->maxZ;
        };
        std::vector<const CollisionBox*> chain = {g.arm};
        for (size_t i = 0; i < chain.size(); i++)
            for (const CollisionBox* b = level().collision->head; b; b = b->next)
                if (b->maxZ > 0 && std::find(chain.begin(), chain.end(), b) == chain.end() && touch(chain[i], b)) {
                    chain.push_back(b);
                    const bool post = b->minZ <= 0 && b->maxZ >= g.arm->minZ && cm(b->maxX - b->minX) < 100 && cm(b->maxY - b->minY) < 100;
                    if (post) g.posts.push_back(b);
                }
        return g;
    }
    // The missions of levels 1 and 2 one after the other, each started from
    // the main menu as the level select starts it and played until it has
    // faded in, for `play` to look at. He has had every one-time hint, so
    // that none holds the level or takes the camera as he is put from place
    // to place over the coins.
    void inEveryMission(const std::function<void()>& play) {
        bootToTheMainMenu();
        ASSERT_FALSE(HasFatalFailure());
        for (SampleNextMission at{1, 0}; at.level != kGameOverLevel && !HasFatalFailure(); at = sampleNextMission(at.level, at.mission)) {
            SCOPED_TRACE(testing::Message() << "level " << at.level << " mission " << at.mission);
            gGame->leaveLevel();
            ASSERT_NE(MainMenuScreen::returnTo(gGame), nullptr);
            run(3, kFrameMs);
            startMission(at.level, at.mission);
            expectPlaying(at.level, at.mission);
            ASSERT_FALSE(HasFatalFailure());
            gGame->progress->tutorialBits = kEveryHint;
            play();
        }
    }
    // Play goes on long enough for the camera to settle behind the hero; a
    // notice that shows meanwhile is taken as read.
    void letTheCameraSettle() {
        for (int f = 0; f < 60 && !HasFatalFailure(); f++) {
            level().messageBoxState = 0;
            playFrame();
        }
    }
    // The hero put at (x, y) of the current level on what stands there,
    // facing `degrees` (180 north, 90 east), still, and the camera settled
    // behind him.
    void standFacing(int32_t x, int32_t y, int16_t degrees) {
        if (!level().hero || level().hero->state >= HeroDying) loadAgain();
        ASSERT_FALSE(HasFatalFailure());
        const SampleOffset town = sampleLevelOffset(gGame->currentLevel);
        const int16_t ground = sampleTownGround(static_cast<int16_t>(x - town.x), static_cast<int16_t>(y - town.y));
        ASSERT_GE(ground, 0) << "nowhere to stand at " << x << ", " << y;
        faceHero(degrees);
        ASSERT_FALSE(HasFatalFailure());
        teleportHero(x, y, ground);
        ASSERT_FALSE(HasFatalFailure());
        for (int32_t& v : level().hero->velocity) v = 0;
        letTheCameraSettle();
    }
    // The level and mission loaded and played, once the level has faded in.
    void expectPlaying(int32_t levelNumber, int32_t mission) {
        runUntil<GameplayScreen>(100);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(gGame->currentLevel, levelNumber);
        EXPECT_EQ(gGame->currentMission, mission);
        EXPECT_EQ(level().loadedLevel, levelNumber);
        EXPECT_EQ(level().loadedMission, mission);
        ASSERT_NE(hero(), nullptr);
        // The fade starts a few frames in.
        for (int f = 0; f < 5; f++) playFrame();
        for (int f = 0; f < 200 && gGame->fade.direction != 0; f++) playFrame();
        EXPECT_EQ(gGame->fade.direction, 0);
        playFrame();
    }
};

// The level's per-frame tick: timers, alarm, delayed script and music, the
// end of the level, then the cutscene, a tutorial event or the normal
// frame, which runs the triggers before anything moves and the camera
// after everything else.
#include "actors/controllers/BehaviourController.h"
#include "actors/npc/Npc.h"
#include "actors/objects/FallingBomb.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "actors/objects/ShootableTrap.h"
#include "actors/objects/TreasureChest.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/Memory.h"
#include "core/SharedRuntime.h"
#include "core/files/LevelArchive.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/LoadingScreen.h"
#include "frontend/menus/EndOfGameScreen.h"
#include "frontend/menus/IntroTextScreen.h"
#include "graphics/Camera.h"
#include "graphics/effects/FootprintTrail.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/effects/WeatherField.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/GameSpeed.h"
#include "level/Level.h"
#include "level/PositionHistory.h"
#include "level/camera/CameraController.h"
#include "level/update/AlarmState.h"
#include "platform/Platform.h"

namespace {

constexpr SoundId kCombatMusic = 36;
constexpr SoundId kFailureMusic = 41;
constexpr SoundId kBombBlastSound = 27;
constexpr SoundId kFireballBlastSound = 29;
// The failure music waits a second after the death; the level music the
// first second of game time.
constexpr int32_t kMusicDelay = 1000;
// The hero's death in levels 14 and 15 does not reload the level: endOfLevel() passes over it
// there.
constexpr int32_t kFirstMiniGameLevel = 14;
constexpr int32_t kLastMiniGameLevel = 15;
constexpr int32_t kNoUnlockLevel = 13;
constexpr int32_t kUnlockCountdown = 7;
constexpr int32_t kNewUnlockEvent = 0x8000;
constexpr uint32_t kUnlockBitsMask = 0x0FFFFFFF;
constexpr uint8_t kGameOver = 255;
constexpr ButtonMask kSkipButton = 0x100;
constexpr int32_t kSkipAfterFrames = 15;
constexpr int32_t kThrowerBlastRange = 255;
constexpr int32_t kThrowerBlastDamage = 30;
constexpr int16_t kFireballBlastFade = 5376;
// The spare groups whose props show a blast: the one-shot animations
// (kinds 0x10000 and 0x20000) among the eight groups of Level::spareProps.
constexpr int32_t kBlastGroup = 5;
constexpr int32_t kFireballBlastGroup = 6;
constexpr uint32_t kSceneChanged = 0x8000;

enum EndCode : uint8_t { kPlaying = 0, kNextLevel = 1, kEndingText = 2 };

// Without a game the time is 0, which holds back the level music in updateMusic().
uint32_t gameTime(const Game* game) { return game ? game->clock.gameTime(platform::tickCount()) : 0; }

void stopMusic(SoundId music) {
    if (music != kNoMusic) stopSound(music);
}

// Each live entity of a list (all of them without `liveOnly`), the
// carried object excepted.
template <class Fn>
void forEachEntity(Level& level, int32_t list, bool liveOnly, const Entity* except, Fn fn) {
    // The count is read again on each pass but the array pointer only once, so entries appended to
    // the same array while fn runs are visited too.
    Entity** entries = level.lists[list];
    for (int32_t i = 0; entries && i < level.listCounts[list]; i++) {
        Entity* e = entries[i];
        if (!e || e == except || (liveOnly && !e->isLive())) continue;
        fn(*e);
    }
}

// Every controller of a pool's active list, the next taken before the
// current one updates, so that one that leaves the list ends nothing.
void updateActiveControllers(SharedRuntime& runtime, int32_t kind) {
    // Kinds count from 1, the pools from 0.
    BehaviourController* c = runtime.controllerPools[kind - 1].active;
    while (c) {
        BehaviourController* next = c->older;
        c->update();
        c = next;
    }
}

// The active bombs, the traps, the chests and the trails.
void updateFixedObjects(Level& level) {
    for (FallingBomb* bomb : level.fallingBombs)
        if (bomb && bomb->active) bomb->update();
    for (int32_t i = 0; level.shootableTraps && i < level.shootableTrapCount; i++)
        if (level.shootableTraps[i]) level.shootableTraps[i]->update();
    for (int32_t i = 0; level.treasureChests && i < level.treasureChestCount; i++) level.treasureChests[i].update();
    for (TrailEffect* trail : level.trails)
        if (trail) trail->age();
}

}  // namespace

// Takes one branch a frame, the first that fits: a failed or dead hero, a hold, a cutscene, an
// alarm, calm. It runs every frame, so a track is requested only when isSoundPlaying() says it is
// not running yet.
void Level::updateMusic() {
    const SoundId music = missionMusic(game);
    const int32_t alarmLevel = alarm ? alarm->alarmPercent() : 0;
    const uint32_t now = gameTime(game);
    // Waits until the game time is past 1000 (1000 itself still waits) and a start is pending. The
    // pending mark falls only when the music is requested, so with no music, or with it already
    // playing, the mark stays and the two stops repeat next frame.
    auto startLevelMusic = [&](SoundId first, SoundId second) {
        if (now <= static_cast<uint32_t>(kMusicDelay) || !levelMusicPending) return;
        stopSound(first);
        stopSound(second);
        if (music != kNoMusic && !isSoundPlaying(music)) {
            levelMusicPending = 0;
            requestSound(music);
        }
    };
    if (hero && (hero->state == HeroFailed || hero->state == HeroDead)) {
        musicHoldFrames = 0;
        // HeroFailed keeps the delayed script; only HeroDead drops it.
        if (hero->state == HeroDead) delayedScript = -1;
        stopSound(kCombatMusic);
        stopMusic(music);
        // Unsigned subtraction stays right when the time wraps past 32 bits: a death at 0xFFFFFF00
        // and a now of 0x2E9 give 1001, just over the delay.
        const int32_t sinceDeath = static_cast<int32_t>(now - static_cast<uint32_t>(deathTime));
        if (sinceDeath > kMusicDelay && !isSoundPlaying(kFailureMusic)) requestSound(kFailureMusic);
    } else if (musicHoldFrames != 0) {
        musicHoldFrames--;
    } else if (cutscenePlayer.running) {
        startLevelMusic(kCombatMusic, kFailureMusic);
    } else if (alarmLevel != 0) {
        if (!isSoundPlaying(kCombatMusic)) requestSound(kCombatMusic);
        stopMusic(music);
    } else {
        startLevelMusic(kFailureMusic, kCombatMusic);
    }
    // Covers the branches that do not look at the alarm, such as a hold or a cutscene.
    if (alarmLevel != 0) stopMusic(music);
}

// True makes update() leave out the rest of the frame. The hero's death is looked at first and
// reloads the level; otherwise a level end whose countdown has reached 0 leads to the next screen.
bool Level::endOfLevel() {
    const int32_t levelNumber = game ? game->currentLevel : -1;
    if (levelNumber != kFirstMiniGameLevel && levelNumber != kLastMiniGameLevel && hero &&
        (hero->state == HeroDead || hero->state == HeroFailed) && hero->stateTimer <= 0) {
        // Both the step and its target go back to normal, so that a changed game speed does not
        // outlast the death.
        if (SharedRuntime* runtime = game->sharedRuntime) {
            runtime->timeStep = kNormalTimeStep;
            runtime->timeStepTarget = kNormalTimeStep;
        }
        drawMessageBox();
        restartedAfterDeath = 1;
        game->resetLevel(false, true);
        game->screenStack.replaceTop(game, createZeroed<LoadingScreen>(game, 1, 0, 1));
        return true;
    }

    Progress* progress = game ? game->progress : nullptr;
    // Looks for bits unlocked but not yet seen, the top four left out: unlockBits 6 with
    // seenUnlockBits 2 leaves 4, so there is something new. The countdown is stepped from 7 to 6
    // here because the return below skips its usual step; left at 7, it could raise the event
    // again.
    if (tutorialEvent == 0 && progress && (progress->unlockBits & ~progress->seenUnlockBits & kUnlockBitsMask) &&
        levelEndCode != kPlaying && levelEndCountdown == kUnlockCountdown && levelNumber != kNoUnlockLevel &&
        shopButtonAnswers()) {
        raiseTutorialEvent(kNewUnlockEvent);
        newUnlockPending = 1;
        levelEndCountdown--;
    }
    if (tutorialEvent != 0) return false;
    // The countdown also falls while playing, so it has to be set together with levelEndCode. Set
    // to 2, it gives two more calls that return false, and the third ends the level.
    if (levelEndCode == kPlaying || levelEndCountdown != 0) {
        levelEndCountdown--;
        return false;
    }
    if (!game || (levelEndCode != kNextLevel && levelEndCode != kEndingText)) return true;
    const uint8_t code = levelEndCode;
    // Cleared before the screen changes, so that one level end is handled once.
    levelEndCode = kPlaying;
    if (code == kEndingText) clear(false);
    if (progress) progress->recordReached(game->currentLevel, game->currentMission);
    Screen* next;
    if (nextLevel == kGameOver) {
        next = createZeroed<EndOfGameScreen>(game);
    } else if (game->startLevel(nextLevel, nextEntry) != 0 || code == kEndingText) {
        next = createZeroed<LoadingScreen>(game, 1, code == kEndingText ? 0 : -16, 0);
    } else {
        next = createZeroed<IntroTextScreen>(game);
    }
    game->screenStack.replaceTop(game, next);
    return true;
}

// Each early return below ends the frame for everything after it, so the order decides what still
// runs during a cutscene, a tutorial event or a level end.
int32_t Level::update() {
    frameCounter++;
    if (heroGauge < heroGaugeLimit) heroGauge++;
    stepGameSpeed();
    counterPrompt.visible = 0;
    if (inputLockFrames > 0) inputLockFrames--;
    if (alarm) {
        // Has to come before anything that may add a noise: addNoise() only appends, and noises
        // left from the last frame would be heard again.
        alarm->count = 0;
        if (alarm->timer > 0) alarm->timer--;
        else alarm->timer = 0;
    }
    if (positionHistory) positionHistory->update(hero);
    updatePropMovers();

    // The percentage rounds down: a timer of 3 gives 1, but 2 and 1 give 0 and already count as
    // calm here. Calm reloads the countdown, so an alarm that ends early makes the script wait its
    // full time again.
    if (!alarm || alarm->alarmPercent() == 0) {
        delayedScriptCountdown = delayedScriptReload;
    } else if (delayedScript >= 0) {
        if (delayedScriptCountdown > 0 && (!delayedScriptAtFullAlarm || alarm->alarmPercent() == 100))
            delayedScriptCountdown--;
        // Runs once: -1 keeps the script from starting again on the next alarm frame.
        if (delayedScriptCountdown == 0) {
            runScript(delayedScript, 0, 0);
            delayedScript = -1;
        }
    }
    updateMusic();
    if (endOfLevel()) return 0;

    if (cutscenePlayer.running) {
        updateCutscene();
        return 0;
    }
    if (tutorialEvent != 0) {
        runTutorialEvent();
        return 0;
    }
    if (!hero || !isDyingOrAfter(hero->state)) {
        updateTriggers(0, 0);
        trackObjectives();
    }
    activeTicks++;
    // The triggers may have started a cutscene. The frame stops before input and movement, and the
    // pending reset is carried out by updateCamera() in the first normal frame that reaches it.
    if (cutscenePlayer.running) {
        heroResetPending = 1;
        return 0;
    }
    if (levelEndCode != kPlaying) return 0;

    tickTimedEntries();
    if (weather) weather->update();
    if (footprints) footprints->update();
    if (hero && game) hero->handleInput(game->heldButtons, game->pressedButtons);

    forEachEntity(*this, kListTimedEntities, false, nullptr, [](Entity& e) {
        if (e.isItemEnabled()) e.update();
    });
    forEachEntity(*this, kListRopes, false, nullptr, [](Entity& e) {
        if (e.isItemEnabled()) e.update();
    });
    forEachEntity(*this, kListPendulums, true, nullptr, [](Entity& e) { e.update(); });
    forEachEntity(*this, kListPlatforms, false, nullptr, [](Entity& e) { e.update(); });

    // Cleared on every NPC, live or not, before the hero and the NPCs update, so that a freeze set
    // during those updates holds until the next normal frame.
    forEachEntity(*this, kListNpcs, false, nullptr, [](Entity& e) { static_cast<Npc&>(e).animationFrozen = 0; });
    if (hero) {
        hero->animationFrozen = 0;
        hero->update();
    }
    // Read after the hero's update, so that an object picked up or put down in this frame is
    // already treated as such. The props pass leaves the carried one out.
    const Entity* carried = hero ? hero->carriedObject : nullptr;
    forEachEntity(*this, kListProps, true, carried, [](Entity& e) { e.update(); });
    if (cutscenePlayer.running) {
        heroResetPending = 1;
        return 0;
    }

    if (propPool) propPool->update();
    updateFixedObjects(*this);

    forEachEntity(*this, kListNpcs, true, nullptr, [](Entity& e) { e.update(); });
    // A second pass, so that list order does not matter: the first NPC also hears what the last
    // one did this frame. A noise added after this pass goes unheard, as the next frame empties
    // the array first.
    forEachEntity(*this, kListNpcs, true, nullptr, [](Entity& e) { static_cast<Npc&>(e).scanNoises(); });
    updateControllers(false);
    if (cutscenePlayer.running) {
        heroResetPending = 1;
        return 0;
    }

    // The camera follows positions that are final for this frame, and the shake is then added on
    // top of its result.
    updateCamera();
    shakeCamera();
    for (int32_t i = 0; levelProps && i < levelPropCount; i++)
        if (levelProps[i]) levelProps[i]->update();
    updateHitEffects();
    return 0;
}

// A cutscene passes patrolOnly, which stops the combat and search groups and the other controllers
// while patrols go on.
void Level::updateControllers(bool patrolOnly) {
    SharedRuntime* runtime = game ? game->sharedRuntime : nullptr;
    if (!runtime) return;
    updateActiveControllers(*runtime, kControllerPatrol);
    if (patrolOnly) return;
    if (runtime->combatGroup) runtime->combatGroup->update();
    if (runtime->searchGroup) runtime->searchGroup->update();
    for (int32_t kind : {kControllerTrail, kControllerAreaReact, kControllerAreaLook, kControllerBrute,
                         kControllerGrapple, kControllerPanic, kControllerFlee, kControllerThrower})
        updateActiveControllers(*runtime, kind);
}

void Level::updateCutscene() {
    if (weather) weather->update();
    if (footprints) footprints->update();
    if (propPool) propPool->update();
    heroResetPending = 1;
    // The skip counts from frame 16 on. The counter is set to -1 before cutscenePlayer.update(),
    // which therefore meets it in this same frame.
    if (game && cutscenePlayer.frameCounter > kSkipAfterFrames && (game->pressedButtons & kSkipButton)) {
        cutscenePlayer.frameCounter = -1;
        // The skip's 8 is the cutscene's: held on, its key's repeats press
        // nothing in play until it is let go.
        takeButtons(game, kSkipButton);
        game->heldButtons = 0;
    }
    cutscenePlayer.update();
    shakeCamera();

    // Unlike the normal frame, this one updates pendulums that are not live as well.
    forEachEntity(*this, kListPendulums, false, nullptr, [](Entity& e) { e.update(); });
    forEachEntity(*this, kListPlatforms, false, nullptr, [](Entity& e) { e.update(); });
    const Entity* carried = hero ? hero->carriedObject : nullptr;
    forEachEntity(*this, kListProps, true, carried, [](Entity& e) { e.update(); });
    updateFixedObjects(*this);
    updateControllers(true);
}

// Four draws of the game's generator give the shake's pitch and yaw.
void Level::shakeCamera() {
    if (shakeFrames == 0) return;
    if (camera && game) {
        // The range shrinks as the shake runs out: an amplitude of 3 over 10 frames gives 30, 27,
        // 24 and so on down to 3.
        const int32_t g = static_cast<int32_t>(static_cast<int64_t>(shakeFrames) * shakeAmplitude);
        int32_t a = game->random(0, g);
        // The low bit of a further draw picks the sign. The generator is the game's own, so
        // adding, dropping or reordering draws changes the numbers that later callers get.
        if (game->random(0, 1000) & 1) a = -a;
        int32_t b = game->random(0, g);
        if (game->random(0, 1000) & 1) b = -b;
        SmoothedValue& pitch = camera->pitch();
        // The offset is added to the current value and applied at once, without smoothing.
        pitch.setTarget(pitch.current() + a, kSmoothImmediate, 0);
        SmoothedValue& yaw = camera->yaw();
        yaw.setTarget(yaw.current() + b, kSmoothImmediate, 0);
        camera->update();
    }
    shakeFrames--;
}

// Turns each busy prop by an equal share of what is left, then runs one of two scripts, depending
// on where it ended.
void Level::updatePropMovers() {
    for (PropMover& mover : propMovers) {
        if (mover.framesLeft == 0) continue;
        ModelObject* prop = mover.prop >= 0 && mover.prop < levelPropCount && levelProps ? levelProps[mover.prop] : nullptr;
        if (!prop) {
            // A mover whose prop is gone is freed without running either script.
            mover = PropMover{};
            continue;
        }
        // Dividing what is left by the frames left loses nothing to rounding: 100 over 3 frames
        // turns by 33, 33 and 34.
        const int16_t step = static_cast<int16_t>(mover.turnLeft / mover.framesLeft);
        prop->heading = static_cast<int16_t>(prop->heading + step);
        prop->flags |= kSceneChanged;
        mover.turnLeft = static_cast<int16_t>(mover.turnLeft - step);
        mover.framesLeft--;
        if (mover.framesLeft != 0) continue;
        // Only the low 12 bits of the heading count, so 4196 matches a target of 100 and -96 one
        // of 4000; a target outside 0 to 4095 never matches. The slot already reads as free when
        // the script runs.
        runScript((prop->heading & 0xFFF) == mover.targetAngle ? mover.scriptAtTarget : mover.scriptOtherwise, 0, 0);
    }
}

void Level::updateCamera() {
    // Enters the standing state afresh after a cutscene, and only if the hero is standing; the
    // flag is used up either way.
    if (heroResetPending) {
        heroResetPending = 0;
        if (hero && hero->state == HeroStand) {
            hero->setState(HeroStand);
            hero->previousState = HeroStand;
        }
    }
    if (!cameraController) return;
    // updateKillMove() is called only during a kill move; when it returns false, the ordinary
    // camera below takes over.
    if (hero && hero->state == HeroKillMove && cameraController->updateKillMove()) return;
    if (hero && isDyingOrAfter(hero->state)) {
        // Only the normal state is replaced, so the approach starts once and later frames leave
        // the cinematic's own state alone.
        if (cameraController->state == kCameraNormal) cameraController->state = kCameraDyingApproach;
        cameraController->updateCinematic();
        return;
    }
    if (tutorialEvent != 0) return;
    cameraController->state = kCameraNormal;
    switch (cameraMode) {
        case 0: cameraController->updateDefault(false); break;
        case 1: cameraController->followHero(); break;
        default: cameraController->updateMode2(); break;
    }
}

// Deals out the effect of a blast, then shows it by moving a spare prop to the place and starting
// its animation.
void Level::onBlast(Prop* object) {
    if (!object) return;
    const bool bomb = (object->classMask & kPropBomb) != 0;
    // The differences are taken in 64 bits, as the square of a large 32-bit distance would
    // overflow.
    int64_t squared = 0;
    if (hero) {
        const int64_t dx = static_cast<int64_t>(hero->x) - object->x, dy = static_cast<int64_t>(hero->y) - object->y,
                      dz = static_cast<int64_t>(hero->z) - object->z;
        squared = squaredDistance(dx, dy, dz);
    }
    const int64_t d = isqrt64(squared);
    requestSound(bomb ? kBombBlastSound : kFireballBlastSound);

    int32_t group = bomb ? kBlastGroup : kFireballBlastGroup, offset = 0;
    // A thrower's blast hurts only the hero, and only nearer than 255 units: 254 hits, 255 does
    // not. Whether bomb or fireball, it shows the second spare of the bomb group.
    if (object->owner && object->owner->classMask == kNpcThrower) {
        if (hero && d < kThrowerBlastRange) hero->takeDamage(-kThrowerBlastDamage, kDamageBlast);
        group = kBlastGroup;
        offset = 1;
    } else if (bomb) {
        object->applyAreaHit();
    } else {
        object->knockDownAlongPath();
    }
    const SparePropGroup& spares = spareProps[group];
    // A group starting at 40 gives entry 41 for an offset of 1, and needs a count of at least 2.
    // Without a fitting spare the blast has had its effect but is not shown.
    const int32_t index = spares.first + offset;
    if (offset >= spares.count || !lists[kListProps] || index < 0 || index >= listCounts[kListProps]) return;
    Prop* blast = static_cast<Prop*>(lists[kListProps][index]);
    if (!blast) return;
    if (group == kFireballBlastGroup) blast->fadeLevel = kFireballBlastFade;
    blast->x = object->x;
    blast->y = object->y;
    blast->z = object->z;
    blast->state = kPropPlayToEnd;
    if (blast->animation) blast->animation->setAnimation(0, kPlayForward | kPlayLoop, 0);
    blast->flags |= kEntityLive;
}

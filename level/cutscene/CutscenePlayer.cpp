/*
 * Plays one cutscene record of the level, frame by frame, and hands the level back when it is
 * over. start() resets the hero and the events, fills the actor slots and starts the first free
 * event of each track; update() then polls the running events once a frame. An event's state goes
 * from 0 (idle) to 1 (started) to 2 (polled) and back to 0, and its end goes through endEvent(),
 * which starts the events that follow it. When no state is above 0, or frameCounter is negative,
 * finish() applies the end table and resumes the held script. Starters read their event through
 * playedEvent() and so serve both tables, while pollers and ends work on the main table alone.
 */
#include "level/cutscene/CutscenePlayer.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/screens/ButtonMask.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/Camera.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/camera/CameraController.h"
#include "level/collision/CollisionMath.h"

namespace {

constexpr int16_t kTextEvent = 40;
// Becomes -1 in the int8_t speaker field it is cast to.
constexpr uint32_t kSpeakerNone = 255;
// The spare effect props that a cutscene hides: how many of the first of
// spare groups 0 to 3.
constexpr int32_t kHiddenSpareProps[4] = {2, 1, 2, 1};
constexpr ButtonMask kTextCloseButtons = Button::Action | Button::Digit5;

}  // namespace

CutsceneEvent* CutscenePlayer::playedTable() const {
    if (!record) return nullptr;
    return playingEndTable ? record->endEvents : record->mainEvents;
}

int32_t CutscenePlayer::playedCount() const {
    if (!record) return 0;
    return playingEndTable ? record->endEventCount : record->mainEventCount;
}

// An index of -1 gives null, which startText relies on when it looks up currentText with no text
// shown.
CutsceneEvent* CutscenePlayer::playedEvent(int32_t i) const {
    CutsceneEvent* table = playedTable();
    return table && i >= 0 && i < playedCount() ? &table[i] : nullptr;
}

// Reads the main table even while the end table plays, unlike playedEvent.
CutsceneEvent* CutscenePlayer::mainEvent(int32_t i) const {
    if (!record || !record->mainEvents || i < 0 || i >= record->mainEventCount) return nullptr;
    return &record->mainEvents[i];
}

int32_t CutscenePlayer::argument(const CutsceneEvent& event, int32_t k) {
    return event.arguments && k < event.argumentCount ? event.arguments[k] : 0;
}

// The first filled slot wins when two share a tag; a slot without an entity is passed over.
Entity* CutscenePlayer::actorWithTag(int32_t tag) const {
    for (int32_t s = 0; s < actorCount; s++)
        if (actors[s].entity && actors[s].tag == tag) return actors[s].entity;
    return nullptr;
}

bool CutscenePlayer::validItem(int32_t item) const {
    return level && level->levelData.items && item >= 0 && item < level->levelData.itemCount;
}

// A column outside the item's waypoints falls back to the item's own point, so callers pass -1 to
// mean the item itself.
Vec3 CutscenePlayer::itemPoint(int32_t item, int32_t column) const {
    if (!validItem(item)) return Vec3{};
    const LevelItem& it = level->levelData.items[item];
    if (it.waypoints && column >= 0 && column < it.waypointCount) {
        const Waypoint& w = it.waypoints[column];
        return Vec3{w.x, w.y, it.z};
    }
    return Vec3{it.x, it.y, it.z};
}

Vec3 CutscenePlayer::cameraPosition() const {
    return level && level->camera ? level->camera->position() : Vec3{};
}

void CutscenePlayer::closeMessageIfOpen() {
    if (level && level->messageBoxState == 1) level->closeMessage();
}

// The number is checked before anything changes. Actors are bound before the first event starts,
// because actor events look up their slot the moment they start.
int32_t CutscenePlayer::start(int32_t n, int32_t startVariant) {
    if (!level || !level->levelData.cutscenes || n < 0 || n >= level->levelData.cutsceneCount) return 1;
    closeMessageIfOpen();
    resetHero();

    // Each group names a run in the props list, and a short group gives up fewer props: group 0
    // with first 10 and count 5 loses the live flag on props 10 and 11, with count 1 on prop 10
    // only.
    Entity** props = level->lists[kListProps];
    for (int32_t g = 0; g < 4 && props; g++) {
        const SparePropGroup& group = level->spareProps[g];
        for (int32_t k = 0; k < kHiddenSpareProps[g] && k < group.count; k++) {
            const int32_t p = group.first + k;
            if (p >= 0 && p < level->listCounts[kListProps] && props[p]) props[p]->flags &= ~kEntityLive;
        }
    }
    level->heroGauge = 0;
    level->heroGaugeLimit = 0;

    // Must not be negative here, or the first update() would go straight to finish().
    frameCounter = 0;
    playingEndTable = 0;
    variant = startVariant;
    running = 1;
    actorCount = 0;
    record = &level->levelData.cutscenes[n];
    // A cutscene started by a script of another leaves that one's pass.
    passRunning = false;
    // Marks left from an earlier playing are wiped so that they cannot match a pass number. The
    // new number also stops a runEndPass loop that is still on the call stack, even when the same
    // record is started again and comparing records would show no change.
    endTop = -1;
    for (int32_t i = 0; i < record->mainEventCount; i++) record->mainEvents[i].startPass = 0;
    newEndPass();

    // The portraits the texts will show, at most three.
    for (MessageSlot& slot : level->messageSlots) slot.speaker = static_cast<int8_t>(kSpeakerNone);
    int16_t* portraits = level->game ? level->game->hud.speakerBanks : nullptr;
    if (portraits) {
        for (int32_t k = 0; k < 3; k++) portraits[k] = -1;
        for (int32_t i = 0; i < record->mainEventCount; i++) {
            const CutsceneEvent& e = record->mainEvents[i];
            if (e.kind != kTextEvent) continue;
            const int16_t bank = static_cast<int16_t>(kSpeakerBankBase + argument(e, 2));
            // Stops at the first empty place or at the same bank, so a repeated speaker takes no
            // second place: banks 5, 7, 5 fill two. A fourth different bank ends the search.
            int32_t k = 0;
            while (k < 3 && portraits[k] != -1 && portraits[k] != bank) k++;
            if (k == 3) break;
            portraits[k] = bank;
        }
    }

    // One slot per binding, as many as there are slots.
    for (int32_t k = 0; k < record->bindingCount && record->bindings && actorCount < kCutsceneActorSlots; k++) {
        CutsceneActor& slot = actors[actorCount];
        slot = CutsceneActor{};
        if (bindActors(k, actorCount)) slot.tag = record->bindings[k].slotTag;
        else slot.entity = nullptr;
        // A binding that found nothing still uses up its slot, which keeps slot s in step with
        // binding s. Event kind 30 depends on that when it fills empty slots later.
        actorCount++;
    }

    // All states are cleared in a loop of their own before any event starts, since one start can
    // set off others further down the table.
    for (int32_t i = 0; i < record->mainEventCount; i++) {
        record->mainEvents[i].state = 0;
        record->mainEvents[i].counter = 0;
    }
    // Events that wait for an id are passed over here, so a track made up only of those stays idle
    // until an end elsewhere starts one.
    for (int32_t category = 0; category <= 9; category++)
        for (int32_t i = 0; i < record->mainEventCount; i++) {
            const CutsceneEvent& e = record->mainEvents[i];
            if (e.category != category || e.waitsFor >= 0) continue;
            startEvent(i);
            break;
        }
    return 0;
}

// The hero's list needs no tag; in the other lists the first entity whose itemIndex equals the
// binding's tag is taken, and tags of 0 or below match nothing. The slot's own tag is left for the
// caller to set.
int32_t CutscenePlayer::bindActors(int32_t binding, int32_t slot) {
    if (!record || !record->bindings || binding < 0 || binding >= record->bindingCount) return 0;
    if (slot < 0 || slot >= kCutsceneActorSlots) return 0;
    const CutsceneBinding& b = record->bindings[binding];
    if (b.list == kListHero) {
        actors[slot].entity = level->hero;
        return level->hero ? 1 : 0;
    }
    if (b.list < 0 || b.list >= kEntityListCount || b.itemTag <= 0 || !level->lists[b.list]) return 0;
    for (int32_t i = 0; i < level->listCounts[b.list]; i++) {
        Entity* e = level->lists[b.list][i];
        if (e && e->itemIndex == b.itemTag) {
            actors[slot].entity = e;
            return 1;
        }
    }
    return 0;
}

void CutscenePlayer::update() {
    if (!record) {
        running = 0;
        return;
    }
    // A negative counter skips the whole playing part and falls through to finish().
    if (frameCounter >= 0) {
        frameCounter++;
        updateActors();
        for (int32_t i = 0; i < level->levelPropCount && level->levelProps; i++)
            if (level->levelProps[i]) level->levelProps[i]->update();
        // Moving 1 to 2 before the polls means that an event started by another's end is first
        // polled on the next frame, wherever it stands in the table. A wait of 3 frames is thus
        // polled on the three frames after its start and ends on the third.
        for (int32_t i = 0; i < record->mainEventCount; i++)
            if (record->mainEvents[i].state == 1) record->mainEvents[i].state = 2;
        for (int32_t i = 0; i < record->mainEventCount; i++)
            if (record->mainEvents[i].state == 2) pollEvent(i);
        // Events just started by this frame's polls count too, so the cutscene goes on while any
        // follower is pending.
        for (int32_t i = 0; i < record->mainEventCount; i++)
            if (record->mainEvents[i].state > 0) return;
    }
    finish();
}

void CutscenePlayer::updateActors() {
    for (int32_t s = 0; s < actorCount; s++) {
        Entity* e = actors[s].entity;
        if (!e) continue;
        Npc* npc = e->listIndex == kListNpcs ? static_cast<Npc*>(e) : nullptr;
        if (e->isLive()) {
            // Set without a distance test and before update(), so a live NPC in the cast has it
            // however far off the hero is.
            if (npc) npc->nearHero = 1;
            e->update();
        } else if (npc) {
            npc->nearHero = 0;
        }
    }
}

// In the end table the answer is dropped, because end passes walk only the main table and nothing
// follows an end event.
void CutscenePlayer::startEvent(int32_t i) {
    if (beginEvent(i) && !playingEndTable) endEvent(i);
}

// The state is set before the starter is called, since a starter may end the event itself, as
// startActorAction does for an empty slot; setting it afterwards would revive the event.
int32_t CutscenePlayer::beginEvent(int32_t i) {
    CutsceneEvent* e = playedEvent(i);
    if (!e) return 0;
    if (!playingEndTable) {
        e->state = 1;
        e->counter = 0;
    }
    switch (e->category) {
        case kCutsceneCameraShot: return startCameraShot(i);
        case kCutsceneText: return startText(i);
        case kCutsceneWait: e->counter = 0; return 0;
        case kCutscenePropAction: return startPropAction(i);
        case kCutsceneActorAction: return startActorAction(i);
        case kCutsceneScriptAction: return startScriptAction(i);
        default: return 0;
    }
}

void CutscenePlayer::pollEvent(int32_t i) {
    CutsceneEvent* e = mainEvent(i);
    if (!e) return;
    e->state = 2;
    int32_t ended = 0;
    switch (e->category) {
        case kCutsceneCameraShot: ended = pollCameraShot(i); break;
        case kCutsceneText: ended = pollText(i); break;
        case kCutsceneWait:
            // A limit of 0 or below ends at the first poll, as the counter is already 1.
            e->counter++;
            ended = e->counter >= e->frameLimit;
            break;
        case kCutscenePropAction: ended = pollPropAction(i); break;
        case kCutsceneActorAction: ended = pollActorAction(i); break;
        default: break;
    }
    if (ended) {
        e->state = 0;
        endEvent(i);
    }
}

// Besides the callers that act on a starter's or poller's answer, two starters come here directly:
// the one that closes a shown text and the one that meets an empty actor slot.
void CutscenePlayer::endEvent(int32_t i) {
    CutsceneEvent* e = mainEvent(i);
    if (!e) return;
    e->state = 0;
    // An end met while a pass runs (a text closed by a start) waits its turn.
    if (passRunning) pushEnd(i, endTop);
    else runEndPass(i);
}

// Number 0 is kept for events that no pass has started. After 4294967295 the counter wraps to 0,
// the marks are cleared and numbering goes on from 1.
void CutscenePlayer::newEndPass() {
    if (++endPass != 0) return;
    // The numbers went round: no event of the cutscene was started by the new pass.
    if (record)
        for (int32_t i = 0; i < record->mainEventCount; i++) record->mainEvents[i].startPass = 0;
    endPass = 1;
}

// Queues the end of event i. An endScan of -1 means that its track has not been looked at yet.
// `below` must be -1 or an end still on the stack, because the walk down stops only on meeting it.
void CutscenePlayer::pushEnd(int32_t i, int32_t below) {
    CutsceneEvent& e = record->mainEvents[i];
    e.state = 0;
    e.endScan = -1;
    // Under the ends pushed since `below` was the top, so that those come first.
    if (endTop == below) {
        e.endBelow = static_cast<int16_t>(endTop);
        endTop = i;
        return;
    }
    // With 7 on top of 4 and `below` 4, the walk stops at 7, and pushing 9 gives 7, 9, 4 from the
    // top down.
    int32_t above = endTop;
    while (record->mainEvents[above].endBelow != below) above = record->mainEvents[above].endBelow;
    e.endBelow = static_cast<int16_t>(below);
    record->mainEvents[above].endBelow = static_cast<int16_t>(i);
}

// The mark is set before the event begins. When beginEvent answers 0 the event keeps running, and
// its end comes from a later poll instead of this pass.
void CutscenePlayer::startInPass(int32_t j, int32_t below) {
    CutsceneEvent& e = record->mainEvents[j];
    if (e.startPass == endPass) return;
    e.startPass = endPass;
    const uint32_t pass = endPass;
    const int32_t done = beginEvent(j);
    // A script of the event may have started another cutscene.
    if (done && passRunning && endPass == pass) pushEnd(j, below);
}

// Each turn takes one step for the top end, or for the root when the stack is empty. Scan -1 looks
// at the track, scans 0 to count - 1 test one event each for waiting on this id, and count means
// finished. Say event 0 ends, event 1 is next on its track and event 2 waits for its id: step -1
// starts 1, step 2 starts 2, and at 3 the pass is over.
void CutscenePlayer::runEndPass(int32_t root) {
    newEndPass();
    const uint32_t pass = endPass;
    const CutsceneRecord* played = record;
    const int32_t count = record->mainEventCount;
    passRunning = true;
    endTop = -1;
    // The root's end is kept here: the pass may start the root again, and
    // that end then waits on the stack in its fields.
    int32_t rootScan = -1;
    while (passRunning && endPass == pass && record == played) {
        const bool atRoot = endTop < 0;
        // Taking the top first means that an end pushed by a start is worked off completely before
        // the end beneath it goes on scanning.
        const int32_t i = atRoot ? root : endTop;
        CutsceneEvent& e = record->mainEvents[i];
        const int32_t scan = atRoot ? rootScan : e.endScan;
        if (scan >= count) {
            if (atRoot) break;
            endTop = e.endBelow;
            continue;
        }
        // The end moves on before it starts anything: what it starts may
        // put ends above it.
        const int32_t next = scan < 0 ? 0 : scan + 1;
        if (atRoot) rootScan = next;
        else e.endScan = static_cast<int16_t>(next);
        const int32_t below = endTop;
        if (scan < 0) {
            // Only the next event of its track is looked at.
            for (int32_t j = i + 1; j < count; j++) {
                if (record->mainEvents[j].category != e.category) continue;
                // A next event that waits for an id holds up its track; later events of the track
                // are not tried in its place.
                if (record->mainEvents[j].waitsFor < 0) startInPass(j, below);
                break;
            }
        } else if (record->mainEvents[scan].waitsFor == e.id) {
            startInPass(scan, below);
        }
    }
    // After a script has started another cutscene, these fields belong to that one and must be
    // left alone.
    if (endPass == pass && record == played) {
        passRunning = false;
        endTop = -1;
    }
}

// The shown text is forgotten before the switch to the end table, because currentText is an index
// into the main table and would otherwise pick an unrelated end event.
void CutscenePlayer::finish() {
    closeMessageIfOpen();
    textClosed = 0;
    currentText = -1;

    playingEndTable = 1;
    // Nothing polls end events, so only what a starter does at once takes effect: a cut places the
    // camera, while a move shot does not shift it.
    for (int32_t i = 0; i < playedCount(); i++) startEvent(i);

    // Cleared before the held script resumes: a script that starts another cutscene sets it to 1
    // again, and clearing it later would undo that.
    running = 0;
    Game* game = level->game;
    level->shakeFrames = 0;
    // Only the cutscene's own bit goes, so other reasons for a paused timer stay in force.
    if (game) game->clock.timerPaused &= ~static_cast<uint32_t>(FrameClock::Cutscene);

    // A trigger's script resumes through the trigger pass; any other
    // script the cutscene held is resumed itself.
    if (level->suspendedScript >= 0) {
        // Copied and cleared before the call, so that a value stored there while the script runs
        // is not wiped afterwards.
        const int32_t script = level->suspendedScript;
        level->suspendedScript = -1;
        level->runScript(script, level->suspendedItem, level->resumeIndex);
    } else {
        level->updateTriggers(level->suspendedItem, level->resumeIndex);
    }

    if (CameraController* controller = level->cameraController) {
        controller->followHero();
        if (level->camera)
            level->camera->setPosition(controller->cameraPoint.x, controller->cameraPoint.y, controller->cameraPoint.z);
        // The camera goes through twenty updates inside this one call, starting from the
        // controller's point set above.
        for (int32_t k = 0; k < 20; k++) level->updateCamera();
    }

    if (game) {
        game->hud.hudRefresh = 1;
        game->inputLockFrames = 1;
        // The press that closed the last text may still be held here; clearing it keeps later
        // readers of the buttons from acting on it too.
        game->pressedButtons = 0;
        game->heldButtons = 0;
    }
    level->inputLockFrames = 5;
    if (level->hero) level->hero->resumePauseCountdown = 5;
    level->secondScriptFlagByte = 0;
}

void CutscenePlayer::resetHero() {
    Hero* hero = level ? level->hero : nullptr;
    // In states 18 to 31 nothing about him is touched, the rope he holds included.
    if (!hero || (hero->state >= 18 && hero->state <= 31)) return;
    if (hero->health > 0) hero->reactToHit(0);
    hero->playStandAnimation(1);
    hero->setState(HeroStand);
    hero->snapToGround();
    // Copied after the snap, so that the fixed-point height agrees with the ground just found.
    // Speed and acceleration are zeroed so that earlier motion does not carry on.
    hero->physPosition.z = worldToFixed(hero->z);
    for (int32_t& v : hero->velocity) v = 0;
    for (int32_t& v : hero->acceleration) v = 0;
    hero->heldRope = nullptr;
}

// ---- Texts -------------------------------------------------------------------------------

int32_t CutscenePlayer::startText(int32_t i) {
    CutsceneEvent& e = *playedEvent(i);
    // Leaves the message box and currentText as they are; a main event of this sort still runs
    // until pollText ends it.
    if (argument(e, 0) == 7197) return 0;
    if (e.kind == 41) {
        textClosed = 1;
        if (CutsceneEvent* shown = playedEvent(currentText)) {
            // The index is saved and currentText cleared before the end is run, because the events
            // which that end starts may show a new text and set currentText themselves.
            const int32_t index = currentText;
            currentText = -1;
            level->closeMessage();
            if (!playingEndTable) {
                shown->state = 0;
                endEvent(index);
            }
        }
        return 1;
    }
    if (e.kind == 42) {
        for (MessageSlot& slot : level->messageSlots) slot.speaker = static_cast<int8_t>(kSpeakerNone);
        return 1;
    }
    level->showMessage(argument(e, 0), argument(e, 1) != 0 ? 1 : 0, argument(e, 2), 1);
    // A limit above 0 makes a timed text that the player cannot close; otherwise the text stays
    // until a button or a kind 41 event closes it.
    level->messageFrames = e.frameLimit > 0 ? e.frameLimit : 0;
    level->messageCloseable = e.frameLimit > 0 ? 0 : 1;
    e.counter = 0;
    textClosed = 0;
    currentText = i;
    return 0;
}

int32_t CutscenePlayer::pollText(int32_t i) {
    CutsceneEvent& e = *mainEvent(i);
    e.counter++;
    if (e.frameLimit > 0) {
        // From its first poll a timed text is no longer the current one, so a kind 41 event does
        // not cut it short. With a limit of 90 it closes on the 90th poll.
        textClosed = 0;
        currentText = -1;
        if (e.counter < e.frameLimit) return 0;
        level->closeMessage();
        return 1;
    }
    const Game* game = level->game;
    if (game && (game->pressedButtons & kTextCloseButtons)) textClosed = 1;
    if (!textClosed) return 0;
    level->closeMessage();
    textClosed = 0;
    currentText = -1;
    return 1;
}

// ---- Prop and sound actions -------------------------------------------------------------

int32_t CutscenePlayer::startPropAction(int32_t i) {
    const CutsceneEvent& e = *playedEvent(i);
    const int32_t a0 = argument(e, 0);
    ModelObject** props = level->levelProps;
    // Needed by kinds 4 and 5 only; the other kinds read the first argument as a sound or a frame
    // count.
    const bool validProp = props && a0 >= 0 && a0 < level->levelPropCount && props[a0];
    switch (e.kind) {
        case 4: {
            if (!validProp) return 1;
            const uint32_t id = props[a0]->idWord & 0xFFFF;
            const bool shown = argument(e, 1) != 0;
            for (int32_t p = 0; p < level->levelPropCount; p++) {
                // The named prop is always included, and a non-zero third argument adds every prop
                // with the same low 16 bits in idWord. If props 3 and 8 share them, naming 3
                // changes both, or only 3 when the argument is 0.
                if (!props[p] || (p != a0 && (argument(e, 2) == 0 || (props[p]->idWord & 0xFFFF) != id))) continue;
                if (shown) props[p]->flags |= kSceneShown;
                else props[p]->flags &= ~static_cast<uint32_t>(kSceneShown);
            }
            return 1;
        }
        case 5: {
            if (!validProp) return 1;
            const uint32_t id = props[a0]->idWord & 0xFFFF;
            const int32_t how = argument(e, 1), animation = argument(e, 2), a3 = argument(e, 3), a4 = argument(e, 4);
            int32_t ticks = a3;
            for (int32_t p = 0; p < level->levelPropCount; p++) {
                ModelObject* prop = props[p];
                if (!prop || (p != a0 && (argument(e, 5) == 0 || (prop->idWord & 0xFFFF) != id))) continue;
                AnimationPlayer* player = prop->animationPlayer();
                switch (how) {
                    case 3: prop->playAnimation(animation, 0, a3, 0); break;
                    case 4: {
                        int32_t next = ticks;
                        if (ticks < 1 && a4 >= 1 && player) {
                            player->setAnimation(animation, kPlayLoopForward, 0);
                            next = player->lastFrameTime() * a4;
                        }
                        prop->playAnimation(animation, 1, ticks, 0);
                        ticks = next;
                        break;
                    }
                    // Freezes the prop in one pose: the time is the argument times 1024, so 2
                    // gives 2048, and clearing the flag stops it from running on.
                    case 5:
                        if (player) {
                            player->setAnimation(animation, kPlayLoopForward, 0);
                            player->setTime(a3 << 10);
                        }
                        prop->flags &= ~static_cast<uint32_t>(kSceneAnimating);
                        break;
                    case 6: prop->flags &= ~static_cast<uint32_t>(kSceneAnimating); break;
                    default: break;
                }
            }
            return 1;
        }
        case 6:
            if (level->levelEndCode == 0) requestSound(a0);
            return 1;
        case 7:
            if (a0 < 0) stopAllSounds();
            else stopSound(a0);
            return 1;
        // finish() zeroes this after the end table, so a shake asked for there does not last.
        case 25: level->shakeFrames = a0; return 1;
        // Kinds without a case here, such as 26, go on to pollPropAction.
        default: return 0;
    }
}

int32_t CutscenePlayer::pollPropAction(int32_t i) {
    CutsceneEvent& e = *mainEvent(i);
    const int32_t a0 = argument(e, 0);
    // With a count of 0 or below, kind 26 waits for a button. Otherwise the first argument, not
    // frameLimit, is the number of polls: 30 ends on the 30th.
    if (e.kind == 26 && a0 <= 0) {
        const Game* game = level->game;
        return game && (game->pressedButtons & kTextCloseButtons) ? 1 : 0;
    }
    e.counter++;
    return e.counter >= a0 ? 1 : 0;
}

// ---- Actor actions ----------------------------------------------------------------------

int32_t CutscenePlayer::startActorAction(int32_t i) {
    CutsceneEvent& e = *playedEvent(i);
    const int32_t slot = argument(e, 0);
    if (slot < 0 || slot >= actorCount) return 1;
    Entity* actor = actors[slot].entity;
    // The event is ended here and 0 returned, so that the caller does not end it a second time.
    if (!actor) {
        if (!playingEndTable) {
            e.state = 0;
            endEvent(i);
        }
        return 0;
    }
    Npc* npc = actor->listIndex == kListNpcs ? static_cast<Npc*>(actor) : nullptr;
    const int32_t a1 = argument(e, 1), a2 = argument(e, 2), a3 = argument(e, 3);
    const auto faceItem = [&](int32_t item, int32_t column) {
        const Vec3 p = itemPoint(item, column);
        // A full turn is 4096, so the mask wraps the sum after the quarter turn is added: 3500 +
        // 1024 = 4524 becomes 428, and -1500 + 1024 = -476 becomes 3620.
        actor->heading = (atan2Fixed(p.x - actor->x, p.y - actor->y) + 1024) & 4095;
    };
    // Records the destination without moving the actor. The item and waypoint are stored even when
    // the item is not valid, but the NPC's target, lowered to the ground height, is set only for a
    // valid one.
    const auto place = [&](int32_t item, int32_t column) {
        actor->navItem = item;
        actor->navWaypoint = column;
        if (!validItem(item)) return;
        Vec3 p = itemPoint(item, column);
        p.z = level->groundHeightCm(p.x, p.y, p.z);
        if (npc) npc->moveTarget = p;
    };
    switch (e.kind) {
        case 8:
            // When the turn is not made, the event stays open and runs out its frameLimit in
            // pollActorAction.
            if (a2 != 1 || !validItem(a1)) return 0;
            faceItem(a1, -1);
            return 1;
        case 10:
            actor->navItem = a1;
            actor->navNextItem = a1;
            actor->navWaypoint = a2;
            // pollActorAction takes the walk as over once this mode is no longer 1; an actor that
            // is not an NPC ends at the first poll.
            if (npc) npc->behaviourMode = 1;
            actor->setAnimation(5, kPlayLoopForward);
            return 0;
        case 12:
            if (actor->listIndex == kListHero || npc) actor->heading = a1;
            return 0;
        case 18: return 1;
        case 19:
            if (npc) npc->behaviourMode = a1;
            place(a2, a3);
            return 1;
        case 20: place(a1, a2); return 1;
        case 21:
            if (npc) npc->behaviourMode = 3;
            actor->setAnimation(1, kPlayLoopForward);
            if (npc) npc->returnToIdle(1);
            return 0;
        case 22:
            if (a1 >= 0 && a1 < level->levelData.scriptCount) actor->startScript(a1);
            return 1;
        case 23:
            if (validItem(a1)) faceItem(a1, a2);
            return 0;
        case 27: actor->eventId = a1; return 0;
        case 28:
            if (npc) npc->behaviourMode = 3;
            actor->setAnimation(a1, kPlayLoopForward);
            return 0;
        // Kinds 31 and 32 act on the level's hero whichever actor the slot holds, but the slot
        // must still hold one to get this far.
        case 31: resetHero(); return 0;
        case 32:
            if (Hero* hero = level->hero; hero && hero->isWeaponDrawn()) {
                hero->sheatheWeapon();
                hero->selectWeapon(2, 0);
                hero->weaponDrawn = 0;
            }
            return 0;
        default: return 0;
    }
}

int32_t CutscenePlayer::pollActorAction(int32_t i) {
    CutsceneEvent& e = *mainEvent(i);
    const int32_t slot = argument(e, 0);
    Entity* actor = slot >= 0 && slot < actorCount ? actors[slot].entity : nullptr;
    Npc* npc = actor && actor->listIndex == kListNpcs ? static_cast<Npc*>(actor) : nullptr;
    switch (e.kind) {
        case 10: return !npc || npc->behaviourMode != 1 ? 1 : 0;
        // Lasts until advanceAnimation reports the end, with the actor put on the ground after
        // each step. A missing actor ends it at once, so the cutscene is not held up.
        case 28:
            if (!actor || actor->advanceAnimation(1, 1)) return 1;
            actor->snapToGround();
            return 0;
        default:
            e.counter++;
            return e.counter >= e.frameLimit ? 1 : 0;
    }
}

// ---- Scripts and bindings ---------------------------------------------------------------

int32_t CutscenePlayer::startScriptAction(int32_t i) {
    const CutsceneEvent& e = *playedEvent(i);
    const int32_t list = argument(e, 0);
    if (e.kind == 29) {
        // Here the first argument is a script number. The script may start another cutscene and
        // replace the record, so the event is not read after this call.
        level->runScript(list, 0, 0);
        return 1;
    }
    if (e.kind != 30 || list < 0 || list >= kEntityListCount || !level->lists[list] || !record->bindings) return 1;
    const auto bound = [&](const Entity* entity) {
        for (int32_t s = 0; s < actorCount; s++)
            if (actors[s].entity == entity) return true;
        return false;
    };
    // Fills the slots that start() left empty, each from its own binding, with the first entity of
    // the list that is neither live nor already in a slot.
    for (int32_t s = 0; s < actorCount && s < record->bindingCount; s++) {
        const CutsceneBinding& b = record->bindings[s];
        if (actors[s].entity || b.list != list || b.itemTag <= 0) continue;
        Entity* chosen = nullptr;
        for (int32_t k = 0; k < level->listCounts[list] && !chosen; k++) {
            Entity* candidate = level->lists[list][k];
            if (candidate && !candidate->isLive() && !bound(candidate)) chosen = candidate;
        }
        if (!chosen) continue;
        // Stored at once, so that bound() refuses this entity to the next empty slot.
        actors[s].entity = chosen;
        actors[s].tag = b.slotTag;
        if (chosen->listIndex == kListNpcs) static_cast<Npc*>(chosen)->behaviourMode = 0;
        chosen->flags |= kEntityLive;
        chosen->navItem = b.itemTag;
        chosen->navNextItem = b.itemTag;
        chosen->navWaypoint = b.waypointColumn;
        const Vec3 p = itemPoint(b.itemTag, b.waypointColumn);
        chosen->x = p.x;
        chosen->y = p.y;
        chosen->z = p.z;
        // The ground is asked for from 180 world units above the item's point, and the answer is
        // turned back from 16.16.
        if (chosen->groundSnap)
            chosen->z = fixedToWorld(level->groundHeight(worldToFixed(p.x), worldToFixed(p.y), worldToFixed(p.z + 180)));
    }
    return 1;
}

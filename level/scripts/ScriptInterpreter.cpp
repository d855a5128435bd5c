// The event script interpreter: a script runs to its end within the frame
// it starts in, unless it starts a cutscene, which suspends it until the
// cutscene ends. Here the commands of items and flow, of the level's state
// and flow, of the sound and of the message box; the hero, the characters,
// the objects and the camera have their own groups.
#include "actors/controllers/AreaController.h"
#include "actors/controllers/CombatGroupController.h"
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "frontend/gameplay/Hud.h"
#include "level/Level.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"
#include "level/update/AlarmState.h"

namespace {

// The same bit as kCountdown among the trigger flags in TriggerZones.cpp; the two values must stay
// equal.
constexpr uint32_t kCountdownZone = 0x40;
// The bound is inclusive and holds for the two listed sound commands: 44 passes, 45 is dropped.
constexpr SoundId kLastSoundId = 44;
constexpr int32_t kEndCountdown = 15;
constexpr int8_t kSavedHidden = -1;
// Within the level's first frames a save shows no notice.
constexpr int32_t kQuietSaveFrames = 10;
constexpr int32_t kActionHintEvent = 4096;
constexpr int32_t kFailureMessageFrames = 105;
constexpr int32_t kMessageFramesDefault = 60;
// Scripts that start each other through the characters (a route step that
// runs a level script, which starts the route again) end here instead of
// running the stack out.
constexpr int32_t kScriptNestingLimit = 16;

// Enables an item; a countdown zone gets its countdown back.
void enableItem(LevelItem& item) {
    item.flags &= ~kItemDisabled;
    // testTrigger counts a zone down below zero and then lets it fire on each test. Without this
    // reload a zone that had run out would fire again as soon as it is enabled.
    if (item.flags & kCountdownZone) item.countdown = itemValueA(item, 0);
}

bool isDisabled(const LevelItem& item) { return (item.flags & kItemDisabled) != 0; }

// The game's fade toward the end of the mission.
void startEndFade(Game* game) {
    if (game) game->fade = FadeState{1, 0, 1, 0, 0};
}

}  // namespace

// Runs the commands in order until one returns something other than 0, and hands that value back:
// 1 means a cutscene has suspended the script, a negative value comes from a failed spawn. Running
// off the end gives 0, as does a start equal to the command count, which is what a cutscene in
// last place leaves behind. A script that cannot be run gives -1.
int32_t Level::runScript(int32_t n, int32_t item, int32_t start) {
    if (n < 0) return -1;
    LevelScript* script = levelData.findScript(0, n);
    // The test comes before the count goes up, so sixteen scripts can be nested and a seventeenth
    // returns -1 without running a command.
    if (!script || scriptNesting >= kScriptNestingLimit) return -1;
    scriptNesting++;
    int32_t result = 0;
    // A resume index from outside runs the script from its start.
    for (int32_t c = start < 0 ? 0 : start; c < script->commandCount && result == 0; c++)
        result = runCommand(script->commands[c], n, item, c + 1);
    // Every way out after the increment must pass here. A return from inside the loop would leave
    // the count raised, and after sixteen of those no script would start.
    scriptNesting--;
    return result;
}

// Carries out one command; 0 lets runScript go on to the next, any other value stops it. Bad
// arguments mostly end in 0, so a command that finds no target is skipped and the rest of the
// script still runs. `next` is used by the cutscene command alone, as the place to resume.
int32_t Level::runCommand(ScriptCommand& command, int32_t script, int32_t item, int32_t next) {
    const ScriptArgs a{&command};
    const int32_t op = command.opcode;
    switch (op) {
        case kOpCharEventScript:
            forEachTagged<Entity>(*this, kListNpcs, a[0], [&](Entity& e) { e.eventId = a[1]; });
            return 0;
        case kOpDisableItem:
            if (LevelItem* it = scriptItem(*this, a[0])) it->flags |= kItemDisabled;
            return 0;
        case kOpEnableItem:
            if (LevelItem* it = scriptItem(*this, a[0])) enableItem(*it);
            return 0;
        case kOpEnableIfNeitherDisabled:
        case kOpEnableIfNotBothDisabled:
        case kOpEnableByItem: {
            LevelItem *first = scriptItem(*this, a[0]), *second = scriptItem(*this, a[1]), *third = scriptItem(*this, a[2]);
            if (!first || !second || !third) return 0;
            // The three forms differ in which items they look at. With the first item disabled and
            // the second enabled, the "neither" form does nothing, the "not both" form enables the
            // third, and the by-item form enables the third because the first is disabled. All
            // three items must exist, even where one of them goes unused.
            if (op == kOpEnableByItem) enableItem(isDisabled(*first) ? *third : *second);
            else if (op == kOpEnableIfNeitherDisabled ? !isDisabled(*first) && !isDisabled(*second)
                                                      : !(isDisabled(*first) && isDisabled(*second)))
                enableItem(*third);
            return 0;
        }
        case kOpClearItemFlag: {
            LevelItem* it = scriptItem(*this, a[0]);
            // Just the low byte counts, and 32 to 255 are ignored because a shift that wide is
            // undefined on a 32-bit value. An argument of -1 becomes 255 and clears nothing.
            const int32_t bit = a[1] & 0xFF;
            if (it && bit < 32) it->flags &= ~(1u << bit);
            return 0;
        }
        case kOpStartCutscene:
            // Returning 0 skips the cutscene but not the script: the commands after it still run
            // at once.
            if (hero && hero->state == HeroFailed) return 0;
            // A number that is no cutscene of the level starts nothing and
            // so suspends nothing.
            if (a[0] < 0 || a[0] >= levelData.cutsceneCount) return 0;
            if (game) game->clock.timerPaused |= FrameClock::Cutscene;
            cutsceneNumber = a[0];
            cutsceneVariant = a[1];
            cutscenePlayer.start(a[0], a[1]);
            // One past this command, so that resuming does not start the same cutscene again: a
            // cutscene at index 4 resumes at 5.
            resumeIndex = next;
            suspendedItem = item;
            // The trigger pass takes a zone's script back; any other script
            // the cutscene resumes itself.
            suspendedScript = script;
            savedCountdown = kSavedHidden;
            // The 1 ends the loop in runScript and tells updateTriggers that a zone's script was
            // suspended, upon which it clears suspendedScript.
            return 1;
        case kOpAddMarker: {
            if (objectiveMarkerCount < 0 || objectiveMarkerCount >= kObjectiveMarkerLimit) return 0;
            if (a[0] >= 0 && !scriptItem(*this, a[0])) return 0;
            // The kind is the marker's icon of the level's overhead icons.
            if (a[5] < 0 || a[5] >= kOverheadIconCount) return 0;
            // A negative item number means a marker without an item, noted as 1 in the first
            // field. Arguments 1 to 3 go in in reverse order, so check the struct before moving
            // any of them.
            objectiveMarkers[objectiveMarkerCount++] =
                ObjectiveMarker{a[0] < 0 ? 1 : 0, a[0], a[3], a[2], a[1], a[4], a[5], 0, 0, a[6], 0};
            return 0;
        }
        case kOpRemoveMarker: {
            int32_t at = a[0];
            if (a[0] == -1 && a[1] == -1) {
                objectiveMarkerCount = 0;
                return 0;
            }
            // An id above 0 takes precedence over the index in a[0]. The first marker with that id
            // is taken, and an id that is not found leaves -1, which the range check below turns
            // away.
            if (a[1] > 0) {
                at = -1;
                for (int32_t m = 0; m < objectiveMarkerCount && at < 0; m++)
                    if (objectiveMarkers[m].id == a[1]) at = m;
            }
            if (at < 0 || at >= objectiveMarkerCount || at >= kObjectiveMarkerLimit) return 0;
            // Closing the gap keeps the order but renumbers what follows: removing index 1 of 4
            // moves markers 2 and 3 to 1 and 2. A later command that removes by index has to allow
            // for that.
            for (int32_t m = at; m + 1 < objectiveMarkerCount; m++) objectiveMarkers[m] = objectiveMarkers[m + 1];
            objectiveMarkerCount--;
            return 0;
        }
        case kOpSpawnCharacter: {
            if (!scriptItem(*this, a[2])) return 0;
            Entity** npcs = lists[kListNpcs];
            for (int32_t i = 0; npcs && i < listCounts[kListNpcs]; i++) {
                if (!npcs[i] || npcs[i]->isLive()) continue;
                // The first entry that is not live is reused; with none free, nothing spawns and
                // the script goes on. A negative code stops the script, while any other becomes 0
                // so that it cannot pass for the 1 of a suspended script.
                const int32_t code = spawnNpc(static_cast<Npc*>(npcs[i]), a[0], a[1], a[2], a[3], a[4]);
                return code < 0 ? code : 0;
            }
            return 0;
        }
        case kOpAreaEvent: {
            const LevelItem* it = scriptItem(*this, a[0]);
            if (!it || it->type != kAreaItemType) return 0;
            for (int32_t i = 0; areaControllers && i < areaControllerCount; i++)
                if (areaControllers[i] && areaControllers[i]->areaItem == a[0]) areaControllers[i]->onEvent(a[1]);
            return 0;
        }
        case kOpDelayedScript:
            // There is one set of these fields, so a second command replaces a delayed script that
            // is still waiting.
            delayedScript = a[0];
            delayedScriptCountdown = a[1];
            delayedScriptReload = a[1];
            delayedScriptAtFullAlarm = a[2] != 0;
            return 0;
        case kOpNothing: return 0;
        case kOpScriptValue: scriptValue = a[0]; return 0;

        case kOpFullSave:
            saveGame(false, false);
            // Done after the save, so that it overrides whatever the save left in savedCountdown.
            if (frameCounter <= kQuietSaveFrames) savedCountdown = kSavedHidden;
            return 0;
        case kOpCheckpointSave:
            saveAtCheckpoint(a[0]);
            if (frameCounter <= kQuietSaveFrames) savedCountdown = kSavedHidden;
            return 0;
        case kOpWallJump: scriptFlagByte = a[0] != 0; return 0;
        case kOpLeaveLevel:
        case kOpLeaveWithText: {
            const bool withText = op == kOpLeaveWithText;
            // The form with text has two more arguments in front, which shifts level and entry by
            // two. Scripts count entries from 1 and the field from 0, so 1 is stored as 0.
            nextLevel = static_cast<uint8_t>(a[withText ? 2 : 0]);
            nextEntry = static_cast<uint8_t>(a[withText ? 3 : 1] - 1);
            // A pointer into the level's own script data, valid only as long as that data stays
            // loaded.
            if (withText) endingCommand = &command;
            // The level does not end here: the countdown is merely set, and the remaining commands
            // of the script still run.
            levelEndCountdown = kEndCountdown;
            startEndFade(game);
            levelEndCode = withText ? 2 : 1;
            return 0;
        }
        case kOpHeroRespawnPoint:
        case kOpRespawnPoint:
            for (int32_t k = 0; k < 3; k++) {
                if (hero) hero->respawnPoint[k] = a[k];
                if (op == kOpRespawnPoint) respawnPoint[k] = a[k];
            }
            return 0;
        case kOpTutorialEvent: {
            // The argument is a bit number, not a mask: 12 gives 4096, which is kActionHintEvent.
            // Numbers from 32 to 255 give no bit at all.
            const int32_t shift = a[0] & 0xFF;
            const int32_t bit = shift < 32 ? static_cast<int32_t>(1u << shift) : 0;
            if (bit == kActionHintEvent && hero && hero->weapon <= 4 &&
                !isActionAvailable(hero->currentAnimationId(), 1, hero->weapon)) {
                deferredHint = 1;
                return 0;
            }
            raiseTutorialEvent(bit);
            return 0;
        }
        case kOpAlarmOff:
            musicHoldFrames = 0;
            if (alarm) alarm->timer = 0;
            if (SharedRuntime* runtime = game ? game->sharedRuntime : nullptr)
                if (runtime->combatGroup)
                    static_cast<CombatGroupController*>(runtime->combatGroup)->setAllMemberFlags();
            return 0;
        case kOpAlarmOn:
            if (alarm) alarm->timer = kAlarmTicks;
            return 0;
        case kOpGameSpeed: setGameSpeed(a[0], a[1] != 0); return 0;
        case kOpScriptedFailure:
            if (!hero || cutscenePlayer.running) return 0;
            showMessage(a[0], 0, kNarrator, 0);
            // Set after showMessage, so that this duration is the one that stands.
            messageFrames = kFailureMessageFrames;
            hero->stateTimer = kGameOverWait;
            hero->setState(HeroFailed);
            return 0;

        case kOpRequestListedSound:
            if (a[0] >= 0 && a[0] <= kLastSoundId) requestSound(a[0]);
            return 0;
        case kOpRequestSound:
        case kOpRequestSoundToo:
            if (a[0] >= 0) requestSound(a[0]);
            return 0;
        case kOpStopListedSound:
            if (a[0] >= 0 && a[0] <= kLastSoundId) stopSound(a[0]);
            return 0;
        case kOpResetSound:
        case kOpResetSoundToo: stopSound(a[0]); return 0;
        case kOpStopAllSounds: stopAllSounds(); return 0;

        case kOpShowMessage:
            showMessage(a[0], a[1] != 0, a[2], 0);
            // Only a negative duration picks the default of 60 frames; 0 is kept as 0.
            messageFrames = a[3] < 0 ? kMessageFramesDefault : a[3];
            return 0;
        case kOpCloseMessage: closeMessage(); return 0;
        default: break;
    }
    // The groups are asked in turn, and the first that knows the opcode ends the search. A group
    // must therefore return true for its own opcodes even when it finds no target, or the later
    // groups would be offered the command too.
    if (runHeroCommand(*this, op, a) || runCharacterCommand(*this, op, a) || runObjectCommand(*this, op, a))
        return 0;
    runCameraCommand(*this, op, a);
    return 0;
}

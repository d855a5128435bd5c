// The script commands that act on the non-player characters, and the
// spawn of a spare character into the level.
#include "actors/npc/Npc.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"

namespace {

constexpr int32_t kCombatKind = kControllerCombatGroup;
// Bit 256 is the only difference from kKeepsItsController: such a class refuses the combat command
// but still accepts a controller from kOpCharsController.
constexpr int32_t kStaysOutOfCombat = 8 | 64 | 256;
constexpr int32_t kKeepsItsController = 8 | 64;
constexpr int16_t kSpareCharacters = 7;
// This is 7936, or 62 steps of kFadeInStep.
constexpr int16_t kOpaque = 31 * 256;
constexpr int16_t kFadeInStep = 128;
constexpr int32_t kWalkAnimation = 1;

// The entity flag that each of the single-flag commands sets or clears.
uint32_t flagOf(int32_t op) {
    switch (op) {
        case kOpCharScriptMark: return 0x2000000;
        case kOpCharTakesLook: return 0x4000000;
        case kOpCharWatchMode: return 0x8000000;
        case kOpCharFightSwitch: return 0x100000;
        case kOpCharPatrolFlag: return 0x80000;
        case kOpCharImmune: return 0x20000;
        // No bits, so setFlag would leave the flag word unchanged.
        default: return 0;
    }
}

}  // namespace

bool runCharacterCommand(Level& level, int32_t op, const ScriptArgs& a) {
    // Applies a command to every character placed from item a[0], dead and spare ones included,
    // whereas firstOf below yields just the first in list order, or null. A negative a[0] matches
    // nobody in either.
    auto each = [&](auto fn) { forEachTagged<Npc>(level, kListNpcs, a[0], fn); };
    // The first character of the tag, looked up by the commands that want it.
    auto firstOf = [&] { return firstTagged<Npc>(level, kListNpcs, a[0]); };
    switch (op) {
        case kOpCharsToCombat:
            each([&](Npc& npc) {
                if (npc.classMask & kStaysOutOfCombat) return;
                // A command with a single argument also means combat. Without the count test the
                // missing a[1] would read as 0 and send the characters to patrol instead.
                if (a.count() < 2 || a[1] != 0) {
                    npc.pendingControllerKind = kCombatKind;
                } else {
                    // Drops a combat request that is still pending before the patrol controller is
                    // set.
                    npc.pendingControllerKind = 0;
                    npc.setController(kControllerPatrol);
                }
            });
            return true;
        case kOpCharsMarked: each([&](Npc& npc) { npc.markByte = a[1] != 0; }); return true;
        case kOpCharScriptMark:
        case kOpCharTakesLook:
        case kOpCharWatchMode:
        case kOpCharFightSwitch:
        case kOpCharPatrolFlag:
        case kOpCharImmune:
            if (Npc* first = firstOf()) setFlag(first->flags, flagOf(op), a[1] != 0);
            return true;
        case kOpCharsInvulnerable: each([&](Npc& npc) { setFlag(npc.flags, 0x10000000, a[1] != 0); }); return true;
        case kOpCharHealthAndMax:
            if (Npc* first = firstOf()) {
                first->setMaxHealth(a[1]);
                // Written after the maximum, so health ends up at a[1] whatever setMaxHealth does
                // to it.
                first->health = a[1];
            }
            return true;
        case kOpCharsHealth: each([&](Npc& npc) { npc.health = a[1]; }); return true;
        case kOpRemoveChars:
            each([&](Npc& npc) {
                // Only the value 1 marks the state directly; any other value, a missing argument
                // included, goes through remove.
                if (a[1] == 1) npc.state = kNpcRemoved;
                else npc.remove(1);
            });
            return true;
        // The size is a percentage in the fourth argument; a[1] and a[2] are not read. Multiplying
        // before dividing keeps the fraction: 150 gives one and a half times kNormalSize.
        case kOpCharsSize: each([&](Npc& npc) { npc.sizeFactor = a[3] * kNormalSize / 100; }); return true;
        case kOpCharsController:
            each([&](Npc& npc) {
                if (npc.classMask & kKeepsItsController) return;
                npc.pendingControllerKind = 0;
                npc.setController(a[1]);
            });
            return true;
        case kOpCharsHealthEvent:
            // The field is narrowed to eight signed bits, which holds a percentage of 0 to 100
            // unchanged.
            each([&](Npc& npc) { npc.healthEventPercent = static_cast<int8_t>(a[1]); });
            return true;
        case kOpUniqueIdle:
            if (level.uniqueNpc) level.uniqueNpc->state = kNpcIdle;
            return true;
        // Here a[0] and a[1] are the item and waypoint where a character stands now, not the item
        // it was placed from, so the tag helpers do not apply. Every live character on that spot
        // starts script a[2].
        case kOpCharsAtSpotScript: {
            if (a[1] < 0) return true;
            Entity** npcs = level.lists[kListNpcs];
            for (int32_t i = 0; npcs && i < level.listCounts[kListNpcs]; i++) {
                Entity* e = npcs[i];
                if (e && e->isLive() && e->navItem == a[0] && e->navWaypoint == a[1]) e->startScript(a[2]);
            }
            return true;
        }
        case kOpCharToItem: {
            const LevelItem* item = scriptItem(level, a[1]);
            Npc* first = firstOf();
            if (!first || !item) return true;
            // Only the navigation item changes. itemIndex stays as it was, so later commands still
            // find this character by its old tag.
            first->navItem = a[1];
            first->x = item->x;
            first->y = item->y;
            first->z = item->z;
            // Needs all three coordinates in place, since the height found depends on where the
            // character now stands.
            first->snapToGround();
            const int32_t free = first->findFreeNeighbourNode();
            // A negative result means no free node; the character then keeps its waypoint and
            // still goes on patrol.
            if (free >= 0) first->claimWaypoint(free);
            first->setController(kControllerPatrol);
            return true;
        }
        case kOpCharAnimation:
            if (Npc* first = firstOf()) first->setAnimation(a[1], kPlayForward);
            return true;
        case kOpCharHeading:
            // Degrees become 4096ths of a turn: 90 gives 1024. Nothing is wrapped here, so -90
            // gives -1024 and 360 gives 4096.
            if (Npc* first = firstOf()) first->heading = a[1] * 4096 / 360;
            return true;
        case kOpCharWeapon:
            if (Npc* first = firstOf()) {
                if (a[1] != 0) first->drawWeapon();
                else first->sheatheWeapon();
            }
            return true;
        case kOpCharsAlwaysAlarmed: each([&](Npc& npc) { npc.alwaysAlarmed = static_cast<uint8_t>(a[1]); }); return true;
        case kOpCharsNoisy: each([&](Npc& npc) { npc.noisy = static_cast<uint8_t>(a[1]); }); return true;
        case kOpCharsCalm: each([&](Npc& npc) { npc.calm = static_cast<uint8_t>(a[1]); }); return true;
        case kOpCharsNoticeScript: each([&](Npc& npc) { npc.noticeScript = a[1]; }); return true;
        case kOpCharsHearingRule: each([&](Npc& npc) { npc.hearingRule = a[1]; }); return true;
        case kOpCharsAreaItem: {
            LevelItem* area = a[1] < 0 ? nullptr : scriptItem(level, a[1]);
            // A negative a[1] clears the area on purpose, while an index past the items leaves
            // every character's area as it was.
            if (a[1] >= 0 && !area) return true;
            each([&](Npc& npc) { npc.areaItem = area; });
            return true;
        }
        default: return false;
    }
}

// Places a character at level item `item`, at the waypoint numbered `column`. Returns 0 when
// placed, -1 for a null character, a type that cannot be spawned or an unknown item, and otherwise
// the negative code from setup.
int32_t Level::spawnNpc(Npc* npc, int32_t type, int32_t variant, int32_t item, int32_t column, int32_t fadeIn) {
    const LevelItem* it = scriptItem(*this, item);
    if (!npc || !isCharacterSpawnType(type) || !it) return -1;
    npc->flags |= kEntityLive;
    const int32_t code = npc->setup(type, variant);
    if (code < 0) return code;
    npc->setAnimation(kWalkAnimation, kPlayForward | kPlayLoop);
    npc->navWaypoint = column;
    npc->state = kNpcIdle;
    // Setting itemIndex as well makes the new character answer to script commands that use this
    // item as their tag.
    npc->navItem = npc->navNextItem = npc->itemIndex = item;
    // Only the value 1 fades in from 0; any other value shows the character at full level at once,
    // with no step.
    if (fadeIn == 1) {
        npc->fadeStep = kFadeInStep;
        npc->fadeLevel = 0;
    } else {
        npc->fadeLevel = kOpaque;
        npc->fadeStep = 0;
    }
    // A column the item has no waypoint for places it at the item itself.
    const bool atWaypoint = column >= 0 && column < it->waypointCount;
    // With 3 waypoints, columns 0 to 2 use the waypoint's x and y, while 3 or -1 use the item's.
    // The height comes from the item in either case, before the snap to the ground.
    npc->x = atWaypoint ? it->waypoints[column].x : it->x;
    npc->y = atWaypoint ? it->waypoints[column].y : it->y;
    npc->z = it->z;
    npc->snapToGround();
    npc->seekMarker();
    // The whole mask is compared here, not a single bit as in the commands above. Throwers come
    // first, so one placed at a spare-character item still gets the thrower controller.
    if (npc->classMask == kNpcThrower) {
        npc->returnToIdle(1);
        npc->setController(kControllerThrower);
    } else if (it->type == kSpareCharacters) {
        const int32_t free = npc->findFreeNeighbourNode();
        // As in kOpCharToItem, a waypoint is claimed only when a free one was found.
        if (free >= 0) npc->claimWaypoint(free);
        npc->setController(kControllerPatrol);
    } else {
        npc->setController(kControllerPatrol);
        npc->behaviourMode = 0;
        // Only this branch runs the item's script; throwers and spare characters start without it.
        npc->startScript(it->script);
    }
    return 0;
}

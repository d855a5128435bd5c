// The trigger zones: each frame every zone whose condition holds runs its
// script, and the kill zones take the guards that stand in them. Also the
// marking of the speakers' portraits that the scripts and cutscenes show.
#include "level/triggers/TriggerZones.h"

#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "graphics/FixedMath.h"
#include "level/Level.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Trigger flags of a zone's item.
enum TriggerFlag : uint32_t {
    kWhileHeroInside = 0x4,
    kWhileNoGuardInside = 0x10,
    kWhileHeroOutside = 0x20,
    kCountdown = 0x40,
    kWhileObjectInside = 0x80,
    // testTrigger refuses these zones; updateTriggers handles them in a pass of their own, through
    // the level's killZones list.
    kKillZone = 0x200,
    kWhileShoving = 0x400,
    kWhilePickingUp = 0x800,
    kCarriedCharacterBlocks = 0x1000,
    // A mask for testing either flag, not a flag of its own.
    kWatchesObjects = kWhileObjectInside | kCarriedCharacterBlocks,
    kRemovesCharacters = 0x2000,
};

constexpr int32_t kCarriableClasses = 0x81;
constexpr int32_t kCharacterClass = 0x1;
// The sum of 2, 8, 16, 32, 64, 256 and 1024: the classes that a kill zone takes, and three more. A
// character can thus hold back a zone without being one that a kill zone takes.
constexpr int32_t kHostileClasses = 1402;
constexpr int32_t kKilledClasses = 2 | 8 | 64 | 256;
constexpr int32_t kAnyDirection = 4096;
constexpr int32_t kObjectBandWithoutHeight = 5;
constexpr int32_t kGuardSpanWithoutHeight = 50;
constexpr int32_t kStandingMargin = 180;
constexpr int32_t kCrouchingMargin = 112;
constexpr int32_t kTextEvent = 40;

// A zone's height band from its z and its list-A height.
struct Band {
    int32_t bottom, top, half;
};

Band bandOf(const LevelItem& item) {
    const int32_t h = itemValueA(item, 2);
    // A negative height hangs the band below the item: z 100 with height -40 gives 60 to 100 and a
    // half of 20. A height of 1 rounds to a half of 0, which testTrigger treats as no height.
    const int32_t bottom = std::min<int32_t>(item.z, item.z + h), top = std::max<int32_t>(item.z, item.z + h);
    return Band{bottom, top, (top - bottom) / 2};
}

// The point the hero holds his carried object at.
Vec3 handPoint(const Hero& hero) {
    const Vec3 held = hero.heldOffset();
    int32_t offset[2] = {held.x, held.y};
    // Turns the offset from the hero's own axes to the world's; the height needs no turning.
    rotateVector2D(offset, hero.heading);
    return Vec3{hero.x + offset[0], hero.y + offset[1], hero.z + held.z};
}

bool heroInBand(const Hero& hero, const Band& band) {
    const int32_t margin = hero.state == HeroCrouch || hero.state == HeroCrouchMove ? kCrouchingMargin : kStandingMargin;
    // The band must overlap the span from his z up to the margin. With the hero at 0 and a band
    // from 150 to 300, standing reaches in with 180, but crouching, with 112, does not.
    return hero.z <= band.top && static_cast<int64_t>(hero.z) + margin >= band.bottom;
}

// A portrait bank of a speaker, or -1 for a speaker without one.
int32_t speakerBank(int32_t speaker) {
    const int32_t bank = kSpeakerBankBase + speaker;
    return bank >= kSpeakerBankBase && bank <= kLastSpeakerBank ? bank : -1;
}

}  // namespace

// Tests a point against the item's shape, widened by `r`. The sizes reach from the centre to the
// edge, and the edge itself is outside: with size 50 and no widening, 49 hits and 50 misses. The
// circle compares squares, which saves the root. Any other shape is never hit.
int32_t hitTestShape(int32_t x, int32_t y, const LevelItem& item, int32_t r) {
    const int64_t dx = static_cast<int64_t>(item.x) - x, dy = static_cast<int64_t>(item.y) - y;
    if (item.shape == kItemShapeBox) return std::llabs(dx) < item.size1 + r && std::llabs(dy) < item.size2 + r;
    if (item.shape == kItemShapeCircle) {
        const int64_t reach = static_cast<int64_t>(item.size1) + r;
        return squaredDistance(dx, dy) < squaredDistance(reach, 0);
    }
    return 0;
}

// Tells whether a zone's condition holds now. The flag groups are checked in a fixed order and the
// first one present decides, so a zone with several flags follows the earliest. The call is not a
// pure test: it moves a countdown on, so it should be made once per zone and frame.
int32_t Level::testTrigger(int32_t i) {
    if (!levelData.items || i < 0 || i >= levelData.itemCount || !hero) return 0;
    LevelItem& item = levelData.items[i];
    if (item.type != kTriggerZoneType || (item.flags & (kItemDisabled | kKillZone))) return 0;
    const Band band = bandOf(item);

    if (item.flags & kWatchesObjects) {
        const int32_t f = band.half != 0 ? band.half : kObjectBandWithoutHeight;
        // One scan serves two opposite conditions. With kWhileObjectInside a found object fires
        // the zone; with only kCarriedCharacterBlocks the zone fires while it is empty.
        const bool fireInside = (item.flags & kWhileObjectInside) != 0;
        const Entity* carried = hero->carriedObject;
        auto handInside = [&] {
            const Vec3 hand = handPoint(*hero);
            // A band without height uses 5 for `f`. At 100 the hand then counts strictly between
            // 100 and 110, while a lying object counts from 95 to 105.
            return std::llabs(static_cast<int64_t>(hand.z) - (band.bottom + f)) < f && hitTestShape(hand.x, hand.y, item, 0);
        };
        if (carried && (carried->classMask & 0x80) && handInside()) return fireInside ? 1 : 0;
        if ((item.flags & kCarriedCharacterBlocks) && carried && (carried->classMask & kCharacterClass) && handInside())
            return 0;
        Entity** props = lists[kListProps];
        for (int32_t k = 0; props && k < listCounts[kListProps]; k++) {
            const Entity* p = props[k];
            // The carried object is left out because its place was judged by the hand point above.
            if (!p || p == carried || !p->isActive() || !(p->classMask & kCarriableClasses)) continue;
            if (std::llabs(static_cast<int64_t>(p->z) - (band.bottom + band.half)) <= f && hitTestShape(p->x, p->y, item, 0))
                return fireInside ? 1 : 0;
        }
        return fireInside ? 0 : 1;
    }

    if (item.flags & kWhileNoGuardInside) {
        // A shape that is neither box nor circle gets no reach, and since hitTestShape refuses it
        // too, such a zone fires on each test.
        const int32_t reach = item.shape == kItemShapeBox    ? std::max(item.size1, item.size2)
                              : item.shape == kItemShapeCircle ? item.size1
                                                               : 0;
        const Entity* guard = hero->findNearby(Vec3{item.x, item.y, band.bottom + band.half}, 0, kListNpcs, kHostileClasses,
                                               reach, kAnyDirection, band.half != 0 ? band.half : kGuardSpanWithoutHeight);
        return !guard || !hitTestShape(guard->x, guard->y, item, 0) ? 1 : 0;
    }

    const bool inBand = heroInBand(*hero, band);
    // Being at the wrong height settles it, except for a countdown, which ignores the hero's
    // place, and for the outside condition, which is met by it.
    if (!(item.flags & (kCountdown | kWhileHeroOutside)) && !inBand) return 0;
    const bool inside = hitTestShape(hero->x, hero->y, item, 0) != 0;
    if (item.flags & kWhileHeroInside) return inside ? 1 : 0;
    if (item.flags & kWhileHeroOutside) return !inBand || !inside ? 1 : 0;
    if (item.flags & (kWhileShoving | kWhilePickingUp)) {
        const bool shoving = (item.flags & kWhileShoving) && hero->state == HeroShove;
        const bool pickingUp = (item.flags & kWhilePickingUp) && hero->state == HeroPickUp;
        return inside && (shoving || pickingUp) ? 1 : 0;
    }
    if (item.flags & kCountdown) {
        // A countdown of 2 goes to 1, 0 and -1 over three tests and fires on the fourth. It then
        // stays negative and keeps firing until the item is disabled or enableItem reloads it.
        if (item.countdown < 0) return 1;
        item.countdown = static_cast<int16_t>(item.countdown - 1);
        return 0;
    }
    return 0;
}

// Tests the zones from `first` on and runs the scripts of those that hold, then goes through the
// kill zones. Just the zone at `first` starts at the resume index, and only if its condition still
// holds; the others start at command 0. As the kill zones come last, one that a script enables
// here already acts in the same pass.
int32_t Level::updateTriggers(int32_t first, int32_t resume) {
    // A suspended item from outside that names none resumes nothing.
    for (int32_t i = std::max(first, 0); levelData.items && i < levelData.itemCount; i++)
        if (testTrigger(i) && runScript(levelData.items[i].script, i, i == first ? resume : 0) == 1)
            suspendedScript = -1;

    const int32_t zones = std::min<int32_t>(killZoneCount, kKillZoneLimit);
    Entity** npcs = lists[kListNpcs];
    for (int32_t k = 0; k < zones && npcs; k++) {
        const int32_t index = killZones[k];
        if (!levelData.items || index < 0 || index >= levelData.itemCount) continue;
        const LevelItem& item = levelData.items[index];
        if (item.flags & kItemDisabled) continue;
        const Band band = bandOf(item);
        for (int32_t n = 0; n < listCounts[kListNpcs]; n++) {
            Npc* npc = static_cast<Npc*>(npcs[n]);
            if (!npc || !npc->isActive() || !(npc->classMask & kKilledClasses)) continue;
            if (npc->z > band.top || static_cast<int64_t>(npc->z) + kStandingMargin < band.bottom) continue;
            if (!hitTestShape(npc->x, npc->y, item, 0) || npc->health <= 0) continue;
            // Skips characters already dying or dead. The range relies on the order of the states,
            // so a new state placed between these two is skipped as well.
            if (npc->state >= kNpcFatal && npc->state <= kNpcDead) continue;
            if (npc->weaponDrawn) {
                npc->weaponDrawn = 0;
                npc->sheatheWeapon();
            }
            // Removal only changes the state, without any damage. Otherwise the damage equals the
            // whole health left, for instance 70 for a character with 70.
            if (item.flags & kRemovesCharacters) npc->state = kNpcRemoved;
            else npc->takeDamage(npc->health, kDamagePlain);
        }
    }
    return 0;
}

// Goes through each script's messages and the text events of the cutscenes it starts, and flags
// the speakers' banks as needed. It only sets flags and never clears them. The result counts
// marks, not banks: two messages by one speaker give 2.
int32_t Level::markSpeakerBanks() {
    if (!game || !levelData.scripts) return 0;
    int32_t marks = 0;
    auto mark = [&](int32_t speaker) {
        const int32_t bank = speakerBank(speaker);
        if (bank < 0) return;
        game->needFlagsA[bank] = 1;
        marks++;
    };
    for (int32_t s = 0; s < levelData.scriptCount; s++) {
        const LevelScript& script = levelData.scripts[s];
        for (int32_t c = 0; c < script.commandCount; c++) {
            const ScriptArgs a{&script.commands[c]};
            if (a.command->opcode == kOpShowMessage) {
                mark(a[2]);
            } else if (a.command->opcode == kOpStartCutscene) {
                const int32_t n = a[0];
                // The same bounds as in the cutscene command, so a number that would start nothing
                // is not looked up either.
                if (n < 0 || n >= levelData.cutsceneCount) continue;
                const CutsceneRecord& cutscene = levelData.cutscenes[n];
                for (int32_t e = 0; e < cutscene.mainEventCount; e++) {
                    const CutsceneEvent& event = cutscene.mainEvents[e];
                    // The speaker is the third argument; an event with fewer counts as speaker 0.
                    if (event.kind == kTextEvent) mark(event.argumentCount > 2 ? event.arguments[2] : 0);
                }
            }
        }
    }
    return marks;
}

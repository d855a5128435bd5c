// The script commands that act on the hero.
#include "actors/npc/Npc.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/collision/CollisionMath.h"
#include "level/camera/CameraController.h"
#include "level/scripts/ScriptCommands.h"
#include "level/scripts/ScriptOp.h"

#include <algorithm>

namespace {

// The looks the scripts give the hero, by the command's first argument.
constexpr int32_t kScriptVariants[] = {3,  4,  5,  6,  7,  30, 8,  9,  10, 11, 12, 13,  14, 15, 16, 17, 20, 21,
                                       22, 23, 24, 25, 26, 27, 28, 32, 31, 1,  2,  18, 35, 36, 37, 100, 0};
// The table has 35 entries, so arguments 0 to 34 are valid. Argument 5, for example, picks variant
// 30.
constexpr int32_t kScriptVariantCount = sizeof kScriptVariants / sizeof kScriptVariants[0];

// The items' start counts: knives, arrows, the sword (owned), bombs, fireballs.
constexpr int32_t kItemStartCounts[kHeroItemCount] = {15, 15, -1, 15, 15};
constexpr uint32_t kSwordHint = 4;
constexpr int32_t kSwordHintEvent = 4;
constexpr uint32_t kSlowedFlag = 0x8;
constexpr uint32_t kNoStandJumpFlag = 0x80;
constexpr SoundId kHurtSound = 7;
constexpr int32_t kPairedActionAnimation = 40;
constexpr int32_t kReleaseAnimation = 1;

// The range test relies on the enum order: every state numbered from kNpcFatal to kNpcDead counts,
// even with health left.
bool isDeadOrDying(const Npc& npc) { return npc.health <= 0 || (npc.state >= kNpcFatal && npc.state <= kNpcDead); }

// The first time the hero gets a sword, the hint that goes with it.
void swordHint(Level& level, bool hadNoSword) {
    // The hero is used below without a null test, so the caller must have checked him.
    Hero* hero = level.hero;
    Progress* progress = level.game ? level.game->progress : nullptr;
    // hadNoSword has to be read before the item count changes. The bit in tutorialBits keeps the
    // hint from showing again with the same progress.
    if (!hadNoSword || !hero->ownsSword() || !progress || (progress->tutorialBits & kSwordHint)) return;
    progress->tutorialBits |= kSwordHint;
    level.tutorialEvent = kSwordHintEvent;
    level.tutorialEventFrames = 0;
    if (level.cameraController) level.cameraController->state = kCameraTutorial;
}

}  // namespace

bool runHeroCommand(Level& level, int32_t op, const ScriptArgs& a) {
    Hero* hero = level.hero;
    switch (op) {
        // Accepted as a known code, with no effect.
        case kOpClearHeldButtons: return true;
        case kOpHeroHeadingToItem:
            if (!hero) return true;
            if (a[0] < 0) {
                // Without an item, a[1] is the heading itself; with one, it is an offset added to
                // the direction of the item.
                hero->heading = a[1];
            } else if (const LevelItem* it = scriptItem(level, a[0])) {
                // The quarter turn of 1024 is added and wrapped before the offset. An arctangent
                // of 3500 becomes 428, and an offset of 100 makes it 528. The final sum is not
                // wrapped again.
                hero->heading = ((atan2Fixed(it->x - hero->x, it->y - hero->y) + 1024) & 4095) + a[1];
            }
            return true;
        case kOpHeroSpeed:
            // A percentage turned into 256ths: 100 gives 256, 50 gives 128.
            if (hero) hero->speedFactor = a[0] * 256 / 100;
            return true;
        case kOpTeleportHero:
            if (!hero) return true;
            hero->x = a[0];
            hero->y = a[1];
            hero->z = a[2];
            // The position is held twice, in world units and in fixed point, and both must be set
            // to agree.
            hero->physPosition = Vec3{worldToFixed(a[0]), worldToFixed(a[1]), worldToFixed(a[2])};
            // Only these three states are put back to standing; in another state the hero keeps it
            // across the move.
            if (hero->state == HeroStand || hero->state == HeroShove || hero->state == HeroFightStand) {
                hero->setState(HeroStand);
                hero->setState(HeroStand);
            }
            if (level.cameraController) level.cameraController->snapTo(Vec3{a[0], a[1], a[2]});
            return true;
        case kOpHeroFaceDegrees:
        case kOpHeroTurnDegrees: {
            // The clamp stays in the command.
            const int32_t degrees = std::clamp(a[0], 0, 359);
            // Written back before the hero test, so the stored argument is clamped even when there
            // is no hero.
            a.set(0, degrees);
            if (!hero) return true;
            // 90 degrees gives 1024 and 359 gives 4084, so the clamp keeps the angle below a full
            // turn of 4096.
            const int32_t angle = degrees * 4096 / 360;
            // 169 turns him and his movement at once; 170 leaves his facing
            // to ease toward the new movement heading.
            hero->heading = angle;
            hero->targetHeading = angle;
            if (op == kOpHeroFaceDegrees) hero->facing = angle;
            return true;
        }
        case kOpHurtHero:
            if (hero) hero->takeDamage(a[0], a[1]);
            return true;
        case kOpHeroLook: {
            if (!hero) return true;
            // -1 selects variant 0 with part 0 alone, as the end part is exclusive. Other negative
            // numbers fall to the range test and change nothing.
            if (a[0] == -1) {
                hero->variant = 0;
                hero->firstDrawnPart = 0;
                hero->endDrawnPart = 1;
            } else {
                if (a[0] < 0 || a[0] >= kScriptVariantCount) return true;
                const CharacterVariant* look = characterVariant(kScriptVariants[a[0]]);
                if (!look) return true;
                hero->variant = kScriptVariants[a[0]];
                hero->firstDrawnPart = static_cast<uint8_t>(look->firstPart);
                // One past the last part: a first part of 4 and a count of 3 give 7, so parts 4 to
                // 6 are drawn.
                hero->endDrawnPart = static_cast<uint8_t>(look->firstPart + look->partCount);
            }
            hero->applyVariantTexture();
            return true;
        }
        case kOpHeroHealthChange:
            if (!hero) return true;
            // A nonzero a[0] adds a[1] to the health. With zero the sign is turned, so a loss is
            // given as a negative number: -20 deals 20 damage.
            if (a[0] != 0) hero->addHealth(a[1]);
            else hero->takeDamage(-a[1], kDamagePlain);
            return true;
        case kOpHeroHealth:
            if (!hero) return true;
            // Compared before setHealth overwrites the old value; the sound is requested only when
            // health drops.
            if (a[0] < hero->health) requestSound(kHurtSound);
            hero->setHealth(a[0]);
            return true;
        case kOpHeroSlowedFlag:
        case kOpHeroStandJumpFlag:
            // The sense is reversed: an argument of 0 sets the flag and any other value clears it.
            // The script switch below is reversed in the same way.
            if (hero) setFlag(hero->modeFlags, op == kOpHeroSlowedFlag ? kSlowedFlag : kNoStandJumpFlag, a[0] == 0);
            return true;
        case kOpHeroScriptSwitch:
            if (hero) hero->scriptSwitch = a[0] == 0;
            return true;
        case kOpHeroJumpChain:
            if (hero) hero->maxJumpChain = a[0];
            return true;
        case kOpHeroItem:
        case kOpHeroItemCount: {
            const int32_t slot = a[0];
            // Arrows cannot be given or taken by kOpHeroItem; only kOpHeroItemCount reaches their
            // slot.
            if (!hero || slot < 0 || slot >= kHeroItemCount || (op == kOpHeroItem && slot == kItemArrows)) return true;
            // Must be read before the count changes, because swordHint compares ownership before
            // and after.
            const bool hadNoSword = !hero->ownsSword();
            int32_t& count = hero->itemCounts[slot];
            // Giving an item sets its start count, replacing what he had; taking it sets 0. For
            // the count command, a nonzero a[2] adds a[1] to the count and zero replaces it: with
            // 15 held, an a[1] of 5 gives 20 or 5.
            if (op == kOpHeroItem) count = a[1] != 0 ? kItemStartCounts[slot] : 0;
            else count = a[2] != 0 ? static_cast<int32_t>(static_cast<int64_t>(count) + a[1]) : a[1];
            swordHint(level, hadNoSword);
            const Game* game = level.game;
            // In this one level the sword is also drawn and selected as soon as it is given.
            if (op == kOpHeroItem && slot == kItemSword && game && game->currentLevel == 9 && game->currentMission == 3) {
                hero->drawWeapon();
                hero->selectWeapon(kItemSword, 1);
            }
            return true;
        }
        case kOpReleaseHero:
            if (!hero) return true;
            // The link is held on both sides, so the opponent's pointer is cleared through the
            // saved one before the hero's own is dropped.
            if (Character* linked = hero->opponent) {
                linked->opponent = nullptr;
                hero->opponent = nullptr;
            }
            hero->setState(HeroStand);
            hero->setAnimation(kReleaseAnimation, kPlayForward | kPlayLoop);
            return true;
        case kOpPairedAction: {
            Npc* npc = firstTagged<Npc>(level, kListNpcs, a[0]);
            if (!hero || !npc) return true;
            // A dead or dying character gets 1 health before the controller and state are set for
            // the paired action.
            if (isDeadOrDying(*npc)) npc->health = 1;
            npc->setController(kControllerPatrol);
            npc->returnToIdle(1);
            npc->state = kNpcPairedAction;
            npc->setAnimation(kPairedActionAnimation, kPlayForward);
            hero->startTakedown(npc, a[1] == 1);
            // Half of a 4096 turn away from the hero's facing, so the two face opposite ways. It
            // is read after startTakedown, which may have turned him. The result is not wrapped: a
            // facing of 1000 gives -1048.
            npc->heading = hero->facing - 2048;
            return true;
        }
        default: return false;
    }
}

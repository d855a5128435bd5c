// The hero's sword fight: the fight buttons by state, the choice of the
// next attack step with its opponent's reaction, the hit of a step, the
// combo and the counter window.
#include "characters/hero/HeroFight.h"

#include "actors/controllers/AreaController.h"
#include "actors/controllers/BehaviourController.h"
#include "actors/objects/Prop.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroActionRows.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"

#include <algorithm>

namespace {

// The attack buttons, read from the game's pressed mask.
constexpr ButtonMask kStrikeButton = Button::Digit6;
constexpr ButtonMask kSwingButton = Button::Digit9;
// Either button will do, because the mask is tested for any common bit.
constexpr ButtonMask kHeavyButtons = Button::Action | Button::Digit5;

// Chances out of 1000, with a row for each difficulty and a column for each opponent skill.
constexpr int16_t kBlockChance[3][5] = {
    {100, 300, 400, 500, 1000}, {200, 400, 600, 700, 1000}, {400, 500, 700, 800, 1000}};
// The row is the difficulty and the column the paired step. Amounts are positive, unlike the
// negative deltas of the hero's fall damage.
constexpr int32_t kHitDamage[3][kPairedMoveSteps] = {
    {0, 15, 15, 20, 40, 70, 70, 70, 70, 0, 60, 60, 300, 300, 300, 300, 0, 7, 0, 60},
    {0, 10, 10, 15, 30, 50, 50, 50, 50, 0, 60, 60, 300, 300, 300, 300, 0, 15, 0, 60},
    {0, 10, 10, 10, 20, 30, 30, 30, 30, 0, 60, 60, 300, 300, 300, 300, 0, 15, 0, 60}};
// Extra damage by difficulty and weaponUpgrade, added to the step's own in updateOpponent.
constexpr int32_t kUpgradeBonus[3][4] = {{5, 15, 20, 25}, {0, 10, 15, 20}, {0, 5, 10, 15}};

// The combo's longer chains open with the hero's grade.
constexpr int32_t kGradeForStep6 = 3;
// The grades do not follow the step numbers: step 7 opens at 2, step 6 at 3 and step 9 at 4.
constexpr int32_t kGradeForStep7 = 2;
constexpr int32_t kGradeForStep9 = 4;
// Reach of the throws and of a stunned foe's finish (world units).
constexpr int64_t kThrowReachSquared = 40000;
constexpr int32_t kStunnedReach = 150;
constexpr int32_t kFinisherHeight = 60;
// The heavy fighter's catch: 200 units in front of him, the hero within 682 of facing him.
constexpr int32_t kCatchAhead = 200;
// A full turn is 4096 units, so this is about 60 degrees to either side.
constexpr int32_t kCatchArc = 682;
constexpr int32_t kCatchReach = 40000;
// The special fighter's throws and what his health decides.
constexpr int32_t kSpecialThrowTag = 8;
constexpr int32_t kCounterThrowTag = 12;
constexpr int32_t kSpecialStrongHealth = 40;
// A press during a step is kept in attackMode with attackStepFrames set to 0, and may be used
// while that count is at most this. A new step sets the count to 9999, which means no press is
// waiting.
constexpr int32_t kBufferedFrames = 6;

int32_t clampIndex(int32_t v, int32_t count) { return std::clamp(v, 0, count - 1); }

// The value is passed on unclamped; the table lookups below do the clamping.
int32_t fightDifficulty() { return gGame && gGame->progress ? gGame->progress->difficulty : 0; }
int32_t fightUpgrade() { return gGame && gGame->progress ? gGame->progress->weaponUpgrade : 0; }

// Without a level the draw is 0, which passes under any chance above zero.
int32_t drawRandom(Level* level) { return level ? level->random(0, 1000) : 0; }

bool oneOf(int32_t v, std::initializer_list<int32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Steps in which a guard never blocks.
bool isUnblockable(int32_t step) { return oneOf(step, {7, 8, 9, 11, 12, 13, 14, 15}); }

// A foe lying down after a knock-down.
bool isDowned(const Npc& o) { return o.state == kNpcDown || (o.state == kNpcKnockedDown && o.stateTimer != 0); }

// The step the state and the button would start before the opponent has its say; 0 refuses.
int32_t provisionalStep(const Hero& h, int32_t type) {
    // From a stance the button alone decides: strike opens with 1, swing and heavy with 4. The
    // numbered states give 1 for any button, just so that startAttackStep goes on to the special
    // fighter's own handling, where the button is looked at again.
    switch (h.state) {
        case HeroFightStand:
        case HeroFightWalk:
        case HeroFightRun: return type == 1 ? 1 : type == 2 || type == 3 ? 4 : 0;
        case 67: case 68: case 71: case 72: case 75: case 76: return 1;
        case HeroFightFirstMove: break;
        default: return 0;
    }
    // Within a combo the last step and the button choose the next. Strike, strike, swing at grade
    // 2 runs 1, 2, 7; below that grade the last press is refused. A heavy press never continues a
    // chain.
    const int32_t grade = h.abilityGrade, after = h.pairedMove;
    if (type == 1) {
        if (after == 1) return 2;
        if (after == 2) return 3;
        if (after == 5 && grade >= kGradeForStep9) return 9;
    } else if (type == 2) {
        if (after == 4) return 5;
        if (after == 6) return 8;
        if (after == 1 && grade >= kGradeForStep6) return 6;
        if (after == 2 && grade >= kGradeForStep7) return 7;
    }
    return 0;
}

// The step the opponent's state turns the provisional one into; 0 refuses.
int32_t stepAgainst(const Hero& h, const Npc* o, int32_t b, int32_t type) {
    // A countered or stunned foe turns the openers into finishing steps: 1 becomes 12, and 4
    // becomes 13 for a swing or 14 for a heavy press. Later combo steps are refused, as is any foe
    // more than 150 units away.
    if (o && (o->state == kNpcCountered || o->state == kNpcStunned)) {
        int32_t c = 0;
        if (b == 1) c = 12;
        else if (b == 4) c = type == 3 ? 14 : 13;
        if (c == 0 || isqrt64(squaredDistanceXY(h, *o)) > kStunnedReach) return 0;
        return c;
    }
    // Past the case above the heavy button has no use, so it starts nothing.
    if (type == 3) return 0;
    if (o && isDowned(*o)) {
        // A foe on the ground can only be finished, with step 15, from an opening strike and at
        // nearly the same height. Other steps are refused rather than swung over him.
        const int64_t dz = static_cast<int64_t>(o->z) - h.z;
        return b == 1 && dz > -kFinisherHeight && dz < kFinisherHeight ? 15 : 0;
    }
    return b;
}

// True in the last quarter of the animation, which is when the special fighter's sequences take
// the next button. Without an animation it is false.
bool pastThreeQuarters(const Npc& o) {
    const AnimationPlayer* p = o.animation;
    return p && p->time > p->lastFrameTime() * 3 / 4;
}

}  // namespace

// Both indices are clamped, so a skill or difficulty outside the table reads its nearest edge.
int32_t blockChance(int32_t difficulty, int32_t skill) {
    return kBlockChance[clampIndex(difficulty, 3)][clampIndex(skill, 5)];
}

int32_t hitDamage(int32_t difficulty, int32_t step) {
    return kHitDamage[clampIndex(difficulty, 3)][clampIndex(step, kPairedMoveSteps)];
}

int32_t upgradeBonus(int32_t difficulty, int32_t upgrade) {
    return kUpgradeBonus[clampIndex(difficulty, 3)][clampIndex(upgrade, 4)];
}

// With several buttons down strike wins over swing, and swing over heavy. It returns 1 for any
// attack press, even if startAttackStep refused it, so callers treat the press as used.
int32_t Hero::fightButtonsToAttack() {
    const ButtonMask pressed = gGame ? gGame->pressedButtons : 0;
    if (pressed & kStrikeButton) startAttackStep(1, 1);
    else if (pressed & kSwingButton) startAttackStep(2, 1);
    else if (pressed & kHeavyButtons) startAttackStep(3, 1);
    else return 0;
    return 1;
}

// Both mask parameters are ignored; presses come from the game's own mask. The last parameter is
// the heading he turns to and runs along when the pad is held in the fight stance.
int32_t Hero::handleFightInput(ButtonMask&, ButtonMask&, int32_t a) {
    const ButtonMask pressed = gGame ? gGame->pressedButtons : 0;
    auto bufferAttack = [&](int32_t type) {
        attackMode = type;
        attackStepFrames = 0;
    };
    // Gives the action to take up once the sword is away. The sword key is not among them, so it
    // yields 0 and he only sheathes.
    auto itemAfterSheathe = [] {
        if (isActionPressed(kRowKnives)) return 105;
        if (isActionPressed(kRowBombs)) return 106;
        if (isActionPressed(kRowFireballs)) return 107;
        return 0;
    };
    switch (state) {
        case HeroFightStand: {
            const bool itemKey = isActionPressed(kRowSword) || isActionPressed(kRowKnives) ||
                                 isActionPressed(kRowBombs) || isActionPressed(kRowFireballs);
            if (itemKey || weaponDrawSync == 1) {
                weaponDrawn = 0;
                setAnimation(100, kPlayLoopForward);
                setState(HeroSheathe);
                pendingFightAction = itemAfterSheathe();
                return 1;
            }
            // Other animations have to finish first: input is taken only while 105 or 101 is
            // playing.
            const int32_t current = currentAnimationId();
            if (current != 105 && current != 101) return 0;
            // The fight tutorial shows once, after the first hint.
            if (level) level->raiseTutorialEvent(128);
            if (isActionHeld(kRowCounter)) {
                setAnimation(225, kPlayLoopForward);
                setState(HeroRangedAim);
                findRangedTarget();
                return 1;
            }
            if (fightButtonsToAttack()) {
                padHeld = 0;
                return 1;
            }
            if (!onGroundByte || !padHeld) return 0;
            targetHeading = a;
            // A turn takes precedence; he starts to run only if turnOnTheSpot did not take over.
            if (turnOnTheSpot(*this, HeroWalk, HeroFightStand)) return 1;
            setAlong(*this, 20 * speedFactor, a);
            setAnimation(224, kPlayLoopForward);
            setState(HeroFightRun);
            return 1;
        }
        case HeroFightWalk:
        case HeroFightRun: {
            // On the move only the three item keys sheathe the sword. The sword key gives 0 here
            // and falls through to the attack buttons.
            const int32_t item = itemAfterSheathe();
            if (item != 0) {
                setAnimation(5, kPlayLoopForward);
                setState(HeroSheathe);
                pendingFightAction = item;
                return 1;
            }
            if (!fightButtonsToAttack()) return 0;
            padHeld = 0;
            return 1;
        }
        // State 48 also buffers a heavy press and then shares the other two buttons with the cases
        // below. Each press overwrites the one before, so swing wins if several are down, the
        // reverse of fightButtonsToAttack.
        case 48:
            if (pressed & kHeavyButtons) bufferAttack(3);
            [[fallthrough]];
        case HeroFightFirstMove:
        case 55:
            if (pressed & kStrikeButton) bufferAttack(1);
            if (pressed & kSwingButton) bufferAttack(2);
            return attackStepFrames == 0 ? 1 : 0;
        case HeroStaggered:
        case HeroKnockedDown:
            // While he reels, a strike is buffered only during step 17, the step that
            // isInCounterWindow gives a shorter window.
            if (pairedMove != 17) return 0;
            [[fallthrough]];
        case HeroKillSlowMotion:
            if (!(pressed & kStrikeButton)) return 0;
            bufferAttack(1);
            return 1;
        case HeroRangedAim: {
            if (!isActionHeld(kRowCounter)) {
                setAnimation(226, kPlayLoopForward);
                setState(HeroFightStand);
                velocity[0] = velocity[1] = velocity[2] = 0;
                return 1;
            }
            // The pad steps relative to the facing's quadrant: Right is +x, Up +y.
            const int32_t qx = dir4X(facing), qy = dir4Y(facing);
            // Tells whether the pad is held towards a given direction on the axes. Facing +y, Up
            // matches (qx, qy) and gives 356, while Left matches (-qy, qx) and gives 353.
            auto held = [](int32_t dx, int32_t dy) {
                return (dx > 0 && isActionHeld(kRowRight)) || (dx < 0 && isActionHeld(kRowLeft)) ||
                       (dy > 0 && isActionHeld(kRowUp)) || (dy < 0 && isActionHeld(kRowDown));
            };
            int32_t step = 0;
            bool squared = true;
            if (held(qx, qy)) step = 356;
            else if (held(-qx, -qy)) step = 355;
            else if (held(-qy, qx)) step = 353, squared = false;
            else if (held(qy, -qx)) step = 354, squared = false;
            if (step == 0) return 0;
            // Steps forward and back snap his facing to the quadrant; sidesteps leave it as it is.
            if (squared) facing = squaredHeading(facing);
            setAnimation(step, kPlayLoopForward);
            setState(HeroFightSequenceMove);
            return 1;
        }
        case 67: case 71: case 75: case 76: return fightButtonsToAttack();
        default: return 0;
    }
}

// Works in stages: the button and state propose a step, an opponent is looked for, and his state
// may change or refuse it. The opponent's kind then decides how both are set going. A result of 0
// means no paired step was started, though a special fighter's sequence may have been.
int32_t Hero::startAttackStep(int32_t type, int32_t fresh) {
    attackMode = 0;
    const bool freshPress = fresh || state == HeroFightStand;
    const int32_t b = provisionalStep(*this, type);
    if (b == 0) return 0;
    // A fresh press lets go of the old opponent so that the search starts from nothing, while a
    // chained step passes him on. The link back is cleared only if it points to this hero, so a
    // foe paired with someone else is left alone.
    if (freshPress && opponent) {
        if (opponent->opponent == this) opponent->opponent = nullptr;
        opponent = nullptr;
    }
    Npc* o = findOpponent(opponent, -1, 4096);
    const int32_t c = stepAgainst(*this, o, b, type);
    if (c == 0) return 0;
    opponent = o;
    const int32_t bearing = o ? bearingTo(*this, *o) : 0;

    if (o && isKind(*o, kNpcSpecialFighter)) {
        // The special fighter's own sequences decide; no step starts.
        if (o->state == 86 && type == 2 && squaredDistanceXY(*this, *o) < kThrowReachSquared) {
            // Health above 40 leads to states 88 and 67, otherwise to 94 and 71. That also fixes
            // the button for the follow-up: a strike after 88, a swing after 94.
            const bool strong = o->health > kSpecialStrongHealth;
            o->state = strong ? 88 : 94;
            o->setAnimation(strong ? 399 : 411, kPlayLoopForward);
            setAnimation(strong ? 396 : 406, kPlayLoopForward);
            setState(strong ? 67 : 71);
            // All headings get the common bearing before the alignment, whose result then becomes
            // the hero's final heading.
            targetHeading = heading = o->heading = bearing;
            heading = targetHeading = alignToPartnerBone(o, kSpecialThrowTag);
            return 0;
        }
        if (o->state == 88 || o->state == 94 || o->state == 99) {
            // A follow-up counts only in the last quarter of the foe's animation and only with the
            // button that fits his state; anything else changes nothing.
            if (!pastThreeQuarters(*o)) return 0;
            if (type == 1 && o->state == 88) {
                o->state = 89;
                setState(68);
            } else if (type == 2 && o->state == 94) {
                o->state = 95;
                setState(72);
            } else if (type == 1 && o->state == 99) {
                o->state = 100;
                setState(76);
                // The level keeps no combat-music word of its own: its music follows the alarm.
                if (level) {
                    if (level->alarm) level->alarm->timer = 0;
                    level->musicHoldFrames = kKillMusicHold;
                }
            }
            return 0;
        }
        // In his other states he is only paired up: both are turned to face each other and spaced,
        // but the hero's own step does not start.
        o->pairedMove = c;
        targetHeading = bearing;
        o->heading = (bearing - 2048) & 4095;
        adjustFightSpacing(*o, 0, 0);
        o->opponent = this;
        return 0;
    }

    pairedMove = c;
    setState(HeroFightFirstMove);
    startSequenceFrom(pairedMoveRow(c).attacker.animations);
    // Well above kBufferedFrames, so the press that began this step cannot also trigger the next
    // one.
    attackStepFrames = 9999;
    applyRootMotion();
    if (c == 15) pairFollowUp = 1;
    // With nobody in reach the step is still played, as a swing at the air.
    if (!o) return 1;

    if (o->controller && o->controller->kind() == kControllerGrapple) {
        // The counter throw on a grappler reaching for him.
        if (type != 2 || o->state != 46 || squaredDistanceXY(*this, *o) >= kThrowReachSquared) return 1;
        // Both take the same heading before the alignment, and the grappler's motion is zeroed so
        // that he does not drift out of the throw. Sequence 318 then replaces the step begun
        // above.
        targetHeading = heading = o->heading = bearing;
        o->velocity = Vec3{};
        o->acceleration = Vec3{};
        o->setAnimation(320, kPlayLoopForward);
        o->state = 51;
        alignToPartnerBone(o, kCounterThrowTag);
        startSequence(318, 319, -1, -1);
        setState(HeroCounterStep);
        applyRootMotion();
        return 1;
    }

    if (isKind(*o, kNpcHeavyFighter)) {
        // The heading that looks straight at the heavy fighter from in front of him. If his
        // heading is 0 this is 2048, and a hero facing 1500 is 548 off, inside the arc of 682.
        const int32_t facingHim = (o->heading - 2048) & 4095;
        int32_t off = (facing - facingHim) & 4095;
        if (off > 2048) off = 4096 - off;
        if (o->state == kNpcHeavyCharge && o->strikesLeft != 0 && type == 2 && off <= kCatchArc) {
            // Heading 0 points along -y, so this offset turned by his heading gives the spot 200
            // units in front of him. The hero is moved there, so the paired animations 270 and 271
            // start from a fixed distance.
            int32_t ax = 0, ay = -kCatchAhead;
            turnByHeading(ax, ay, o->heading);
            const int64_t px = static_cast<int64_t>(o->x) + ax, py = static_cast<int64_t>(o->y) + ay;
            const int64_t dx = px - x, dy = py - y;
            // The distance itself is held against 40000, as the game does.
            if (isqrt64(squaredDistance(dx, dy)) < kCatchReach) {
                physPosition.x = worldToFixed(static_cast<int32_t>(px));
                physPosition.y = worldToFixed(static_cast<int32_t>(py));
                stopMoving(*this);
                facing = targetHeading = facingHim;
                setAnimation(270, kPlayLoopForward);
                setState(HeroPairedGrab);
                o->setAnimation(271, kPlayLoopForward);
                o->state = kNpcHeavyCountered;
                return 1;
            }
        }
        o->pairedMove = c;
        targetHeading = bearing;
        // Only from these states does he go into his block. In any other he carries on with what
        // he was doing while the hero's step plays.
        if (o->state == kNpcIdle || o->state == kNpcWalk || o->state == kNpcHeavyReady) {
            o->state = kNpcBlocking;
            o->startSequence(266, 267, -1, -1);
            o->heading = (targetHeading - 2048) & 4095;
            adjustFightSpacing(*o, 0, 0);
            o->opponent = this;
        }
        return 1;
    }

    o->pairedMove = c;
    const PairedMoveRow& row = pairedMoveRow(c);
    bool blocks = false;
    // Only these two kinds can block, with the weapon drawn and against a step that allows it. A
    // sword guard of skill 2 on difficulty 1 blocks on draws below 600; the other kind has chance
    // 0 and so never does.
    if (isKind(*o, kNpcSwordGuard | kNpcProvokableGuard) && !isUnblockable(c) && o->isWeaponDrawn()) {
        const int32_t r = drawRandom(level);
        const int32_t chance = isKind(*o, kNpcSwordGuard) ? blockChance(fightDifficulty(), o->skill) : 0;
        blocks = r < chance;
    }
    o->state = blocks ? kNpcBlocking : kNpcHitReaction;
    o->startSequenceFrom(blocks ? row.block.animations : row.reaction.animations);
    // Normally both turn to each other. For step 15 the foe is lying down, so only the hero turns,
    // and the two spacing flags are swapped.
    if (c != 15) {
        faceEachOther(*o);
        adjustFightSpacing(*o, 0, 1);
    } else {
        heading = facing = targetHeading = bearing;
        adjustFightSpacing(*o, 1, 0);
    }
    applyRootMotion();
    o->opponent = this;
    return 1;
}

// Settles what a step does to the opponent: a hold, a counter, a block or damage. The checks run
// in that order, and each outcome but the last returns before damage is dealt.
void Hero::updateOpponent() {
    Npc* o = asNpc(opponent);
    if (!o) {
        if (attackStepFrames <= kBufferedFrames) startAttackStep(attackMode, 0);
        // A swing at the air can break a jar.
        if (Entity* jar = findNearby(Vec3{x, y, z}, heading, kListProps, 0x62, 150, 682, 50))
            static_cast<Prop*>(jar)->breakApart();
        return;
    }
    // Copied because the calls below can change pairedMove, while the damage and the death
    // animation must still be those of this step.
    const int32_t step = pairedMove;
    if (currentAnimationId() == 450) {
        // Step 18's throw ends in the hold.
        const int32_t hold = o->skill == 2 ? 0 : 16;
        setState(62);
        setAnimation(61, kPlayLoopForward);
        stateTimer = hold;
        o->state = kNpcDazed;
        o->setAnimation(62, kPlayLoopForward);
        o->stateTimer = hold;
        o->heading = facing;
        attacker = o;
        opponent = nullptr;
        return;
    }
    // In steps 10 and 11 it is the foe who strikes. If he succeeds again, step 19 follows with the
    // hero still playing the reaction.
    if ((step == 10 || step == 11) && o->rollBlockOrCounter()) {
        pairedMove = o->pairedMove = 19;
        setState(HeroStaggered);
        startSequenceFrom(pairedMoveRow(19).reaction.animations);
        o->state = kNpcCountering;
        o->startSequenceFrom(pairedMoveRow(19).attacker.animations);
        return;
    }
    if (o->state == kNpcBlocking) {
        // The roll stands before the step test, so it is made for every blocked step, though only
        // 1 and 4 can be countered, with 10 and 11.
        if (o->rollBlockOrCounter() && (step == 1 || step == 4)) {
            const int32_t counter = step == 1 ? 10 : 11;
            pairedMove = o->pairedMove = counter;
            setState(step == 1 ? 52 : HeroStaggered);
            startSequenceFrom(pairedMoveRow(counter).reaction.animations);
            if (counter == 11) o->pairFollowUp = 1;
            o->state = kNpcCountering;
            if (!isKind(*o, kNpcHeavyFighter | kNpcSpecialFighter))
                o->startSequenceFrom(pairedMoveRow(counter).attacker.animations);
        } else {
            // A plain block costs the foe nothing, and a buffered press may still carry the combo
            // on.
            if (state == HeroFightFirstMove) continueCombo();
            o->spawnHitEffectA();
            requestSound(31);
        }
        return;
    }
    const bool hittable = (o->state >= kNpcHitReaction && o->state <= kNpcSweptDown) ||
                          (o->state == kNpcKnockedDown && o->stateTimer != 0);
    if (!hittable || isKind(*o, 0x470)) return;
    // In these three steps the hero is the one being hit, so the foe loses nothing.
    if (step != 10 && step != 11 && step != 19) {
        const int32_t difficulty = fightDifficulty();
        // Against a foe of skill 2, steps 12 and 14 do a flat 50 instead of the table's 300.
        // Otherwise, step 1 on difficulty 1 with upgrade 2 does 10 + 15 = 25.
        const int32_t damage = o->skill == 2 && (step == 12 || step == 14)
                                   ? 50
                                   : hitDamage(difficulty, step) + upgradeBonus(difficulty, fightUpgrade());
        o->takeDamage(damage, kDamageSword);
    }
    // What the damage ran (a death script) may have taken the opponent away.
    o = asNpc(opponent);
    if (o && isKind(*o, kNpcCivilian) && o->controller &&
        (o->controller->kind() == kControllerAreaReact || o->controller->kind() == kControllerAreaLook))
        static_cast<AreaController*>(o->controller)->onEvent(0);
    // If the damage has led into a kill move, that move owns both animations from here on.
    if (state == HeroKillMove) return;
    // Read again, since the controller's event may also have ended the pairing. With no opponent
    // left he returns to the fight stance.
    o = asNpc(opponent);
    if (!o) {
        setState(HeroFightStand);
        setAnimation(105, kPlayLoopForward);
        return;
    }
    // The listed steps floor the foe even if he survives. The death animation is not restarted if
    // it is already playing, and his health decides between fatal and swept down.
    if (o->health <= 0 || oneOf(step, {7, 8, 9, 11, 12, 13, 14, 19})) {
        const int32_t death = pairedDeathAnimation(step);
        if (death != 0 && o->currentAnimationId() != death) o->setAnimation(death, kPlayLoopForward);
        o->state = o->health < 1 ? kNpcFatal : kNpcSweptDown;
    }
    if (!isKind(*o, kNpcCivilian)) spawnHitEffectB();
    // A foe who is dead or was just swept down has left the hit reaction, so the combo ends there.
    if (o->health > 0 && o->state == kNpcHitReaction && state == HeroFightFirstMove) continueCombo();
}

// Uses a buffered press if it is recent enough and the foe can still be attacked. It passes fresh
// as 0, so the same opponent is kept; having none is allowed.
int32_t Hero::continueCombo() {
    if (attackStepFrames > kBufferedFrames) return 0;
    const Npc* o = asNpc(opponent);
    if (o && !o->isAttackable()) return 0;
    return startAttackStep(attackMode, 0);
}

// Tells whether a buffered press is recent enough to count as a counter. Step 17 accepts only
// counts 1 and 2, other steps 0 to 6, and against the sure-blocking kinds there is no window at
// all.
int32_t Hero::isInCounterWindow() const {
    const Npc* o = asNpc(opponent);
    if (o && isKind(*o, kNpcKindsSureBlock)) return 0;
    if (pairedMove == 17) return attackStepFrames == 1 || attackStepFrames == 2 ? 1 : 0;
    return attackStepFrames <= kBufferedFrames ? 1 : 0;
}

// The character's side of the sword fight with the hero: drawing and
// putting away the sword, the choice, start and hit of its paired moves,
// the block and counter rolls the hero's strokes ask for, the fight states
// of the think, the reach tests, and its drawing with the health bar, the
// carried hero and the stun effect.
#include "actors/npc/Npc.h"

#include "characters/EightDirectionTable.h"
#include "characters/hero/Hero.h"
#include "characters/hero/HeroFight.h"
#include "characters/hero/PairedMove.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "graphics/scene/SceneObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The sword is shown, or hidden, once the animation passes these times.
constexpr int32_t kDrawnAt = 6400;
constexpr int32_t kSheathedAt = 9200;
constexpr int32_t kDrawSound = 26;
constexpr int32_t kDrawAnimation = 99;
constexpr int32_t kSheatheAnimation = 100;
constexpr int32_t kRecoverAnimation = 277;
constexpr int32_t kGetUpAnimation = 272;
constexpr int32_t kLyingAnimation = 303;
constexpr int32_t kDeathAnimation = 227;
constexpr int32_t kGrabEndAnimation = 446;
// The damage a move does to the hero: the middle difficulty's row, whatever
// the difficulty.
constexpr int32_t kHeroDamageRow = 1;

// Melee reach: under 250 apart, at most 180 in height, seen 150 and 50 up.
constexpr int64_t kMeleeReach = 250;
constexpr int32_t kMeleeHeight = 180;
constexpr int32_t kStrikeHeight = 180;
// Higher than this above the ground (probed from 180 up) a swept guard falls.
constexpr int32_t kFallRise = 10;
constexpr int32_t kGroundProbeRise = 180;
constexpr int32_t kHealthBarRise = 20;

// The hero's states.
constexpr int32_t kHeroCounterAttack = 46;
constexpr int32_t kHeroGuard = 47;
constexpr int32_t kHeroBlock = 48;
constexpr int32_t kHeroHit = 50;
constexpr int32_t kHeroKnockedDown = 51;

// Move kinds that the attack sequence and the controllers ask for.
constexpr int32_t kGrabKind = 5;

// The block's clash while animation 195 plays.
constexpr SwingSound kBlockClash{195, 437619, 437815, 31};

// The animations whose frame motion moves the paired fighter for good.
constexpr int32_t kRootMovingAnimations[] = {260, 261, 262, 271, 361, 362, 363, 364, 365, 366, 367, 399, 400, 401,
                                            404, 405, 411, 412, 413, 414, 415, 418, 419, 422, 423, 424, 425};

bool oneOf(int32_t v, std::initializer_list<int32_t> list) { return std::find(list.begin(), list.end(), v) != list.end(); }
bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

Hero* levelHero(const Level* level) { return level ? level->hero : nullptr; }
bool cutsceneRunning(const Level* level) { return level && level->cutscenePlayer.running; }

// Without an animation the time counts as 0, so neither the drawn nor the sheathed mark is passed.
int32_t animationTime(const Npc& npc) { return npc.animation ? npc.animation->time : 0; }

// Moves that the hero on guard cannot block, and those that knock him down.
bool unblockable(int32_t move) { return oneOf(move, {7, 8, 9, 11, 12, 13, 14, 17}); }
bool knocksDown(int32_t move) { return oneOf(move, {7, 8, 9, 11, 12, 13, 14, 19}); }
// The hero's counters, in which he takes no damage.
bool heroCounter(int32_t move) { return move == 10 || move == 11 || move == 19; }

// The move a kind starts from the stand, or 0.
int32_t openingMove(int32_t kind) {
    // Kind 3 has no opening and gives 0, which startPairedMove takes as a refusal. Kinds are not
    // move numbers: kind 2 opens with move 4.
    switch (kind) {
        case 1: return 1;
        case 2: return 4;
        case 4: return 16;
        case kGrabKind: return 17;
        default: return 0;
    }
}

// The move a kind chains after the running one, or 0.
int32_t chainedMove(int32_t kind, int32_t running) {
    // A kind repeated in the attack sequence climbs through a chain: entries 1, 1, 1 play moves 1,
    // 2, 3. After move 3 nothing follows.
    if (kind == 1) return running == 1 ? 2 : running == 2 ? 3 : 0;
    if (kind != 2) return 0;
    // Kind 2 branches on what is running: entries 1, 2, 2 play moves 1, 6, 8, entries 1, 1, 2 play
    // 1, 2, 7, and entries 2, 2 play 4, 5. Any other pairing gives 0 and ends the chain.
    switch (running) {
        case 1: return 6;
        case 6: return 8;
        case 4: return 5;
        case 2: return 7;
        default: return 0;
    }
}

void unlinkPair(Npc& npc, Hero* hero) {
    // The hero may already be paired with another fighter, so his link is cleared only when it
    // still points at this one.
    if (hero && hero->opponent == &npc) hero->opponent = nullptr;
    npc.opponent = nullptr;
}

// Back to the stand after a move; the heavy fighter to its ready state.
void standAfterMove(Npc& npc, int32_t armedAnimation) {
    if (npc.classMask == kNpcHeavyFighter) {
        npc.state = kNpcHeavyReady;
        npc.setAnimation(kNpcStandAnimation, kPlayLoopForward);
    } else {
        npc.state = kNpcIdle;
        npc.setAnimation(armedAnimation, kPlayLoopForward);
    }
}

void standUp(Npc& npc, int32_t animationId) {
    npc.state = kNpcIdle;
    npc.setAnimation(animationId, kPlayLoopForward);
}

// A value in signed 11 bits.
int32_t signed11(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 21) >> 21; }

}  // namespace

int32_t Npc::isInMeleeRange(const Character& other) {
    // The differences are taken in 64 bits, so far-apart coordinates cannot overflow. A distance
    // of exactly 250 is already out of reach, while a height difference of exactly 180 still
    // counts.
    const int64_t dx = static_cast<int64_t>(other.x) - x, dy = static_cast<int64_t>(other.y) - y;
    const int64_t dz = static_cast<int64_t>(other.z) - z;
    if (squaredDistance(dx, dy) >= kMeleeReach * kMeleeReach || dz > kMeleeHeight || dz < -kMeleeHeight) return 0;
    return canSee(other, 150) || canSee(other, 50) ? 0 : 1;
}

int32_t Npc::strikeHero(int32_t amount, int32_t type, int32_t reach) {
    Hero* hero = levelHero(level);
    if (!hero || hero->health <= 0 || hero->state == HeroDead || hero->state == HeroFailed) return 0;
    // The circle sits ahead of the fighter but reaches a little behind him: a reach of 200 gives
    // half 100, a centre 88 table steps ahead and a radius of 112. Along an axis with a step of 1
    // that covers 24 behind to 200 ahead.
    const int64_t half = reach / 2;
    const int64_t cx = x + (half - 12) * dir8X(heading), cy = y + (half - 12) * dir8Y(heading);
    const int64_t radius = half + 12;
    const int64_t hx = hero->x - cx, hy = hero->y - cy, hz = static_cast<int64_t>(hero->z) - z;
    // The two box tests throw out a distant hero before the squares are computed. A hero exactly
    // on the circle is still hit.
    if (hx < -radius || hx > radius) return 0;
    if (hy < -radius || hy > radius) return 0;
    if (squaredDistance(hx, hy) > radius * radius || hz > kStrikeHeight || hz < -kStrikeHeight) return 0;
    // An amount of 0 makes the call a pure reach test: the result is the same and no health is
    // touched.
    if (amount != 0) hero->takeDamage(amount, type);
    return 1;
}

void Npc::drawSword() {
    if (onBeam || inScriptedWait()) return;
    if (classMask != kNpcSwordGuard && classMask != kNpcProvokableGuard) return;
    if (!isSoundPlaying(kDrawSound)) requestSound(kDrawSound);
    // weaponDrawn is set as soon as the order is given, but the blade itself appears later, when
    // updateCombat sees the animation pass kDrawnAt. The two can therefore differ for some ticks.
    weaponDrawn = 1;
    setAnimation(kDrawAnimation, kPlayLoopForward);
    state = kNpcDrawingSword;
}

void Npc::sheatheSword() {
    if (inScriptedWait() || !weaponDrawn) return;
    if (classMask != kNpcSwordGuard && classMask != kNpcProvokableGuard) return;
    weaponDrawn = 0;
    // A dead guard puts the sword away at once. Starting the sheathing animation and state here
    // would replace his dying state.
    if (health <= 0) {
        sheatheWeapon();
        return;
    }
    setAnimation(kSheatheAnimation, kPlayLoopForward);
    state = kNpcSheathingSword;
}

int32_t Npc::canStartPairedMove() const {
    const Hero* hero = levelHero(level);
    // The paired-move state is accepted besides the two standing ones because continueCombo asks
    // the same question while a move is still running.
    if (!hero || (state != kNpcIdle && state != kNpcFacing && state != kNpcPairedMove)) return 0;
    const int32_t s = hero->state;
    return inRange(s, 0, 4) || inRange(s, 42, 44) || inRange(s, 86, 88) ||
                   oneOf(s, {39, 47, 48, 50, 58, 80, 82, 83, 96, 99, 100})
               ? 1
               : 0;
}

void Npc::chooseAttack() {
    // The step is reset before the test, so a refused attack also starts the sequence over. From
    // here on comboStep counts the moves started.
    comboStep = 0;
    if (!canStartPairedMove()) return;
    if (!(flags & kEntityFightSwitch)) {
        // The level and the hero need no null test here, since canStartPairedMove has just refused
        // without them. Skills 1 and 2 grab on about 30 percent of the rolls, skill 3 on about
        // half and only against a hero on guard, and skill 0 never does.
        const Hero* hero = levelHero(level);
        const bool grab = skill == 1 || skill == 2 ? level->random(0, 1000) < 300
                          : skill == 3             ? hero->state == kHeroGuard && level->random(0, 1000) < 500
                                                   : false;
        if (grab) {
            // Once the grab is rolled the attack sequence is not tried, even if the grab cannot
            // start because the hero is out of reach.
            if (startPairedMove(kGrabKind)) comboStep++;
            return;
        }
    }
    const int32_t first = combatRow(-1)[kCombatSequence];
    if (first != 0 && startPairedMove(first)) comboStep++;
}

int32_t Npc::continueCombo() {
    // comboStep moves have been started, so it is also the index of the next entry: after the
    // first move, step 1 reads column 5. The range test keeps the read inside columns 4 to 7 and
    // ends the attack after four entries.
    int32_t entry = comboStep >= 0 && comboStep <= 3 ? combatRow(-1)[kCombatSequence + comboStep] : 0;
    // Skill 3 breaks off before its third move on roughly 70 percent of the rolls, so its full
    // sequence is the rarer case.
    if (skill == 3 && comboStep == 2 && level && level->random(0, 1000) > 300) entry = 0;
    if (!canStartPairedMove() || entry == 0) return 0;
    // A kind that cannot follow the running move ends up here. After a grab, for instance,
    // chainedMove has nothing for move 17, and the step goes back to 0.
    if (!startPairedMove(entry)) {
        comboStep = 0;
        return 0;
    }
    comboStep++;
    return 1;
}

int32_t Npc::startPairedMove(int32_t moveKind) {
    Hero* hero = levelHero(level);
    // Reach is tested again for every move of a chain, so a hero who has got away ends the combo.
    // Up to the test for move 0 neither fighter has been changed, and a refusal leaves both as
    // they were.
    if (!hero || !isInMeleeRange(*hero)) return 0;
    int32_t move = 0;
    if (state == kNpcIdle || state == kNpcFacing) move = openingMove(moveKind);
    else if (state == kNpcPairedMove) move = chainedMove(moveKind, pairedMove);
    // A kind the state cannot turn into a move changes nothing.
    if (move == 0) return 0;
    if (hero->health > 0) hero->reactToHit(kDamagePlain);

    const PairedMoveRow& row = pairedMoveRow(move);
    // From here both fighters are committed. They must carry the same move number, because each
    // takes its own animations from that one row.
    pairedMove = move;
    state = kNpcPairedMove;
    startSequenceFrom(row.attacker.animations);
    if (hero->weapon == kItemArrows) {
        hero->selectWeapon(kItemArrows, 0);
        if (hero->attachmentBones && hero->attachmentCount > 0) hero->attachmentBones[0] = 5;
    }
    hero->pairedMove = move;
    // A guard or block holds only against blockable moves. In the chain 1, 2, 7 a guarding hero
    // blocks the first two, but move 7 puts him in the hit state with the reaction animations.
    if ((hero->state == kHeroGuard || hero->state == kHeroBlock) && !unblockable(move)) {
        hero->setState(kHeroBlock);
        hero->startSequenceFrom(row.block.animations);
    } else {
        hero->setState(kHeroHit);
        hero->startSequenceFrom(row.reaction.animations);
    }
    hero->faceEachOther(*this);
    hero->adjustFightSpacing(*this, 1, 1);
    // The links are set both ways: updatePairedMove does nothing without an opponent, and
    // unlinkPair takes both down when the sequence is over.
    opponent = hero;
    hero->opponent = this;
    return 1;
}

void Npc::updatePairedMove() {
    Hero* hero = levelHero(level);
    if (!hero || !opponent) return;
    const int32_t move = pairedMove;

    // The hero reverses the grab into his throw.
    if (move == 17 && hero->isInCounterWindow() && skill != 3) {
        // The roles swap: move 18 gives the hero the attacker's animations and this fighter the
        // reaction. Both numbers change together so the two sides stay on the same row. Skill 3
        // cannot be reversed.
        pairedMove = hero->pairedMove = 18;
        state = kNpcHitReaction;
        startSequenceFrom(pairedMoveRow(18).reaction.animations);
        hero->setState(kHeroCounterAttack);
        hero->startSequenceFrom(pairedMoveRow(18).attacker.animations);
        return;
    }

    // A parry: the hero being hit with the sword drawn, his window open.
    bool parried = false;
    if (hero->state == kHeroHit && hero->isInCounterWindow() && hero->weaponDrawn && oneOf(move, {1, 2, 4, 5, 6})) {
        // Changing his state before the switch sends this hit down the block branch, so it does no
        // damage. The parried mark then keeps the same open window from also giving a counter.
        hero->setState(kHeroBlock);
        hero->startSequenceFrom(pairedMoveRow(move).heroBlock.animations);
        parried = true;
    }

    switch (hero->state) {
        case kHeroBlock: {
            int32_t counter = 0, npcState = kNpcHitReaction;
            // Only moves 1, 4 and 6 can be countered from a block. The attack mode picks the
            // counter, and mode 3 below ability grade 5 picks none, which leaves a plain block.
            if (!parried && hero->isInCounterWindow() && oneOf(move, {1, 4, 6})) {
                if (hero->attackMode == 1) {
                    counter = 10;
                    // Counter 10 alone leads to kNpcCountered, which can end in a stun. Counters
                    // 11 and 19 keep kNpcHitReaction, after which the fighter simply stands up.
                    npcState = kNpcCountered;
                } else if (hero->attackMode == 3 && hero->abilityGrade >= 5) {
                    counter = 19;
                } else if (hero->attackMode == 2) {
                    counter = 11;
                    hero->pairFollowUp = 1;
                }
            }
            if (counter == 0) {
                hero->spawnHitEffectA();
                // A blocked hit does not stop the attack: the next entry of the sequence follows
                // just as after a hit that landed.
                if (state == kNpcPairedMove) continueCombo();
                return;
            }
            pairedMove = hero->pairedMove = counter;
            state = npcState;
            startSequenceFrom(pairedMoveRow(counter).reaction.animations);
            hero->setState(kHeroCounterAttack);
            hero->startSequenceFrom(pairedMoveRow(counter).attacker.animations);
            return;
        }
        case kHeroHit:
        case 52:
        case 53:
        case 54: {
            if (!heroCounter(move)) hero->takeDamage(-hitDamage(kHeroDamageRow, move), kDamageSword);
            // Health is read after the damage, so a blow that kills also knocks him down, even
            // with a move that otherwise leaves him standing.
            if (knocksDown(move) || hero->health <= 0) {
                hero->setState(kHeroKnockedDown);
                const int32_t death = pairedDeathAnimation(move);
                // A result of 0 means the move has no such animation. One that is already playing
                // is left alone, so that a further hit does not restart it.
                if (death != 0 && hero->currentAnimationId() != death) hero->setAnimation(death, kPlayLoopForward);
            }
            spawnHitEffectB();
            // The hero must still be in the hit state, so a knock-down or a death in the lines
            // above ends the combo here.
            if (hero->state == kHeroHit && state == kNpcPairedMove) continueCombo();
            return;
        }
        default: return;
    }
}

int32_t Npc::rollBlockOrCounter() {
    // The sure-block kinds answer yes to any move, without a roll. Of the rest only the sword
    // guard can succeed.
    if (classMask & kNpcKindsSureBlock) return 1;
    if (classMask != kNpcSwordGuard || !level) return 0;
    const int16_t* row = combatRow(-1);
    switch (pairedMove) {
        case 1:
        // The chances are per mille: a value of 250 blocks when the roll is below 250, about one
        // stroke in four. Moves not listed in this switch are never blocked or countered.
        case 4: return level->random(0, 1000) < row[kCombatBlockChance] ? 1 : 0;
        case 10:
        case 11: return level->random(0, 1000) < row[kCombatCounterChance] ? 1 : 0;
        case 19: return skill == 3 && level->random(0, 1000) < 500 ? 1 : 0;
        default: return 0;
    }
}

void Npc::updateCombat() {
    // This catches up when weaponDrawn is set but the blade is not shown, for example when the
    // drawing was cut short before its mark.
    if (weaponDrawn && !isWeaponDrawn() && (state == kNpcIdle || state == kNpcWalk || state == kNpcRun)) drawWeapon();
    if (cutsceneRunning(level)) return;
    if (!inRange(state, kNpcDrawingSword, 71)) {
        // Outside the fight states the blade may stay out only while standing, walking, running,
        // facing, falling, landing, grabbed, dazed or recovering. In any other state it is put
        // away.
        if (isWeaponDrawn() && !oneOf(state, {1, 5, 6, 8, 11, 12, 72, 73, 74})) sheatheWeapon();
        return;
    }
    Hero* hero = levelHero(level);
    // The animation is advanced once here for all the fight states. Calling it again inside a case
    // would play that state at double speed.
    const int32_t ended = advanceAnimation(0, 0);
    switch (state) {
        case kNpcDrawingSword:
            if (animationTime(*this) > kDrawnAt) drawWeapon();
            if (!ended) {
                applyRootMotion();
            } else {
                state = kNpcIdle;
                playStandAnimation();
            }
            break;
        case kNpcSheathingSword:
            if (animationTime(*this) > kSheathedAt) sheatheWeapon();
            if (!ended) {
                applyRootMotion();
            } else {
                setAnimation(kNpcStandAnimation, kPlayLoopForward);
                state = kNpcIdle;
            }
            break;
        case kNpcPairedMove:
        case kNpcCountering: {
            // The attack animations' clashes; their swishes are the hero's alone.
            for (const SwingSound& s : kSwingSounds)
                if (s.sound == kClashSound && inSoundWindow(*this, s)) requestSound(kClashSound);
            // The position is read before stepSequence can move on, so that the hit test knows
            // where in the sequence this tick began.
            const int32_t before = sequencePos;
            const bool over = stepSequence(ended != 0);
            if (pairedHitDue(*this, before)) updatePairedMove();
            // The hit may have sent it into another state.
            if (state != kNpcPairedMove && state != kNpcCountering) break;
            if (!over) {
                applyRootMotion();
                break;
            }
            // Headings run from 0 to 4095, so 2048 is half a turn and the mask wraps it: 3000
            // becomes 952.
            if (currentAnimationId() == kGrabEndAnimation) heading = (heading + 2048) & 4095;
            unlinkPair(*this, hero);
            standAfterMove(*this, kNpcArmedReadyAnimation);
            break;
        }
        case kNpcBlocking:
            if (stepSequence(ended != 0)) {
                standAfterMove(*this, kNpcArmedStandAnimation);
                break;
            }
            applyRootMotion();
            if (inSoundWindow(*this, kBlockClash)) requestSound(kBlockClash.sound);
            break;
        case kNpcHitReaction:
            if (stepSequence(ended != 0)) standUp(*this, weaponDrawn ? kNpcArmedReadyAnimation : kNpcStandAnimation);
            else applyRootMotion();
            break;
        case kNpcCountered:
            if (!stepSequence(ended != 0)) {
                applyRootMotion();
                break;
            }
            // With the fight switch the stun is skipped. Otherwise only counter 10 can be shaken
            // off, by skill 3 each time and by skill 2 on about 70 percent of the rolls; everyone
            // else is stunned.
            if (flags & kEntityFightSwitch) {
                standUp(*this, kRecoverAnimation);
            } else if (pairedMove == 10 && (skill == 3 || (skill == 2 && level->random(0, 1000) > 300))) {
                standUp(*this, kRecoverAnimation);
            } else {
                strikesLeft = 0;
                stateTimer = kDazedTicks;
                state = kNpcStunned;
                setAnimation(kRecoverAnimation, kPlayLoopForward);
            }
            break;
        case kNpcStunned:
            if (ended) setAnimation(currentAnimationId(), kPlayLoopForward);
            // The timer is lowered before the test, so a start value of 60 ends the stun on the
            // 61st tick. Until then the animation is restarted whenever it ends.
            if (--stateTimer < 0) standUp(*this, kRecoverAnimation);
            break;
        case kNpcDown:
            if (ended) setAnimation(currentAnimationId(), kPlayLoopForward);
            if (--stateTimer < 0) {
                // Health is looked at only when the lying time is over, so a fighter without
                // health left dies here instead of getting up.
                if (health <= 0) die(kDeathAnimation);
                else standUp(*this, kGetUpAnimation);
            }
            break;
        case kNpcSweptDown: {
            if (!ended) {
                applyRootMotion();
                break;
            }
            // Death is settled before the ground test, so a killed fighter does not go into a
            // fall.
            if (health <= 0) {
                die(kDeathAnimation);
                break;
            }
            setAnimation(kLyingAnimation, kPlayLoopForward);
            // The probe starts 180 above the feet so that ground slightly higher than the fighter
            // is found too. With feet at 500, ground at 485 starts a fall and ground at 490 does
            // not.
            const int32_t ground = level->groundHeightCm(x, y, wrapAdd(z, kGroundProbeRise));
            if (static_cast<int64_t>(z) - ground > kFallRise) {
                startFall();
                break;
            }
            // A fighter who gets up at once skips the 60 ticks on the ground: anyone with the
            // fight switch, skill 3 after moves 7, 8 and 11, and skill 2 after move 7.
            const bool getsUp = (flags & kEntityFightSwitch) || (skill == 3 && oneOf(pairedMove, {7, 8, 11})) ||
                                (skill == 2 && pairedMove == 7);
            if (getsUp) {
                standUp(*this, kGetUpAnimation);
            } else {
                stateTimer = kFightLyingTicks;
                state = kNpcDown;
            }
            break;
        }
        default: break;
    }
}

int32_t Npc::applyPairedRootMotion(int32_t& dx, int32_t& dy) {
    dx = dy = 0;
    const bool heavy = inRange(state, kNpcHeavyReady, 44);
    const bool grappler = inRange(state, kNpcGrapplerReady, 51);
    const bool special = classMask == kNpcSpecialFighter;
    if (!heavy && !grappler && !special) return 0;
    const int32_t id = currentAnimationId();
    const bool moving = std::find(std::begin(kRootMovingAnimations), std::end(kRootMovingAnimations), id) !=
                        std::end(kRootMovingAnimations);
    if (moving || (grappler && id != 326 && id != kNpcStandAnimation)) {
        // The frame's own motion moves it for good, where it can stand.
        int32_t ox = 0, oy = 0;
        rotateOffset(ox, oy, heading, rootSample.x, rootSample.y, sizeFactor);
        // The offset is wrapped into -1024 to 1023 before it is added, so 1030 would count as
        // -1018.
        const int32_t nx = wrapAdd(x, signed11(ox)), ny = wrapAdd(y, signed11(oy));
        // The step is taken whole or not at all. dx and dy stay 0 on this path, so the caller has
        // nothing to take off again and the move is kept.
        if (canStandAt(worldToFixed(nx), worldToFixed(ny), worldToFixed(z))) {
            x = nx;
            y = ny;
        }
    } else if (!special) {
        // Here the position is shifted only for drawing. The caller must subtract dx and dy
        // afterwards, or the fighter would drift a little further with every frame. The special
        // fighter gets no such offset.
        rootMotionOffset(dx, dy, heading, sizeFactor);
        x = wrapAdd(x, dx);
        y = wrapAdd(y, dy);
    }
    return heavy || grappler ? 1 : 0;
}

void Npc::render(Renderer& renderer) {
    drawnThisFrame = 0;
    if (!isOnScreen(renderer)) return;
    drawnThisFrame = 1;

    int32_t dx = 0, dy = 0;
    applyPairedRootMotion(dx, dy);
    Character::render(renderer);
    // This takes off the drawing offset before the health bar is placed, so the bar uses the
    // fighter's real position.
    x = wrapSub(x, dx);
    y = wrapSub(y, dy);

    const Hero* hero = levelHero(level);
    const bool iconShowing = overheadIcon != 0 && iconCountdown > 0;
    const bool fighting = inRange(state, kNpcDrawingSword, 71) || isInCombatMode() ||
                          (classMask & kNpcKindsProvokableOrSpecial && hero && hero->isInFightMode()) ||
                          classMask == kNpcHeavyFighter;
    if (level && classMask != kNpcCivilian && !iconShowing && fighting && !cutsceneRunning(level) &&
        (!hero || hero->state <= 58 || hero->state >= 64)) {
        // A saved maximum of 0 or less draws an empty bar.
        const int32_t most = maxHealth();
        // The bar is filled in thousandths: 30 health of 40 gives 750. The product is taken in 64
        // bits so that a large health value cannot overflow.
        const int32_t value = most > 0 ? static_cast<int32_t>(static_cast<int64_t>(health) * 1000 / most) : 0;
        level->drawHealthBar(Vec3{x, y, wrapAdd(z, sizeFactor * 180 / 32 + kHealthBarRise)}, value);
    }

    if (classMask != kNpcHeavyFighter) return;
    SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    if (carryPhase == 1) {
        // Phase 1 lasts until the next draw. Slot 1 is then moved to the hidden bone, and from
        // this frame on its meshes are drawn by the code below.
        carryPhase = 2;
        if (runtime) runtime->heroCarried = 0;
        if (attachmentBones && attachmentCount > 1) attachmentBones[1] = kHiddenBone;
    }
    // The carried hero is drawn where the hero's own drawing left him.
    if (carryPhase != 2 || !runtime || !attachments || attachmentCount < 2 || !attachments[1]) return;
    const Entity& carried = *attachments[1];
    // The pushed matrix is overwritten with the stored transform, so the meshes do not follow this
    // fighter's own placement. The pop afterwards restores the matrix for whatever is drawn next.
    renderer.pushMatrix() = runtime->carryTransform;
    for (int32_t i = 0; i < carried.meshCount; i++)
        if (carried.meshes[i]) carried.meshes[i]->draw(renderer, kDrawCullBackFaces, 0, 0);
    renderer.popMatrix();
}

void Npc::placeEffect(Renderer& renderer) {
    ModelObject* effect = level ? level->weaponEffectModel : nullptr;
    if (!effect) return;
    // The head height scales with the size factor: 32 gives 180, which puts the stun effect 170
    // above the feet.
    const int64_t head = static_cast<int64_t>(sizeFactor) * 180 / 32;
    int64_t px = x, py = y, pz = z;
    if (state == kNpcDown || (state == kNpcKnockedDown && stateTimer != 0)) {
        // Behind it, lying.
        px = (static_cast<int64_t>(x) * 4096 - 70 * static_cast<int64_t>(sinFixed(heading)) + 2048) >> 12;
        // The sum is kept in 4096ths, and adding 2048 rounds it to the nearest unit. Where the
        // sine is 0 and the cosine 4096, x stays and y grows by 70.
        py = (static_cast<int64_t>(y) * 4096 + 70 * static_cast<int64_t>(cosFixed(heading)) + 2048) >> 12;
        pz += 50;
    } else if (state == kNpcStunned) {
        pz += head - 10;
    } else if (state == 86) {
        // The signs are the reverse of the lying case, so the effect lies 70 ahead of the fighter
        // instead of behind.
        px = (static_cast<int64_t>(x) * 4096 + 70 * static_cast<int64_t>(sinFixed(heading)) + 2048) >> 12;
        py = (static_cast<int64_t>(y) * 4096 - 70 * static_cast<int64_t>(cosFixed(heading)) + 2048) >> 12;
        pz += head - 15;
    } else {
        return;
    }
    // The level has one effect model for its characters, so its position is written right before
    // each draw and holds only for that draw.
    effect->transform.m[9] = toSixteenths(static_cast<int32_t>(px));
    effect->transform.m[10] = toSixteenths(static_cast<int32_t>(py));
    effect->transform.m[11] = toSixteenths(static_cast<int32_t>(pz));
    effect->flags |= kSceneDirty;
    effect->draw(renderer, kDrawCullBackFaces, 0, 0);
}

// The hero's frame in fight mode: the draw and sheathe states, the attack
// and reaction states with their hits and swing sounds, the guard, the
// special fighter's moves, the stun effect and the sword strokes that lay
// the sword trail.
#include "characters/hero/HeroFight.h"

#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/meshes/MeshInstance.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/scene/ModelObject.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

// The sword is drawn, or put away, once the animation passes these times.
constexpr int32_t kDrawnAt = 6400;
constexpr int32_t kSheathedAt = 9200;
// Serves both as the pending action that asks for the bow and as the number of the state then
// entered.
constexpr int32_t kPendingBow = 95;

// The guard's clash while animation 195 plays.
constexpr SwingSound kGuardClash{195, 437815, 438011, 31};

// Only isAttackAnimationPlaying reads this list; a new attack animation must be added here to
// count as one.
constexpr int32_t kAttackAnimations[] = {191, 192, 193, 194, 213, 214, 230, 231, 232, 234, 238, 239, 240, 241};

// The next move of the special fighter's sequences when the hero's animation ends.
struct SpecialMove {
    // The state that has ended, the state that follows, and the two animations started for it; -1
    // stands where there is no second one.
    int32_t state, next, first, second;
};
constexpr SpecialMove kSpecialMoves[] = {
    {67, 69, 402, 403}, {68, 70, 397, 398}, {71, 73, 416, 417}, {72, 74, 407, -1},
    {74, 75, 408, -1},  {75, 77, 420, 421}, {76, 78, 409, 410},
};

// Without an animation the time is 0, so the draw and sheathe thresholds are not reached.
int32_t animationTime(const Hero& h) { return h.animation ? h.animation->time : 0; }

void requestInWindow(const Hero& h, const SwingSound& s) {
    if (inSoundWindow(h, s)) requestSound(s.sound);
}

// Called on each frame past the threshold, not once, so it must bear repeating. It also clears the
// request that isFightNearby raised.
void putSwordAway(Hero& h) {
    h.sheatheWeapon();
    h.selectWeapon(kItemSword, 0);
    h.weaponDrawn = 0;
    h.weaponDrawSync = 0;
}

void drawSword(Hero& h) {
    h.drawWeapon();
    h.weaponDrawSync = 0;
}

void backToFightStand(Hero& h) {
    h.setAnimation(105, kPlayLoopForward);
    h.setState(HeroFightStand);
}

void standStill(Hero& h) {
    h.playStandAnimation(1);
    h.setState(HeroStand);
}

void stopVelocity(Hero& h) { h.velocity[0] = h.velocity[1] = h.velocity[2] = 0; }

// The state is set before the search, because findRangedTarget returns at once in any other state.
void backToGuard(Hero& h) {
    h.setAnimation(101, kPlayLoopForward);
    h.setState(HeroRangedAim);
    h.findRangedTarget();
}

// Getting up after being knocked down, or lying dead.
void getUpOrDie(Hero& h) {
    // Health decides between rising and dying; a riser goes to the fight stance only if the sword
    // is his selected weapon.
    if (h.health > 0) {
        h.setAnimation(272, kPlayLoopForward);
        h.setState(h.weapon == kItemSword ? HeroFightStand : HeroStand);
    } else {
        h.setAnimation(227, kPlayLoopForward);
        h.setState(HeroDying);
    }
}

// In the air a ledge or beam below may catch him; else he falls.
void catchOrFall(Hero& h) {
    if (!h.tryHangWhenSteppingOff(1)) startFall(h, 19);
}

// The partner's link is cleared only if it still points at this hero, so a partner already paired
// with someone else keeps his fight.
void dropEachOther(Hero& h) {
    if (!h.opponent) return;
    if (h.opponent->opponent == &h) h.opponent->opponent = nullptr;
    h.opponent = nullptr;
}

}  // namespace

bool Hero::isAttackAnimationPlaying() const {
    if (!isInFightMode()) return false;
    const int32_t a = currentAnimationId();
    return std::find(std::begin(kAttackAnimations), std::end(kAttackAnimations), a) != std::end(kAttackAnimations);
}

// Draws the level's one weapon effect model at the hero, in states 53 and 54 only: above him in
// 53, beside the ground position in 54.
void Hero::placeEffect(Renderer& renderer) {
    ModelObject* effect = level ? level->weaponEffectModel : nullptr;
    if (!effect || (state != 53 && state != 54)) return;
    int64_t px = x, py = y, pz = z;
    if (state == 53) {
        // Scales the height with the hero: a sizeFactor of 32 puts the effect 170 units above his
        // z.
        pz += static_cast<int64_t>(sizeFactor) * 180 / 32 - 10;
    } else {
        // 70 units opposite to his facing, rounded: at facing 0 that is y + 70.
        px = (static_cast<int64_t>(x) * 4096 - 70 * static_cast<int64_t>(sinFixed(facing)) + 2048) >> 12;
        py = (static_cast<int64_t>(y) * 4096 + 70 * static_cast<int64_t>(cosFixed(facing)) + 2048) >> 12;
        pz += 50;
    }
    effect->transform.m[9] = toSixteenths(static_cast<int32_t>(px));
    effect->transform.m[10] = toSixteenths(static_cast<int32_t>(py));
    effect->transform.m[11] = toSixteenths(static_cast<int32_t>(pz));
    // The matrix was written directly, so the model has to be marked as changed before it is
    // drawn.
    effect->flags |= kSceneDirty;
    effect->draw(renderer, kDrawCullBackFaces, 0, 0);
}

// Runs once per frame. Outside fight mode it only puts a drawn sword away, except during a shove;
// inside, the state picks the step, and most states move on when their animation or sequence ends.
void Hero::updateFightMode() {
    if (!isInFightMode()) {
        if (isWeaponDrawn() && state != HeroShove) {
            sheatheWeapon();
            selectWeapon(kItemSword, 0);
            weaponDrawn = 0;
        }
        return;
    }
    // Called for every state, even those that ignore the result, since the call also keeps the
    // count of calm frames.
    const bool calm = isFightNearby() == 0;
    attackStepFrames++;
    // Both are read before the switch, so they describe the animation that was playing when the
    // frame began, even after a case starts another.
    const bool ended = animationEnded != 0;
    const int32_t current = currentAnimationId();
    // Asking also advances the sequence, so a case may call this only once per frame.
    auto sequenceOver = [&] { return stepSequence(ended); };

    switch (state) {
        case HeroFightStand: {
            const CollisionTriangle* steep = steepGround(onGroundByte, standingGround);
            // On steep ground with no fight near, he gives up the stance unless he faces downhill.
            // The pending 121 makes the next frame's sheathe state finish at once, and as it
            // matches no item there, nothing new is selected.
            if (calm && steep && !isFacingDownhill(dir8X(targetHeading), dir8Y(targetHeading))) {
                weaponDrawn = 0;
                setAnimation(1, kPlayLoopForward);
                setState(HeroSheathe);
                pendingFightAction = 121;
            } else if (current != 105) {
                if (ended) {
                    setAnimation(105, kPlayLoopForward);
                    stopVelocity(*this);
                } else if (current != 226) {
                    applyRootMotion();
                }
            }
            return;
        }
        case HeroSheathe: {
            // A pending action does not wait for the animation: the sword goes away and the state
            // is left on this same frame.
            const bool pending = pendingFightAction > 0;
            if (animationTime(*this) > kSheathedAt || pending) putSwordAway(*this);
            if (!ended && !pending) {
                applyRootMotion();
                return;
            }
            // 224 is the fight run's loop, so he was running when the sheathe began and keeps
            // running; otherwise he stands.
            if (current == 224) {
                setAlong(*this, cm(32), facing);
                setAnimation(5, kPlayLoopForward);
                setState(HeroRun);
            } else {
                standStill(*this);
            }
            // Comes after the change to running or standing, so the bow's state and animation
            // replace those just set.
            switch (pendingFightAction) {
                case kPendingBow:
                    setState(kPendingBow);
                    setAnimation(160, kPlayLoopForward);
                    selectWeapon(kItemArrows, 1);
                    if (attachmentBones && attachmentCount > 0) attachmentBones[0] = 1;
                    break;
                case 105: selectWeapon(kItemKnives, 1); break;
                case 106: selectWeapon(kItemBombs, 1); break;
                case 107: selectWeapon(kItemFireballs, 1); break;
                default: break;
            }
            return;
        }
        case HeroDraw:
            // Tested before the end of the animation is handled, so the sword is drawn before the
            // stance begins.
            if (animationTime(*this) > kDrawnAt) drawSword(*this);
            if (!ended) applyRootMotion();
            else backToFightStand(*this);
            return;
        case HeroSheatheRunning:
        case HeroDrawRunning:
        case HeroDrawWalking:
            // These three are played on the move, so losing the ground comes first and breaks off
            // the draw or sheathe.
            if (!onGroundByte) {
                catchOrFall(*this);
                return;
            }
            if (state == HeroSheatheRunning) {
                if (animationTime(*this) > kSheathedAt) putSwordAway(*this);
                if (ended) {
                    setState(HeroRun);
                    setAnimation(5, kPlayLoopForward);
                }
                return;
            }
            if (animationTime(*this) > kDrawnAt) drawSword(*this);
            if (!ended) return;
            selectWeapon(kItemSword, 1);
            if (state == HeroDrawRunning) {
                setState(HeroFightRun);
                setAnimation(224, kPlayLoopForward);
            } else {
                // Drawing while walking ends in the guard rather than in the fight run.
                setState(HeroRangedAim);
                setAnimation(101, kPlayLoopForward);
                findRangedTarget();
            }
            return;
        case HeroFightFirstMove:
        case 46: {
            // Sounds are tested before the sequence advances, while the animation this frame began
            // with is still current.
            for (const SwingSound& s : kSwingSounds) requestInWindow(*this, s);
            // Kept because pairedHitDue needs the position from before the step to tell whether
            // the hit falls in this frame.
            const int32_t before = sequencePos;
            const bool over = sequenceOver();
            const int32_t playing = currentAnimationId();
            // Read again after the step, unlike `current`, so the sweep follows an animation that
            // has only just started.
            if (playing == 240 || playing == 280) sweepNearby(true);
            if (pairedHitDue(*this, before)) updateOpponent();
            // The state was 46 or the first move on entry, so 61 or 62 here means something called
            // in this frame changed it. He then keeps his opponent and is not sent back to the
            // stance.
            if (over && state != 61 && state != 62) {
                dropEachOther(*this);
                backToFightStand(*this);
            } else {
                applyRootMotion();
            }
            return;
        }
        case HeroRangedAim:
            if (ended) {
                stopVelocity(*this);
                setAnimation(101, kPlayLoopForward);
            }
            return;
        case 48: {
            const int32_t before = sequencePos;
            const bool over = sequenceOver();
            // Each block of the tutorial counts once, at its clash.
            if (before == 0 && sequencePos == 1 && level) level->raiseTutorialEvent(512);
            // The fall check follows the return to guard, so that a fall overrides the guard
            // state.
            if (over) {
                backToGuard(*this);
                startFallIfUnsupported(-1);
            } else {
                applyRootMotion();
                requestInWindow(*this, kGuardClash);
            }
            return;
        }
        case HeroFightSequenceMove:
            if (ended) backToGuard(*this);
            return;
        case HeroStaggered:
            if (sequenceOver()) {
                // Animation 448 leaves him turned around, so all three headings get half a turn:
                // 3000 becomes 952. `current` still names it although the sequence has been
                // stepped.
                if (current == 448) heading = facing = targetHeading = (facing - 2048) & 4095;
                if (weapon == kItemSword) backToFightStand(*this);
                else standStill(*this);
            } else {
                startFallIfUnsupported(-1);
                applyRootMotion();
            }
            return;
        case HeroKnockedDown:
            if (!ended) applyRootMotion();
            else if (health <= 0 || !startFallIfUnsupported(-1)) getUpOrDie(*this);
            return;
        case 52:
            // While the sequence runs there is no fall check; once it is over, a fall takes the
            // place of the stance.
            if (sequenceOver() && !startFallIfUnsupported(-1)) {
                if (isWeaponDrawn()) backToFightStand(*this);
                else standStill(*this);
            }
            return;
        case 53:
            if (!ended) return;
            if (isWeaponDrawn()) backToFightStand(*this);
            else standStill(*this);
            return;
        case 54:
            // A looping animation starts again by itself while the timer runs.
            if (--stateTimer >= 0) return;
            getUpOrDie(*this);
            startFallIfUnsupported(-1);
            return;
        case 55: case 56: case 57: case HeroKillSlowMotion: return;
        case HeroFightWalk:
            if (!onGroundByte) {
                catchOrFall(*this);
                return;
            }
            if (ended) setAnimation(107, kPlayLoopForward);
            // The walk and run cases swap on this one flag, so letting go of walk mode changes the
            // pace at once, without waiting for the loop to end.
            if (!(modeFlags & kHeroWalkMode)) {
                setAnimation(224, kPlayLoopForward);
                setState(HeroFightRun);
            }
            return;
        case 59:
            if (!ended) {
                applyRootMotion();
                return;
            }
            setState(61);
            setAnimation(61, kPlayLoopForward);
            // State 61 only counts down for the first 32 frames; its other branch starts with the
            // 33rd.
            stateTimer = 32;
            return;
        case 60:
        case HeroGuardBroken:
            if (!ended) {
                applyRootMotion();
                return;
            }
            // Both states end in a plain stand, but only 60 shows a hint.
            if (state == 60) showRandomHint();
            standStill(*this);
            return;
        case 61: case 62:
            // The hold heals him once its time is up.
            if (stateTimer < 1) takeDamage(10, kDamagePlain);
            else stateTimer--;
            return;
        case 64:
            if (sequenceOver()) backToFightStand(*this);
            // Applied on the last frame too, after the stance has been set.
            applyRootMotion();
            return;
        case HeroHeavySequenceFirst:
            if (sequenceOver()) backToGuard(*this);
            return;
        case 66:
            if (!sequenceOver()) return;
            // The move ends with him facing the other way, so facing and target turn together;
            // turning only one would set him rotating back.
            facing = (facing + 2048) & 4095;
            targetHeading = (targetHeading + 2048) & 4095;
            backToFightStand(*this);
            return;
        case 67: case 68: case 71: case 72: case 74: case 75: case 76:
            if (!ended) return;
            for (const SpecialMove& m : kSpecialMoves) {
                if (m.state != state) continue;
                setState(m.next);
                startSequence(m.first, m.second, -1, -1);
                // Needed for more than speed: setState has changed `state`, so after 72 became 74
                // the next row would match as well and skip a move.
                break;
            }
            return;
        case HeroFightRun:
            if (!onGroundByte) {
                catchOrFall(*this);
                return;
            }
            if (ended) {
                // Raised by isFightNearby after enough calm frames, but acted on only when the
                // run's loop ends, so the sheathing run starts at a clean point of the stride.
                if (weaponDrawSync == 1) {
                    weaponDrawn = 0;
                    setAnimation(358, kPlayLoopForward);
                    setState(HeroSheatheRunning);
                    // Leaves before the walk test, which would otherwise replace the sheathing
                    // state.
                    return;
                }
                setAnimation(224, kPlayLoopForward);
            }
            if (modeFlags & kHeroWalkMode) {
                setAnimation(107, kPlayLoopForward);
                setState(HeroFightWalk);
            }
            return;
        default:
            // The other states of fight mode stand still; the moves among them end in the stance.
            stopVelocity(*this);
            // The range test comes first, so sequences are stepped only for states inside it; for
            // the others this case just stops the velocity.
            if (state >= HeroFightStand && state <= HeroFightRun && sequenceOver()) backToFightStand(*this);
            return;
    }
}

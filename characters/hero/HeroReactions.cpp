// What the hero's state does with this frame's buttons: the starts of
// walks, runs, jumps, crouches and climbs, and the velocities they set.
// The per-frame bodies of the same states carry the moves on.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Rope.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroActionRows.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/screens/Input.h"
#include "core/sound/SoundPlayer.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"

#include <algorithm>

namespace {

// The bit that reactStand puts into the game's key-up events when steep ground refuses him the
// crouch.
constexpr ButtonMask kCrouchKey = 0x1;
// A beam narrower than this on its shorter side ends the balance.
constexpr int32_t kNarrowBeam = cm(18);
// How far beyond a node's side he must fit to jump or turn off it (0.375 m).
constexpr int32_t kRoomBeyondSide = 24576;

bool blending(const Hero& h) { return (h.modeFlags & kHeroBlending) != 0; }
bool walkMode(const Hero& h) { return (h.modeFlags & kHeroWalkMode) != 0; }
bool onSteepGround(const Hero& h) { return steepGround(h.onGroundByte, h.standingGround) != nullptr; }
bool facingDownhill(const Hero& h) { return h.isFacingDownhill(dir8X(h.facing), dir8Y(h.facing)); }
int32_t heldQuadrant(const Hero& h) { return quadrantIndex(h.padHeading); }
int32_t headingQuadrant(const Hero& h) { return quadrantIndex(h.facing); }
// The mask makes the difference wrap, so 0 and 2 are opposite either way round: -2 & 3 is 2. A
// quadrant of -1 would pass as opposite to 1, as (-1 - 1) & 3 is also 2, so callers test
// pressedQuadrant for >= 0 first.
bool opposite(int32_t a, int32_t b) { return ((a - b) & 3) == 2; }
int32_t quadrantHeading(int32_t q) { return (q & 3) * 1024; }
int32_t speed(const Hero& h, int32_t n) { return n * h.speedFactor; }
// The sides are measured in 64 bits, since the difference of two far-apart 32-bit limits could
// overflow before the comparison.
int32_t shorterSide(const CollisionBox& box) {
    const int64_t dx = static_cast<int64_t>(box.maxX) - box.minX, dy = static_cast<int64_t>(box.maxY) - box.minY;
    return static_cast<int32_t>(dx < dy ? dx : dy);
}

// Adds to the speed already there instead of replacing it, and leaves w[2] alone. A caller that
// wants a clean start must zero the velocity first, and one that wants lift adds it separately.
void addAlong(int32_t (&w)[3], int32_t v, int32_t heading) {
    w[0] += alongX(v, heading);
    w[1] += alongY(v, heading);
}

// Into the air along the heading: a push and a launch.
void launchAlongHeading(Hero& h, int32_t push, int32_t launch, int32_t animationId, int32_t chain) {
    // Both push and launch are added to the velocity he has, so a running jump keeps its run. The
    // new state, the cleared ground byte and the cleared node belong together: from here on he
    // stands on nothing. The height is noted at the end as the start of the fall.
    h.jumpLatch = 1;
    addAlong(h.velocity, push, h.facing);
    h.velocity[2] += launch;
    h.onGroundByte = 0;
    h.standingNode = nullptr;
    h.jumpChain = chain;
    // A negative id keeps the animation that is playing; reactRunJump passes -1 for chain steps
    // above 2.
    if (animationId >= 0) h.setAnimation(animationId, kPlayLoopForward);
    h.setState(HeroJump);
    h.fallStartZ = h.physPosition.z;
}

// A jump off the ground, along the pad when it is held.
void startJump(Hero& h, int32_t push, int32_t launch, int32_t animationId, int32_t chain) {
    // The turn must come before the launch, because launchAlongHeading pushes along facing.
    if (h.padHeld) h.facing = h.targetHeading = h.padHeading;
    launchAlongHeading(h, push, launch, animationId, chain);
}

// A jump away from the wall he is on, when the level allows wall jumps.
bool tryWallJump(Hero& h, int32_t push, int32_t launch) {
    if (!h.jumpRequest || !h.level || !h.level->scriptFlagByte) return false;
    // Half a turn, wrapped to the 4096 units of a circle: 3072 + 2048 is 5120, which becomes 1024.
    // The velocity is zeroed next because the launch adds to it, and what is left of the climb or
    // wall run would bend the jump.
    h.facing = h.targetHeading = (h.facing + 2048) & 4095;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    launchAlongHeading(h, push, launch, 12, 0);
    return true;
}

// The chain a jump gets, or -1 when a chained jump is refused.
int32_t chainedJump(Hero& h, bool chains) {
    // An unchained jump gets 0, which launchAlongHeading then stores, and that clears an earlier
    // refusal. A chained one counts up to maxJumpChain: with a maximum of 2 the steps go 1, 2, and
    // then the third sets -1 and is refused. While -1 stands, further chained jumps are refused
    // too.
    if (!chains) return 0;
    if (h.jumpChain == -1) return -1;
    h.jumpChain++;
    if (h.jumpChain > h.maxJumpChain) {
        h.jumpChain = -1;
        return -1;
    }
    return h.jumpChain;
}

// The launch of a jump that may chain: 0.1 m more per chain step.
int32_t chainLaunch(int32_t baseCm, int32_t chain) { return cm(baseCm + kChainLaunchStepCm * chain); }

// Knives fly from one of four throws, each leaving the hand at its frame.
void startKnifeThrow(Hero& h, const int32_t (&animations)[4]) {
    static constexpr uint8_t kReleaseFrames[4] = {1, 5, 5, 2};
    const int32_t pick = h.level ? h.level->random(0, 3) : 0;
    // Without a level the first throw is used, and a pick outside 0 to 3 falls back to it as well,
    // so neither table is read out of bounds.
    const int32_t i = pick < 0 || pick > 3 ? 0 : pick;
    h.setAnimation(animations[i], kPlayLoopForward);
    // The field carries the release frame that belongs to the chosen animation, not the index of
    // the throw, so both tables must stay in the same order.
    h.knifeThrowStyle = kReleaseFrames[i];
    h.knifeThrowRequest = 1;
}

// Carrying knives is not enough: they must be the selected weapon and at least one must be left.
bool canThrowKnife(const Hero& h) { return h.weapon == kItemKnives && h.itemCounts[kItemKnives] > 0; }

void startRun(Hero& h) {
    // The speed follows the pad and not the facing. With the same speedFactor a run starts at four
    // times the speed of a walk, 20 against 5.
    setAlong(h, speed(h, 20), h.padHeading);
    h.setAnimation(2, kPlayLoopForward);
    h.setState(HeroRun);
}

void startWalk(Hero& h) {
    setAlong(h, speed(h, 5), h.padHeading);
    h.setAnimation(blending(h) ? 210 : 2, kPlayLoopForward);
    h.setState(HeroWalk);
}

void crouch(Hero& h) {
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.setAnimation(187, kPlayLoopForward);
    h.setState(HeroCrouch);
}

// Draws the sword from the stand.
void drawSwordFromStand(Hero& h) {
    // Knives in hand are deselected before the sword is selected at the end, so the two selections
    // don't overlap.
    if (h.weapon == kItemKnives) h.selectWeapon(kItemKnives, 0);
    requestSound(26);
    h.weaponDrawn = 1;
    h.setAnimation(99, kPlayLoopForward);
    h.setState(HeroDraw);
    h.selectWeapon(kItemSword, 1);
}

// Pressing an item's key selects it; in the run family it toggles.
bool selectItemKey(Hero& h, bool toggle) {
    static constexpr int32_t kRows[3] = {kRowKnives, kRowBombs, kRowFireballs};
    static constexpr int32_t kItems[3] = {kItemKnives, kItemBombs, kItemFireballs};
    // Rows and items are matched by index, and the first pressed key wins, so knives go before
    // bombs and bombs before fireballs when several keys fall in one frame. With toggle set, the
    // key of the item already selected passes 0 and puts it away.
    for (int32_t i = 0; i < 3; i++) {
        if (!isActionPressed(kRows[i])) continue;
        h.selectWeapon(kItems[i], toggle && h.weapon == kItems[i] ? 0 : 1);
        return true;
    }
    return false;
}

void standMoveStart(Hero& h) {
    // The target heading is set before the turn is tried. When turnOnTheSpot takes over, the frame
    // ends here and neither a jump nor a walk starts.
    h.targetHeading = h.padHeading;
    if (turnOnTheSpot(h, HeroWalk, HeroStand)) return;
    if (h.jumpRequest) {
        startJump(h, cm(12), cm(36), 8, 0);
        return;
    }
    // Steep ground changes the start by gait and direction. Uphill, both run and walk begin with
    // no horizontal speed and animation 145. Downhill, the run also begins without speed, with
    // 146, while the walk keeps its speed and plays 3. The state is entered in all four cases, so
    // startRun and startWalk go first and the slope then overrides them.
    const bool steep = onSteepGround(h);
    const bool downhill = steep && facingDownhill(h);
    if (!walkMode(h)) {
        startRun(h);
        if (steep) {
            h.velocity[0] = h.velocity[1] = 0;
            h.setAnimation(downhill ? 146 : 145, kPlayLoopForward);
        }
        return;
    }
    startWalk(h);
    if (steep && !downhill) {
        h.velocity[0] = h.velocity[1] = 0;
        h.setAnimation(145, kPlayLoopForward);
    } else if (steep) {
        h.setAnimation(3, kPlayLoopForward);
    }
}

// The order of the tests is the priority of the buttons: throw, crouch, context, sword, attack
// with an item in hand, item keys, pad, and last the jump on the spot. Most branches return, so
// one frame starts one action. The knife throw is the exception: it falls through, and a pad held
// in the same frame can still set him moving.
void reactStand(Hero& h) {
    if (!h.onGroundByte) return;
    const int32_t current = h.currentAnimationId();
    if (isActionPressed(kRowUseItem) && !blending(h) && canThrowKnife(h) && (current == 1 || current == 444)) {
        startKnifeThrow(h, {215, 329, 330, 331});
        requestSound(32);
    } else if (isActionPressed(kRowUseItem) && !blending(h) && h.startItemThrow(HeroPlaceItem, 345)) {
        return;
    }
    h.scanTargets();
    if (isActionHeld(kRowCrouch) && !blending(h) && !h.trapArea) {
        if (onSteepGround(h)) {
            // Too steep to crouch: he stays as he is, and the crouch key is reported as released
            // although it is still held.
            if (gGame) gGame->keyUpEvents |= kCrouchKey;
        } else {
            crouch(h);
        }
        return;
    }
    if (isActionPressed(kRowContext)) {
        h.contextAction();
        return;
    }
    // The draw and attack buttons count as the sword key just when nothing is selected and he owns
    // a sword. With an item selected, attack is left for the branch below.
    const bool swordKey = isActionPressed(kRowSword) ||
                          ((isActionPressed(kRowDrawSword) || isActionPressed(kRowAttack)) && h.weapon == kNoItem && h.ownsSword());
    if (!blending(h) && swordKey) {
        // In the fight stand the press is still used up, so it reaches no later branch.
        if (h.state != HeroFightStand) drawSwordFromStand(h);
        return;
    }
    const bool throwable = h.weapon == kItemKnives || h.weapon == kItemBombs || h.weapon == kItemFireballs;
    if (!blending(h) && isActionPressed(kRowAttack) && throwable && h.ownsSword()) {
        if (h.state != HeroFightStand) {
            // The item in hand is put away before the sword is selected, and the fight stand is
            // entered before the attack step starts. He skips the draw state here and strikes at
            // once.
            h.selectWeapon(h.weapon, 0);
            requestSound(26);
            h.weaponDrawn = 1;
            h.selectWeapon(kItemSword, 1);
            h.setState(HeroFightStand);
            h.startAttackStep(2, 1);
        }
        return;
    }
    if (selectItemKey(h, false)) return;
    if (h.padHeld) {
        standMoveStart(h);
        return;
    }
    if (!h.jumpRequest) return;
    if (onSteepGround(h)) {
        // With no pad held, a jump on steep ground carries him forward along his facing at once.
        // On gentler ground the branch below winds up first.
        h.jumpLatch = 1;
        addAlong(h.velocity, cm(16), h.facing);
        h.velocity[2] += cm(44);
        h.setAnimation(15, kPlayLoopForward);
        h.setState(HeroJump);
        h.fallStartZ = h.physPosition.z;
    } else if (!(h.modeFlags & kHeroNoStandingJump)) {
        h.jumpLatch = 1;
        // The launch speed is only stored here, and the vertical velocity stays 0 while he winds
        // up in HeroJumpWindUp.
        h.standJumpSpeed = cm(36);
        h.velocity[2] = 0;
        h.setAnimation(384, kPlayLoopForward);
        h.setState(HeroJumpWindUp);
    }
}

void reactCrouch(Hero& h) {
    if (!isActionHeld(kRowCrouch) || h.trapArea) {
        // Whether he fits standing is asked of the standing body box.
        const int32_t kept = h.state;
        // The state is swapped just for the room test and put back before anything else runs.
        // Without room he stays crouched even though the key is released, and the test is repeated
        // on later frames until he fits.
        h.state = HeroStand;
        const bool free = h.canStandAt(h.physPosition.x, h.physPosition.y, h.physPosition.z) != 0;
        h.state = kept;
        if (free) {
            h.playStandAnimation(1);
            h.setState(HeroStand);
        }
        return;
    }
    if (!h.padHeld) return;
    h.targetHeading = h.padHeading;
    // He must have turned fully to the pad before he moves; until then the frame ends with just
    // the target heading set.
    if (h.facing != h.targetHeading) return;
    setAlong(h, cm(24), h.facing);
    h.setAnimation(186, kPlayLoopForward);
    h.setState(HeroCrouchMove);
}

void reactWalk(Hero& h) {
    if (!h.onGroundByte) return;
    if (!blending(h) && isActionPressed(kRowSword) && h.weapon == kItemSword) {
        // With the sword away the walk draws it (2); drawn, the fight walk puts it away (1).
        h.weaponDrawSync = h.state == HeroWalk ? 2 : 1;
        return;
    }
    if (isActionPressed(kRowUseItem) && h.startItemThrow(HeroAimThrow, 3)) return;
    h.scanTargets();
    if (isActionHeld(kRowCrouch) && !h.trapArea) {
        crouch(h);
        return;
    }
    if (isActionPressed(kRowContext)) {
        h.contextAction();
        return;
    }
    if (!h.jumpRequest) {
        // The pad steers the walk that is already under way; letting go ends it in the stand, with
        // an animation that depends on whether 2 was still playing.
        if (h.padHeld) {
            h.steerToward(h.padHeading);
        } else {
            h.playStandAnimation(h.currentAnimationId() == 2 ? 1 : 4);
            h.setState(HeroStand);
        }
        return;
    }
    // A walking jump chains when animation 10 is playing. A refused chain drops the jump for this
    // frame, and he neither steers nor stops.
    const int32_t chain = chainedJump(h, h.currentAnimationId() == 10);
    if (chain < 0) return;
    // Without the pad he jumps where he was turning to, not where he faces halfway through the
    // turn. With the pad held, startJump sets the heading itself.
    if (!h.padHeld) h.facing = h.targetHeading;
    // Chain step 2 launches at 36 + 2 * 10 = 56 cm, against 36 cm for an unchained jump.
    startJump(h, cm(12), chainLaunch(36, chain), 8, chain);
}

// Shared by the run and the run with a sliding object, which differ in the animation they stop
// with. The push along the pad is added to the acceleration on each call, even in the frame of a
// sharp turn.
void reactRunPad(Hero& h, int32_t stopAnimation) {
    addAlong(h.acceleration, speed(h, 10), h.padHeading);
    if (h.targetHeading != h.padHeading) {
        const int32_t d = octantDifference(h.facing, h.padHeading);
        h.targetHeading = h.padHeading;
        // More than two octants is a turn back on himself: he loses his horizontal speed and has
        // to build it up again. Up to two octants the velocity is turned along, and a turn of
        // exactly two is flagged to turnVelocityToward.
        if (d > 2) {
            h.velocity[0] = h.velocity[1] = 0;
            h.setAnimation(stopAnimation, kPlayLoopForward);
        } else {
            h.turnVelocityToward(h.padHeading, d == 2);
        }
    }
    h.velocity[2] = 0;
}

void reactRunJump(Hero& h) {
    const int32_t current = h.currentAnimationId();
    // A running jump chains within the boost countdown or during one of three animations. The
    // countdown is spent even if the chain is then refused, so the same window can't serve twice.
    const bool chains = h.jumpBoostCountdown > 0 || current == 17 || current == 178 || current == 181;
    if (chains) h.jumpBoostCountdown = 0;
    const int32_t chain = chainedJump(h, chains);
    if (chain < 0) return;
    // Twice the speed that startRun sets counts as fast, and it scales with speedFactor as the run
    // does. Fast jumps get a push of 16 cm instead of 12 and a higher base launch; a slow one at
    // chain step 1 launches at 36 + 10 = 46 cm.
    const bool fast = horizontalSpeed(h.velocity) >= speed(h, 40);
    int32_t animationId = -1;
    if (chain == 1) animationId = 176;
    else if (chain == 2) animationId = 179;
    else if (chain == 0) animationId = fast ? 15 : 8;
    startJump(h, fast ? cm(16) : cm(12), chainLaunch(fast ? kFastJumpLaunchCm : 36, chain), animationId, chain);
}

void reactRun(Hero& h) {
    Entity* barge = h.targetSlots[kBargeTargetSlot];
    // The barge is asked before the ground check and before the other uses of the context button,
    // so a target in the barge slot takes the press first.
    if (h.state == HeroRun && isActionPressed(kRowContext) && barge) {
        h.setState(HeroBarge);
        h.setAnimation(269, kPlayLoopForward);
        h.attacker = barge;
        return;
    }
    if (!h.onGroundByte) return;
    // The result is ignored on purpose of the flow: changing the item does not interrupt the run,
    // and the knife throw below doesn't either.
    if (!blending(h)) selectItemKey(h, true);
    if (isActionPressed(kRowUseItem) && canThrowKnife(h) && h.currentAnimationId() == 5) {
        startKnifeThrow(h, {216, 332, 333, 334});
    } else if (isActionPressed(kRowUseItem) && h.startItemThrow(HeroAimThrow, 315)) {
        return;
    }
    h.scanTargets();
    if (isActionHeld(kRowCrouch) && !h.trapArea) {
        // From a run the crouch keeps him going at 24 cm along his facing, whereas the walk's
        // crouch stops him.
        setAlong(h, cm(24), h.facing);
        h.setAnimation(189, kPlayLoopForward);
        h.setState(HeroCrouchMove);
        return;
    }
    if (isActionPressed(kRowContext) && !h.trapArea) {
        h.contextAction();
        return;
    }
    if (h.jumpRequest) {
        reactRunJump(h);
    } else if (h.padHeld) {
        reactRunPad(h, 2);
    } else if (h.state == HeroDrawRunning || h.state == HeroSheatheRunning) {
        // With the pad released in the middle of drawing or sheathing, he stops but the action
        // goes on: the animation changes to 99 or 100 at the same time position, and the state
        // stays.
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.switchAnimationKeepTime(h.state == HeroDrawRunning ? 99 : 100, kPlayLoopForward);
    } else {
        // Half of his speed is carried into the stand.
        for (int32_t& v : h.velocity) v /= 2;
        h.playStandAnimation(6);
        h.setState(HeroStand);
    }
}

// In the air the context button may find something to hook.
bool reactHook(Hero& h) {
    // The prompt is asked for whenever something usable is found, pressed or not, while useHook
    // runs on the press alone. A true result means the hook has taken him, and callers end their
    // frame.
    if (!blending(h) && h.findUsableObject() && h.level) h.level->requestActionPrompt(19);
    return isActionPressed(kRowContext) && h.useHook();
}

void reactJumpOrFall(Hero& h) {
    if (reactHook(h)) return;
    // Holding the button lifts him as long as he is still rising, so a longer hold gives a higher
    // jump. Once the vertical velocity is negative, or in HeroFall, the hook is all that is left
    // to him.
    if (h.state != HeroJump || !isActionHeld(kRowHigherJump) || h.velocity[2] < 0) return;
    h.acceleration[2] += kJumpHold;
    h.velocity[2] += kJumpHold;
    if (!h.padHeld) return;
    addAlong(h.velocity, cm(1), h.padHeading);
    addAlong(h.acceleration, cm(1), h.padHeading);
}

void reactWallRun(Hero& h) {
    if (tryWallJump(h, cm(30), cm(kWallJumpLaunchCm))) return;
    const bool letGoKey = isActionPressed(kRowHoldLeft) != 0;
    if (!h.padHeld && !letGoKey) return;
    if (h.pressedQuadrant == headingQuadrant(h) && !h.trapAreaSlowed) {
        // The run up the wall gets a top one metre above where it begins. The velocity is cleared
        // because the sideways run must not carry on into it.
        h.wallRunTop = h.physPosition.z + cm(100);
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.setAnimation(30, kPlayLoopForward);
        h.setState(HeroWallRunUp);
    } else if ((h.pressedQuadrant >= 0 && opposite(h.pressedQuadrant, headingQuadrant(h))) || letGoKey) {
        // He is moved 32 cm back from his facing before the fall begins, which takes him clear of
        // the wall.
        stepAlongDir4(h, -cm(32));
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        startFall(h, 19);
    }
}

void reactLanding(Hero& h) {
    const bool uphillSlope = onSteepGround(h) && !facingDownhill(h);
    // With the pad idle, just an uphill slope ends the landing here; otherwise this leaves the
    // landing state alone.
    if (!h.padHeld) {
        if (uphillSlope) {
            h.setAnimation(145, kPlayLoopForward);
            h.setState(HeroStand);
        }
        return;
    }
    if (h.padOpposite) return;
    if (uphillSlope) h.setAnimation(145, kPlayLoopForward);
    // The slope is read from the animation, so one that was already playing 145 counts as well.
    // The gait is still entered, but its own animation must not replace 145.
    const bool slope = h.currentAnimationId() == 145;
    if (walkMode(h)) {
        if (!slope) h.setAnimation(3, kPlayLoopForward);
        h.setState(HeroWalk);
    } else {
        if (!slope) h.setAnimation(5, kPlayLoopForward);
        h.setState(HeroRun);
    }
}

void reactWallRunUp(Hero& h) {
    if (tryWallJump(h, cm(32), cm(44))) return;
    // The run up lasts while the pad is held in any direction; letting go drops him.
    if (!h.padHeld) {
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        startFall(h, 19);
        return;
    }
    stopMoving(h);
    // The rise is set anew after the stop, not added up, so it stays at 32 cm. During animation 29
    // he gets no rise.
    if (h.currentAnimationId() != 29) h.velocity[2] = cm(32);
}

// Carried by a paired move: the animation's root motion moves him.
void reactPairedGrab(Hero& h) {
    for (int32_t& a : h.acceleration) a = 0;
    int32_t ox = 0, oy = 0;
    // The sampled root motion is turned to his facing and scaled by his size before it becomes
    // this frame's velocity. Sample and total are then cleared so that the same movement isn't
    // applied again next frame.
    Entity::rotateOffset(ox, oy, h.facing, h.rootSample.x, h.rootSample.y, h.sizeFactor);
    h.velocity[0] = worldToFixed(ox);
    h.velocity[1] = worldToFixed(oy);
    h.velocity[2] = 0;
    h.rootSample = Vec3{};
    h.rootTotal = Vec3{};
}

void reactBalance(Hero& h) {
    // The held button refills the timer first, and the narrow beam then zeroes it, so on a narrow
    // beam holding the button doesn't help. Swapping the two lines would let him balance there.
    if (h.starHeld) h.stateTimer = 20;
    if (isActionPressed(kRowKnives)) h.selectWeapon(kItemKnives, h.weapon != kItemKnives);
    if (h.standingNode && shorterSide(*h.standingNode) < kNarrowBeam) h.stateTimer = 0;
    if (reactHook(h)) return;
    if (h.jumpRequest) {
        h.jumpLatch = 1;
        addAlong(h.velocity, cm(40), h.facing);
        h.velocity[2] += cm(44);
        h.setAnimation(15, kPlayLoopForward);
        h.setState(HeroJump);
        h.fallStartZ = h.physPosition.z;
        return;
    }
    const int32_t current = h.currentAnimationId();
    if (isActionPressed(kRowUseItem) && canThrowKnife(h) && (current == 89 || current == 88 || current == 122)) {
        h.knifeThrowRequest = 1;
        h.knifeThrowStyle = 1;
        h.setAnimation(h.padHeld ? 382 : 383, kPlayLoopForward);
    }
    if (h.padHeld) {
        if (!h.starHeld) {
            h.stateTimer = 0;
            return;
        }
        if (h.currentAnimationId() != 89) h.setAnimation(89, kPlayLoopForward);
        h.steerToward(h.padHeading);
        return;
    }
    // With the pad idle the pose is set again when the animation has run out, when the headings
    // differ or when he was still walking in 89. Otherwise it is left to play on instead of
    // restarting each frame.
    if (h.animationEnded || h.targetHeading != h.padHeading || h.currentAnimationId() == 89) {
        h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
        h.setAnimation(beamStandPose(h), kPlayLoopForward);
    }
}

void reactBeamStop(Hero& h) {
    // The beam must be wider than 18 cm here, while reactBalance ends the balance below 18 cm. A
    // beam of exactly that width can't be entered this way but is not thrown off either.
    if (!h.starHeld || !h.standingNode || shorterSide(*h.standingNode) <= kNarrowBeam) return;
    h.stateTimer = 20;
    h.setAnimation(121, kPlayLoopForward);
    h.setState(HeroBalance);
}

// Puts him `offset` beyond the side of his node that a quadrant names.
void placeBeyondSide(Hero& h, const CollisionBox& node, int32_t quadrant, int32_t offset) {
    boxEdgePoint(h.physPosition, node, quadrantHeading(quadrant), offset, 0);
}

bool roomBeyondSide(const Hero& h, const CollisionBox& node, int32_t quadrant) {
    // Tried on a copy at his present height, so a refusal moves nothing. The 0.375 m asked for is
    // more than the 25 cm at which placeBeyondSide then puts him.
    Vec3 p = h.physPosition;
    boxEdgePoint(p, node, quadrantHeading(quadrant), kRoomBeyondSide, 0);
    return h.canStandAt(p.x, p.y, p.z) != 0;
}

// A sideways pad moves him along the ledge.
void sideJumpByPad(Hero& h, int32_t quadrant) {
    const int32_t held = heldQuadrant(h);
    // The mask lets the neighbours wrap: at quadrant 3 the held quadrant 0 is the next one and
    // jumps mirrored. A pad straight ahead or straight back does nothing.
    if (held == ((quadrant + 1) & 3)) h.sideJump(held, 1);
    else if (held == ((quadrant - 1) & 3)) h.sideJump(held, 0);
}

void reactRaised(Hero& h) {
    CollisionBox* node = h.standingNode;
    if (h.jumpRequest && node && node->kind == kBoxKindBeam) {
        h.jumpLatch = 1;
        placeBeyondSide(h, *node, headingQuadrant(h), cm(25));
        // Raised, he is 180 cm above his hanging position, as reactHangOnBeam put him. Both ways
        // out, this jump and the return to the hang below, take the same 180 cm off again.
        h.physPosition.z -= cm(180);
        addAlong(h.velocity, cm(48), h.facing);
        h.velocity[2] += cm(44);
        h.setAnimation(15, kPlayLoopForward);
        h.setState(HeroJump);
        h.fallStartZ = h.physPosition.z;
        return;
    }
    const int32_t held = heldQuadrant(h), q = headingQuadrant(h);
    // Ahead and back both keep him raised; a quarter to either side lets him down, as does
    // releasing the pad or the held button.
    const bool sideways = held != q && !opposite(held, q);
    if (!h.starHeld || !h.padHeld || sideways) {
        h.setAnimation(24, kPlayLoopForward);
        h.setState(HeroHang);
        h.physPosition.z -= cm(180);
    } else if (h.animationEnded) {
        h.setAnimation(118, kPlayLoopForward);
    }
}

void reactHangOnBeam(Hero& h, CollisionBox& node) {
    const int32_t q = headingQuadrant(h);
    // A jump without room beyond the beam is not refused outright: the code goes on to the pad
    // below.
    if (h.jumpRequest && roomBeyondSide(h, node, q)) {
        h.jumpLatch = 1;
        placeBeyondSide(h, node, q, cm(25));
        addAlong(h.velocity, cm(32), h.facing);
        h.velocity[2] += cm(44);
        h.setAnimation(15, kPlayLoopForward);
        h.setState(HeroJump);
        return;
    }
    if (!h.padHeld) return;
    const int32_t target = quadrantIndex(h.targetHeading);
    if (h.pressedQuadrant == target) {
        const Vec3& p = h.physPosition;
        if (shorterSide(node) > kNarrowBeam && h.canStandAt(p.x, p.y, p.z + cm(189))) {
            // Onto the beam he turns a quarter from the direction pressed, so that he faces along
            // it. Pressed 1 gives 4096, which wraps to 0; pressed 0 gives 3072.
            int32_t heading = (h.pressedQuadrant + 3) * 1024;
            if (heading >= 4096) heading -= 4096;
            h.facing = h.targetHeading = heading;
            h.physPosition.z += cm(180);
            h.setAnimation(92, kPlayLoopForward);
            h.setState(HeroVaultUp);
        }
    } else if (h.pressedQuadrant >= 0 && opposite(h.pressedQuadrant, target)) {
        if (!h.starHeld) {
            if (roomBeyondSide(h, node, target)) {
                // The heading is reversed but the side is named by the old one, so he passes to
                // the far side of the beam and looks back at it. Without room there he stays.
                h.targetHeading = (h.targetHeading + 2048) & 4095;
                placeBeyondSide(h, node, target, cm(25));
            }
        } else if (h.currentAnimationId() != 118) {
            h.physPosition.z += cm(180);
            h.setAnimation(118, kPlayLoopForward);
            h.setState(HeroRaisedOnBeam);
        }
    } else {
        sideJumpByPad(h, target);
    }
}

void reactHang(Hero& h) {
    CollisionBox* node = h.standingNode;
    if (node && node->kind == kBoxKindBeam) {
        reactHangOnBeam(h, *node);
        return;
    }
    // On a node that is no beam, jump and the pad pressed ahead both try the vault. A jump press
    // ends the frame even if the vault finds no room.
    if (h.jumpRequest) {
        h.tryVaultUp();
        return;
    }
    if (!h.padHeld) return;
    const int32_t q = headingQuadrant(h);
    if (h.pressedQuadrant == q) h.tryVaultUp();
    else if (h.pressedQuadrant >= 0 && opposite(h.pressedQuadrant, q)) h.dropOffEdge();
    else sideJumpByPad(h, q);
}

// Up or down a hang face while the pad points at or away from it.
bool climbFace(Hero& h) {
    // True means that the vertical speed was set, 18 cm up or down. A sideways pad returns false
    // and leaves the velocity as it was.
    if (!h.padHeld) return false;
    const int32_t held = heldQuadrant(h), q = headingQuadrant(h);
    if (held == q) h.velocity[2] = cm(18);
    else if (opposite(held, q)) h.velocity[2] = -cm(18);
    else return false;
    return true;
}

void reactHangFaceHold(Hero& h) {
    if (tryWallJump(h, cm(30), cm(kWallJumpLaunchCm))) return;
    if (!climbFace(h)) return;
    h.setAnimation(81, kPlayLoopForward);
    h.setState(HeroHangFaceClimb);
}

void reactHangFaceClimb(Hero& h) {
    // He returns to the hold when the pad is released and the animation has run out. Until then
    // the last velocity stays, so a step that was begun is finished.
    if (climbFace(h) || h.padHeld || !h.animationEnded) return;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    h.setState(HeroHangFaceHold);
    h.setAnimation(77, kPlayLoopForward);
}

void letGoOfWall(Hero& h) {
    letGo(h);
    h.standingGround = h.groundRecord;
    startFall(h, 22);
}

// The climb step's animation alternates between two.
int32_t alternateStep(Hero& h, int32_t first, int32_t second) {
    // The state timer serves as a two-way switch: 0 gives the first animation and leaves 1,
    // anything else gives the second and leaves 0. It flips before tryStartClimb is called, so a
    // refused step flips it too.
    const bool wasZero = h.stateTimer == 0;
    h.stateTimer = wasZero ? 1 : 0;
    return wasZero ? first : second;
}

// At the top of a climbable wall he pulls himself over its edge.
void climbOverTop(Hero& h) {
    const CollisionBox* node = h.standingNode;
    // Reached when the step up finds no climbable wall. The top must be less than 292 cm above
    // him, or there is nothing in reach to pull himself over.
    if (!node || static_cast<int64_t>(node->maxZ) - h.physPosition.z >= cm(292)) return;
    Vec3 edge = h.physPosition;
    boxEdgePoint(edge, *node, quadrantHeading(headingQuadrant(h)), -cm(8), 0);
    const int32_t beyondX = edge.x + dir4X(h.facing) * cm(52), beyondY = edge.y + dir4Y(h.facing) * cm(52);
    // He must fit on top both 8 cm inside the edge and 52 cm further on; nothing is moved until
    // both are free. He is then put at hanging height below the top, the position from which
    // tryVaultUp looks up and ahead.
    if (!h.canStandAt(edge.x, edge.y, node->maxZ) || !h.canStandAt(beyondX, beyondY, node->maxZ)) return;
    h.physPosition.x = edge.x;
    h.physPosition.y = edge.y;
    h.physPosition.z = node->maxZ - kHangBelowTop;
    h.velocity[2] = 0;
    h.tryVaultUp();
}

// Sideways along the wall, or a leap with the jump key.
void climbSideways(Hero& h, int32_t quadrant, int32_t stepAnimation, int32_t leapAnimation) {
    const int32_t heading = quadrantHeading(quadrant);
    if (!h.jumpRequest) {
        // The velocity is set first because tryStartClimb probes the wall one velocity step ahead
        // of him.
        setAlong(h, cm(64), heading);
        h.tryStartClimb(stepAnimation);
        return;
    }
    h.jumpLatch = 1;
    // The leap is tested where it would end, 128 cm along the wall and 25 cm back from it. He must
    // fit there and the wall must still be climbable; otherwise he stays, with the jump press used
    // up.
    const int32_t px = h.physPosition.x + dir4X(heading) * cm(128) - dir4X(h.facing) * cm(25);
    const int32_t py = h.physPosition.y + dir4Y(heading) * cm(128) - dir4Y(h.facing) * cm(25);
    if (!h.canStandAt(px, py, h.physPosition.z) || h.canClimbWallAt(h.facing, px, py, h.physPosition.z + h.velocity[2]) != 0)
        return;
    setAlong(h, cm(128), heading);
    h.setAnimation(leapAnimation, kPlayLoopForward);
    h.setState(HeroWallSideLeap);
}

void reactWallClimb(Hero& h) {
    const bool left = isActionHeld(kRowHoldLeft) != 0, right = isActionHeld(kRowHoldRight) != 0;
    if (h.currentAnimationId() == 237 && (left || right)) {
        h.stateTimer = 50;
        h.setAnimation(left ? 251 : 254, kPlayLoopForward);
        h.setState(left ? HeroWallHoldLeft : HeroWallHoldRight);
        return;
    }
    if (!h.padHeld) {
        // Jumping off the wall needs an idle pad and neither hold key. With the pad held, the jump
        // key means a leap sideways or letting go instead.
        if (!left && !right) tryWallJump(h, cm(30), cm(kWallJumpLaunchCm));
        return;
    }
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    const int32_t held = heldQuadrant(h), q = headingQuadrant(h);
    if (held == q) {
        h.velocity[2] = cm(64);
        // No wall to climb one step up may mean that the top is near, so he tries to get over it.
        if (!h.tryStartClimb(alternateStep(h, 157, 156))) climbOverTop(h);
    } else if (opposite(held, q)) {
        if (h.jumpRequest) {
            h.jumpLatch = 1;
            letGoOfWall(h);
            return;
        }
        h.velocity[2] = -cm(64);
        // Where the climbable wall ends below him, a step down lets him drop.
        if (!h.tryStartClimb(alternateStep(h, 154, 155))) letGoOfWall(h);
    } else if (held == ((q + 1) & 3)) {
        climbSideways(h, held, 158, 245);
    } else {
        climbSideways(h, held, 159, 244);
    }
}

void reactWallHold(Hero& h) {
    const bool left = h.state == HeroWallHoldLeft;
    // He hangs on as long as the key of his side is held; the other side's key makes no
    // difference.
    if (isActionHeld(left ? kRowHoldLeft : kRowHoldRight)) return;
    h.setAnimation(left ? 253 : 256, kPlayLoopForward);
    h.setState(HeroWallClimb);
}

// A pad turned well away from the character he bumped into walks him off.
void reactBump(Hero& h) {
    if (!h.padHeld) return;
    int32_t pad = h.padHeading & 4095, bump = h.bumpHeading & 4095;
    // Headings on either side of zero are brought together before they are compared. Pad 3584 and
    // bump 512 become 3584 and 4608, 1024 apart, so he stays; unwrapped they would seem 3072
    // apart. More than 1536, three eighths of a circle, sets him off.
    if (pad >= 3072 && bump <= 1024) bump += 4096;
    else if (bump >= 3072 && pad <= 1024) pad += 4096;
    const int32_t apart = pad > bump ? pad - bump : bump - pad;
    if (apart <= 1536) return;
    h.targetHeading = h.padHeading;
    if (walkMode(h)) startWalk(h);
    else startRun(h);
}

void reactCarryWalk(Hero& h) {
    if (h.padHeld) {
        h.steerToward(h.padHeading);
        return;
    }
    h.setAnimation(124, kPlayLoopForward);
    h.setState(HeroCarryStand);
    stopMoving(h);
}

void reactCarryStand(Hero& h) {
    if (isActionPressed(kRowContext)) {
        h.setAnimation(127, kPlayLoopForward);
        h.setState(HeroThrowCarried);
        return;
    }
    if (!h.padHeld) return;
    h.targetHeading = h.padHeading;
    if (turnOnTheSpot(h, HeroCarryWalk, HeroCarryStand)) return;
    setAlong(h, speed(h, 5), h.padHeading);
    h.setAnimation(123, kPlayLoopForward);
    h.setState(HeroCarryWalk);
}

// Only straight at the heavy object or straight away from it counts.
void reactHeavy(Hero& h) {
    const bool ahead = h.padHeld && h.padHeading == h.facing;
    const bool back = h.padHeld && h.padHeading != h.facing;
    if (h.state == HeroPushHeavy) {
        if (ahead) {
            addAlong(h.acceleration, speed(h, 5), h.facing);
        } else {
            h.setAnimation(274, kPlayLoopForward);
            h.setState(HeroHoldHeavy);
            stopMoving(h);
        }
    } else if (h.state == HeroPullHeavy) {
        if (back) {
            addAlong(h.acceleration, speed(h, 5), h.padHeading);
        } else {
            h.setAnimation(299, kPlayLoopForward);
            h.setState(HeroHoldHeavy);
            stopMoving(h);
        }
    } else if (h.currentAnimationId() == 274) {
        if (isActionPressed(kRowContext)) {
            h.setAnimation(275, kPlayLoopForward);
            h.setState(HeroLetGoHeavy);
        } else if (back) {
            setAlong(h, -speed(h, 5), h.padHeading);
            h.setAnimation(298, kPlayLoopForward);
            h.setState(HeroPullHeavy);
        } else if (ahead) {
            setAlong(h, speed(h, 5), h.padHeading);
            h.setAnimation(128, kPlayLoopForward);
            h.setState(HeroPushHeavy);
        }
    }
}

// A sliding object is carried only so long; then he puts it down.
constexpr int32_t kSlideCarryFrames = 3029;

void reactSlideCarry(Hero& h) {
    // Subtracted as unsigned, so a frame counter that has wrapped still gives the right span. The
    // object is put down once the span exceeds the limit; at exactly 3029 frames he still has it.
    const uint32_t carried = static_cast<uint32_t>(gGame ? gGame->frameCounter : 0) - static_cast<uint32_t>(h.carryStartFrame);
    if (gGame && static_cast<int32_t>(carried) > kSlideCarryFrames) {
        h.releaseCarriedObject(0, 0, 1);
        h.playStandAnimation(1);
        h.setState(HeroStand);
        return;
    }
    if (h.state == HeroSlideCarryWalk) {
        if (h.padHeld) {
            h.steerToward(h.padHeading);
        } else {
            h.setAnimation(143, kPlayLoopForward);
            h.setState(HeroSlideCarryStand);
        }
        return;
    }
    if (h.state == HeroSlideCarryStand) {
        if (isActionPressed(kRowContext)) {
            h.setAnimation(152, kPlayLoopForward);
            h.setState(HeroThrowSlide);
            return;
        }
        if (!h.padHeld) return;
        h.targetHeading = h.padHeading;
        if (turnOnTheSpot(h, HeroSlideCarryWalk, HeroSlideCarryStand)) return;
        if (h.jumpRequest) {
            if (walkMode(h)) startJump(h, cm(12), cm(36), 8, 0);
            else startJump(h, cm(16), cm(44), 15, 0);
            h.releaseCarriedObject(0, 0, 1);
        } else if (walkMode(h)) {
            setAlong(h, speed(h, 5), h.padHeading);
            h.setAnimation(141, kPlayLoopForward);
            h.setState(HeroSlideCarryWalk);
        } else {
            setAlong(h, speed(h, 20), h.padHeading);
            h.setAnimation(142, kPlayLoopForward);
            h.setState(HeroSlideCarryRun);
        }
        return;
    }
    if (!h.onGroundByte) return;
    if (h.jumpRequest) {
        // The object is let go before the jump is worked out, so a jump that reactRunJump refuses
        // costs him the object as well.
        h.releaseCarriedObject(0, 0, 1);
        reactRunJump(h);
    } else if (h.padHeld) {
        reactRunPad(h, 141);
    } else {
        h.velocity[0] /= 2;
        h.velocity[1] /= 2;
        h.velocity[2] = 0;
        h.playStandAnimation(143);
        h.setState(HeroSlideCarryStand);
    }
}

// After death or failure the wait can be cut short while the box shows.
void reactDead(Hero& h) {
    constexpr int32_t kRowSkipWait = 18;
    if (isActionPressed(kRowSkipWait) && h.level && h.level->messageBoxState != 0) h.stateTimer = 0;
}

void reactAimThrow(Hero& h) {
    h.targetHeading = h.padHeading;
    // While the button is held he just aims along the pad; the release throws. A target found then
    // replaces the pad's heading with his facing plus its angle.
    if (isActionHeld(kRowUseItem)) return;
    int32_t angle = 0;
    h.throwTarget = h.findThrowTarget(angle);
    if (h.throwTarget) h.targetHeading = (h.facing + angle) & 4095;
    h.setAnimation(295, kPlayLoopForward);
    h.setState(HeroThrowItem);
}

// Letting go of the rope; it cannot be grabbed again for 20 frames.
void releaseRope(Hero& h, Rope& rope) {
    rope.holder = nullptr;
    rope.grabTimer = 20;
    h.heldRope = nullptr;
    h.ropeActive = 0;
}

constexpr int32_t kSwingStep = 57344;          // 0.875

void reactRope(Hero& h) {
    h.ropeSwing = 0;
    Rope* rope = h.heldRope;
    if (!rope) return;
    if (h.jumpRequest) {
        h.jumpLatch = 1;
        // The push goes along the old facing, and the rope is kicked back afterwards. Since the
        // speed is already in the velocity, launchAlongHeading is called with zeros, for its
        // animation and its bookkeeping of state, chain, node and fall height.
        Vec3 push{0, cm(kRopeJumpForwardCm), cm(kRopeJumpLaunchCm)};
        if (rope->swingVelocity > 0) rope->addSwingVelocity(push);
        addAlong(h.velocity, push.y, h.facing);
        h.velocity[2] += push.z;
        rope->swingVelocity -= 16 * 65536;
        releaseRope(h, *rope);
        h.facing = h.targetHeading;
        launchAlongHeading(h, 0, 0, 129, 0);
        return;
    }
    if (!h.padHeld) return;
    const int32_t held = heldQuadrant(h);
    const bool hanging = h.currentAnimationId() == 130;
    // Quadrants 2 and 0 of the pad climb down and up whichever way he faces, so the swing is left
    // to the other two. Climbing waits until 130 plays.
    if (held == 2) {
        if (hanging && rope->climbDown() == 0) h.setAnimation(131, kPlayLoopForward);
    } else if (held == 0) {
        if (!hanging) return;
        const int32_t climbed = rope->climbUp();
        if (climbed == 0) {
            h.setAnimation(134, kPlayLoopForward);
        } else if (climbed == -1) {
            releaseRope(h, *rope);
            startFall(h, 19);
        }
    } else if (held == headingQuadrant(h)) {
        // The swing grows or shrinks by 0.875 a frame and is held within the rope's limit on both
        // sides.
        rope->swingVelocity = std::min(rope->swingVelocity + kSwingStep, kRopeMostSwing);
        h.ropeSwing = 1;
    } else {
        rope->swingVelocity = std::max(rope->swingVelocity - kSwingStep, -kRopeMostSwing);
        h.ropeSwing = -1;
    }
}

// The last blow of a fight's finish lands on the button.
void reactKillFinish(Hero& h, ButtonMask pressed) {
    // One bit of the mask is enough, so state 62 accepts three buttons where 61 accepts one.
    const ButtonMask wanted = h.state == 61 ? 0x100 : 0x340;
    Entity* target = h.attacker;
    if (!(pressed & wanted) || !target) return;
    // Only a character of the level's character list can be finished.
    if (target->listIndex == kListNpcs) {
        Npc* npc = static_cast<Npc*>(target);
        npc->die(340);
        npc->setHealth(0);
    }
    requestSound(16);
    h.setState(60);
    h.setAnimation(338, kPlayLoopForward);
    h.attacker = nullptr;
}

}  // namespace

void Hero::reactToButtons(ButtonMask&, ButtonMask& pressed) {
    // States that share a function are told apart inside it by state. One without a case here
    // takes nothing from the buttons.
    switch (state) {
        case HeroStand:
        case HeroFightStand: reactStand(*this); break;
        case HeroCrouch: reactCrouch(*this); break;
        case HeroWalk:
        case HeroFightWalk: reactWalk(*this); break;
        case HeroRun:
        case HeroSheatheRunning:
        case HeroDrawRunning:
        case HeroFightRun: reactRun(*this); break;
        case HeroJump:
        case HeroFall: reactJumpOrFall(*this); break;
        case HeroWallRun: reactWallRun(*this); break;
        case HeroHardLanding: reactLanding(*this); break;
        case HeroWallRunUp: reactWallRunUp(*this); break;
        case HeroPairedGrab: reactPairedGrab(*this); break;
        case HeroBalance: reactBalance(*this); break;
        case HeroBeamTurn: reactBeamStop(*this); break;
        case HeroRaisedOnBeam: reactRaised(*this); break;
        case HeroHang: reactHang(*this); break;
        case HeroHangFaceHold: reactHangFaceHold(*this); break;
        case HeroHangFaceClimb: reactHangFaceClimb(*this); break;
        case HeroWallClimb: reactWallClimb(*this); break;
        case HeroWallHoldLeft:
        case HeroWallHoldRight: reactWallHold(*this); break;
        case HeroBump: reactBump(*this); break;
        case HeroCarryWalk: reactCarryWalk(*this); break;
        case HeroCarryStand: reactCarryStand(*this); break;
        case HeroPushHeavy:
        case HeroPullHeavy:
        case HeroHoldHeavy: reactHeavy(*this); break;
        case HeroSlideCarryWalk:
        case HeroSlideCarryStand:
        case HeroSlideCarryRun: reactSlideCarry(*this); break;
        case HeroDead:
        case HeroFailed: reactDead(*this); break;
        case HeroAimThrow: reactAimThrow(*this); break;
        case HeroOnRope: reactRope(*this); break;
        case 61:
        case 62: reactKillFinish(*this, pressed); break;
        default: break;
    }
}

// The hero's input step: the jump latch and input block, the pad heading,
// the pressed quadrant, the camera lead, trap-area and blend-group prompts,
// the walk and blend modes, gravity, the quick draw, the fight input and
// then the reactions of the state.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroActionRows.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/screens/Input.h"
#include "level/Level.h"

#include <cstdlib>

namespace {

// Either key counts as the jump, and handleInput strips both together when jumping is blocked.
constexpr ButtonMask kJumpKeys = Button::Action | Button::Digit5;


// The shortest turn between two headings, 0..2048.
inline int32_t turnBetween(int32_t a, int32_t b) {
    // The mask wraps a negative or overlong difference into one turn: 100 against 4000 gives
    // -3900, which becomes 196.
    const int32_t d = (a - b) & 4095;
    return d > 2048 ? 4096 - d : d;
}

}  // namespace

// With no direction held it returns the facing and leaves padHeld at 0, so callers must test
// padHeld to tell idle from straight ahead.
int32_t Hero::readPadHeading(ButtonMask held) {
    padHeld = 0;
    int32_t pad = facing;
    if (held == 0) return pad;
    padHeld = 1;
    const bool left = isActionHeld(kRowLeft), right = isActionHeld(kRowRight);
    const bool up = isActionHeld(kRowUp), down = isActionHeld(kRowDown);
    // Left wins over right and up over down when opposite keys are held together. The headings lie
    // 512 apart, so up and left give 2560, midway between up at 2048 and left at 3072.
    if (left) pad = up ? 2560 : down ? 3584 : 3072;
    else if (right) pad = up ? 1536 : down ? 512 : 1024;
    else if (up) pad = 2048;
    else if (down) pad = 0;
    else padHeld = 0;
    // Wrapped for any offset: a saved or scripted one may be negative.
    if (padHeld) pad = (pad + cameraHeadingOffset) & 4095;
    return pad;
}

int32_t Hero::readPressedQuadrant(ButtonMask pressed) const {
    if (pressed == 0) return -1;
    int32_t q;
    if (isActionPressed(kRowLeft)) q = 3;
    else if (isActionPressed(kRowRight)) q = 1;
    else if (isActionPressed(kRowUp)) q = 2;
    else if (isActionPressed(kRowDown)) q = 0;
    else return -1;
    if (cameraHeadingOffset != 0) {
        // The half quadrant added before the shift rounds to the nearest one. With an offset of
        // 600, left gives 600 + 3072 = 3672, then 4184 >> 10 = 4, which the mask turns into
        // quadrant 0.
        int32_t turned = cameraHeadingOffset + q * 1024;
        if (turned >= 4096) turned -= 4096;
        q = ((turned + 512) >> 10) & 3;
    }
    return q;
}

void Hero::updateCameraLead() {
    // The product is positive only when both headings lean to the same side in x, so a heading
    // without an x part also counts as against.
    padAgainstFacing = dir8X(facing) * dir8X(padHeading) < 1 ? 1 : 0;
    if (padAgainstFacing && !(state >= 25 && state <= 30)) turnCounter = turnTimer = 0;
    if (state == HeroStand && dir8X(padHeading) != 0 && !movedWithNode && currentAnimationId() != 145) {
        turnTimer = 0;
        if (turnCounter > 5) turnCounter = 5;
    }
}

// Only a blend group ends the scan and returns true. A barge target merely fills its slot while
// the scan goes on, so the last match in the list wins.
bool Hero::scanBlendGroups() {
    Level* lv = level;
    if (!lv || trapAreaGrace != 0) return false;
    Entity** list = lv->lists[kListNpcs];
    for (int32_t i = 0; list && i < lv->listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(list[i]);
        if (!npc || !npc->isLive()) continue;
        const int64_t dx = static_cast<int64_t>(npc->x) - x, dy = static_cast<int64_t>(npc->y) - y;
        const int64_t dz = static_cast<int64_t>(npc->z) - z;
        if ((npc->classMask & 1) && (npc->variant == 20 || npc->variant == 21) && std::llabs(dz) <= 70 &&
            std::llabs(dx) <= 249 && std::llabs(dy) <= 249) {
            lv->requestActionPrompt(23);
            return true;
        }
        if (state == HeroRun && (npc->classMask & 64) && !(npc->flags & kEntityInvulnerable) && std::llabs(dz) <= 70 &&
            std::llabs(dx) <= 200 && std::llabs(dy) <= 200) {
            // The sum may pass 4095, which turnBetween wraps. The limit of 341 is about 30 degrees
            // to either side of his facing.
            const int32_t bearing = atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024;
            if (turnBetween(bearing, facing) <= 341) {
                lv->requestActionPrompt(23);
                targetSlots[kBargeTargetSlot] = npc;
            }
        }
    }
    return false;
}

void Hero::chooseModes(bool nearBlendGroup) {
    // Both modes are rebuilt on each call, so they end as soon as their key or condition does.
    modeFlags &= ~(kHeroWalkMode | kHeroBlending);
    const bool blendState = state == HeroStand || state == HeroFightStand || state == HeroWalk ||
                            state == HeroFightWalk || state == HeroRun || state == HeroFightRun;
    if (nearBlendGroup && isActionHeld(kRowContext) && blendState) {
        modeFlags |= kHeroWalkMode | kHeroBlending;
        if (weapon != kNoItem) {
            sheatheWeapon();
            selectWeapon(2, 0);
            weaponDrawn = 0;
        }
        const int32_t anim = currentAnimationId();
        // Changing only from another animation keeps a running blend loop from restarting on each
        // step.
        if (anim != 220 && anim != 210) {
            setAnimation(state == HeroStand || state == HeroFightStand ? 220 : 210, 17);
        }
    } else if ((modeFlags & kHeroTrapSlowed) || (isActionHeld(kRowWalk) && !isInFightMode())) {
        modeFlags |= kHeroWalkMode;
    }
    // This comes last so that the grace frames override both the slowing and the walk key.
    if (trapArea && trapAreaGrace > 0) modeFlags &= ~kHeroWalkMode;
}

void Hero::quickDraw() {
    if (state != HeroStand && state != HeroWalk && state != HeroRun) return;
    if (modeFlags & kHeroBlending) return;
    if (!isActionPressed(kRowDrawSword) && !isActionPressed(kRowAttack)) return;
    if (weapon == kItemKnives || weapon == kItemArrows || weapon == kItemBombs || weapon == kItemFireballs || !ownsSword())
        return;
    weaponDrawn = 1;
    // The stance is looked up from the old state, so this must precede setState.
    const DrawnStance drawn = drawnStance(state);
    switchAnimationKeepTime(drawn.animation, 17);
    setState(drawn.state);
    drawWeapon();
    selectWeapon(2, 1);
}

void Hero::handleInput(ButtonMask& held, ButtonMask& pressed) {
    // The latch clears only once both keys are up, and this is tested before a block strips them.
    // A key held through a block therefore causes no jump until it is released and pressed again.
    if (!(held & kJumpKeys)) jumpLatch = 0;
    const bool blocked = maxJumpChain == -1 || (level && level->inputLockFrames > 0) || trapArea;
    if (blocked) {
        jumpLatch = 1;
        held &= ~kJumpKeys;
        pressed &= ~kJumpKeys;
    }
    jumpRequest = !jumpLatch && (held & kJumpKeys) ? 1 : 0;
    if (state == HeroTakedown || state == HeroKillMove || state == HeroShove || state == HeroSheathe ||
        state == HeroDraw || state == 108) {
        // The jump request is already updated here, but the pad heading, modes and acceleration
        // keep their previous values.
        return;
    }

    padHeading = readPadHeading(held);
    if (state == HeroPushHeavy || state == HeroPullHeavy || state == HeroHoldHeavy) {
        // Only straight ahead and straight back count.
        int32_t back = facing + 2048;
        if (back > 4095) back -= 4096;
        // Facing 1024, a pad at 1536 snaps to 1024 and one at exactly 3072 counts as back, while
        // 2560 drops padHeld.
        if (std::abs(facing - padHeading) <= 512) padHeading = facing;
        else if (padHeading != back) padHeld = 0;
    }
    pressedQuadrant = readPressedQuadrant(pressed);
    updateCameraLead();
    if ((state == HeroWalk || state == HeroRun) && trapArea) {
        if (level) level->requestActionPrompt(gGame && (gGame->frameCounter & 4) ? 23 : 24);
        // Set before chooseModes, so the grace already lifts the walk mode in this step.
        if (isActionPressed(kRowContext)) trapAreaGrace = 4;
    }
    chooseModes(scanBlendGroups());
    starHeld = (held & Button::Star) ? 1 : 0;
    padOpposite = std::abs(squaredHeading(facing) - squaredHeading(padHeading)) == 2048 ? 1 : 0;
    acceleration[0] = acceleration[1] = 0;
    acceleration[2] = kHeroGravity;
    quickDraw();
    // Counts consecutive steps with the key held while staggered; releasing it or leaving the
    // state starts again from 0.
    walkKeyFrames = state == HeroStaggered && isActionHeld(kRowCounter) ? walkKeyFrames + 1 : 0;
    if (isInFightMode()) handleFightInput(held, pressed, padHeading);
    reactToButtons(held, pressed);
}

// The hero's health, the hits he takes and how he reacts to them, falls and
// landings, death, the knife throw, the throw target and the sword sweep.
#include "characters/hero/Hero.h"

#include "actors/npc/Npc.h"
#include "actors/objects/Prop.h"
#include "actors/objects/Rope.h"
#include "characters/EightDirectionTable.h"
#include "characters/hero/HeroSteps.h"
#include "characters/hero/HeroUnits.h"
#include "core/Game.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/update/AlarmState.h"
#include "platform/Platform.h"

#include <algorithm>

namespace {

// Fall damage by difficulty, one column per metre of drop from 4 m, the
// last for 11 m and more.
constexpr int16_t kFallDamage[3][8] = {
    {-20, -40, -80, -100, -150, -200, -250, -300},
    {-20, -50, -80, -110, -140, -170, -195, -200},
    {-10, -20, -30, -40, -50, -60, -80, -100},
};
// Heights here are 16.16 fixed-point metres, so shifting a drop right by 16 gives whole metres. A
// drop of exactly this much already costs health, because the tests below use less than.
constexpr int32_t kHarmlessDrop = 0x40000;  // 4 m

constexpr int32_t kDyingAnimations[] = {207, 208, 209, 227, 236, 246, 257, 279, 281, 303, 311, 312, 313, 433, 457};

constexpr int32_t kFallStartSpeed = -20971;     // 0.32 m per frame down
constexpr int32_t kRopeLetGo = 0x100000;        // 16 angle units per tick
constexpr int32_t kKnifeReach = 7864;           // world units ahead

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Falls back to 0 without a game or its progress and clamps to 0..2, because the result is used
// directly as the row of kFallDamage.
int32_t difficulty() {
    const Progress* p = gGame ? gGame->progress : nullptr;
    return p ? std::clamp<int32_t>(p->difficulty, 0, 2) : 0;
}

// The game's millisecond time: the tick count less the paused milliseconds.
uint32_t gameMilliseconds() {
    const uint32_t now = platform::tickCount();
    return gGame ? gGame->clock.gameTime(now) : now;
}

void addNoiseAt(Level* level, const Entity& e) {
    if (level && level->alarm) level->alarm->addNoise(4, e.x, e.y, e.z);
}

}  // namespace

bool isDyingAnimation(int32_t id) {
    return std::find(std::begin(kDyingAnimations), std::end(kDyingAnimations), id) != std::end(kDyingAnimations);
}

int32_t Hero::setHealth(int32_t value) {
    const int32_t maximum = Character::setHealth(value);
    if (gGame) gGame->updateHealthGauge();
    return maximum;
}

int32_t Hero::addHealth(int32_t delta) {
    const int32_t maximum = Character::addHealth(delta);
    if (gGame) gGame->updateHealthGauge();
    return maximum;
}

// The amount is a signed delta handed to addHealth as it is, so a loss must come in as a negative
// number, the way kFallDamage holds it. With health at zero or below nothing more happens, so a
// further hit cannot repeat the cry.
void Hero::loseHealth(int32_t amount, int32_t type) {
    if (health <= 0) return;
    addHealth(amount);
    // Started only from a negative counter, so hits that arrive while it is still counting do not
    // set it back to 24.
    if (level && level->damageOverlayCounter < 0) level->damageOverlayCounter = 24;
    if (health <= 0) {
        // An arrow kills without a cry.
        if (type != kDamageArrow) requestSound(type == kDamageFall ? 6 : 5);
    } else {
        if (type == kDamageFall) requestSound(13);
        requestSound(7);
    }
}

// Health is taken before the state is looked at. A hero who is already dying then keeps his state
// and animation, a survivor goes on to reactToHit, and otherwise the state he was hit in picks the
// death.
void Hero::takeDamage(int32_t amount, int32_t type) {
    loseHealth(amount, type);
    if (isDyingOrAfter(state)) return;
    if (health > 0) {
        reactToHit(type);
        return;
    }
    // The state alone chooses how he dies: the paired moves' death
    // animations are never played for him (the test that would choose one
    // never holds).
    const int32_t s = state;
    if (s == 0 || inRange(s, 40, 49) || s == 53 || s == 58 || s == 61 || s == 62 || s == 79 || s == 80) {
        setAnimation(207, kPlayLoopForward);
        setState(HeroDying);
    } else if (inRange(s, 50, 52)) {
        // A sword hit leaves state and animation as they are in these states, although health is
        // already at zero or below.
        if (type == kDamageSword) return;
        setAnimation(207, kPlayLoopForward);
        setState(HeroDying);
    } else if (s == 54) {
        if (type == kDamageSword) return;
        // Only the state changes here; the animation that is playing runs on into the dying state.
        setState(HeroDying);
    } else {
        setAnimation(173, kPlayLoopForward);
        setState(HeroDying);
    }
}

// The groups are tested in order and the first that matches the state decides. A state in no
// group, or a type its group ignores, costs health without interrupting him.
void Hero::reactToHit(int32_t type) {
    const int32_t s = state;
    if (s == 7 || s == 8 || s == 11 || inRange(s, 18, 30) || s == 33) {
        // Knocked off whatever held him up.
        physPosition.z -= kHeroStep;
        startFall(*this, 19);
        // s still holds the state from before startFall, so the rope is recognised whatever the
        // fall has made of state.
        if (s != HeroOnRope) return;
        // Both ends of the link are cleared, the rope's holder and his own heldRope. Clearing just
        // one would leave the other pointing at a partner that has let go.
        if (heldRope) {
            heldRope->swingVelocity -= kRopeLetGo;
            heldRope->holder = nullptr;
            heldRope->grabTimer = 20;
        }
        heldRope = nullptr;
        ropeActive = 0;
        facing = targetHeading;
        onGroundByte = 0;
        standingNode = nullptr;
        jumpChain = 0;
        return;
    }
    if (inRange(s, 40, 49) || s == 53 || s == 58 || s == 79 || s == 80) {
        // These three kinds cost health but do not break off the fight. A heavy strike knocks him
        // down, and the remaining types stagger him.
        if (type == kDamagePlain || type == kDamageSword || type == kDamagePunch) return;
        if (type == kDamageHeavyStrike) {
            startSequence(207, -1, -1, -1);
            setState(HeroKnockedDown);
        } else {
            startSequence(202, -1, -1, -1);
            setState(HeroStaggered);
        }
        return;
    }
    if (s == 50 || s == 52) {
        if (type != kDamageHeavyStrike) return;
        startSequence(207, -1, -1, -1);
        setState(HeroKnockedDown);
        return;
    }
    if (s == 51 || s == 54) {
        // Only the animations change; the state stays 51 or 54.
        if (type == kDamageHeavyStrike) startSequence(312, 313, -1, -1);
        return;
    }
    if (s == 61 || s == 62) {
        setAnimation(341, kPlayLoopForward);
        setState(HeroGuardBroken);
        return;
    }
    if (s == 81 || s == 85) {
        if (heldObject) return;
        carriedObject = nullptr;
        setAnimation(149, kPlayLoopForward);
        setState(HeroStand);
        return;
    }
    if (inRange(s, 82, 84)) {
        // The carried object is tossed ahead.
        tossCarriedObject();
        playStandAnimation(149);
        setState(HeroStand);
        return;
    }
    if (inRange(s, 86, 88)) {
        // The heavy object is put down; over an edge it falls.
        setDownHeavyObject();
        playStandAnimation(149);
        setState(HeroStand);
        return;
    }
    if (s == 6) {
        playStandAnimation(149);
        setState(HeroStand);
        return;
    }
    if (s == 89) {
        if (heldObject) return;
        moveByRootMotion(*this);
        playStandAnimation(149);
        setState(HeroStand);
        return;
    }
    if (inRange(s, 91, 94)) {
        // Each pair is the next state and its animation, indexed by s - 91. A hit in state 93
        // reads row 2 and gives state 4 with animation 151, the same pairing that the next group
        // uses for state 4.
        static const int32_t kNext[4][2] = {{3, 150}, {0, 149}, {4, 151}, {0, 149}};  // 91, 92, 93, 94
        releaseCarriedObject(0, 0, 1);
        setAnimation(kNext[s - 91][1], kPlayLoopForward);
        setState(kNext[s - 91][0]);
        return;
    }
    if (s == 3 || s == 0 || s == 1 || s == 4) {
        setAnimation(s == 3 ? 150 : s == 4 ? 151 : 149, kPlayLoopForward);
        return;
    }
    if (inRange(s, 109, 111)) {
        if ((weapon == 3 || weapon == 4) && carriedObject) {
            // Looked up before the release, which may clear carriedObject. In state 110 the object
            // is thrown with its timer at 0. In 109 and 111 it is let go without speed, its fuse
            // is set, and the level's gauge starts from 0 with that same fuse as its limit.
            Prop* prop = carriedProp(carriedObject);
            if (s == 110) {
                if (prop) prop->timer = 0;
                releaseCarriedObject(-itemThrowSpeed(), kItemThrowLift, 0);
            } else {
                const int32_t fuse = weapon == 4 ? kFireballFuse : kBombFuse;
                if (prop) prop->timer = fuse;
                if (level) {
                    level->heroGauge = 0;
                    level->heroGaugeLimit = fuse;
                }
                releaseCarriedObject(0, 0, 1);
            }
        }
        setState(HeroStand);
    }
}

void Hero::applyFallDamage() {
    // Widened to 64 bits so that the subtraction of two heights cannot overflow.
    const int64_t drop = int64_t{fallStartZ} - standingGroundHeight;
    if (drop < kHarmlessDrop) {
        const int32_t a = currentAnimationId();
        // A short drop costs nothing but still passes through HeroHardLanding. The landing follows
        // from the animation he fell with, and 22 serves for those not listed.
        const int32_t landing = a == 7 ? 10 : a == 11 ? 17 : a == 236 || a == 303 ? 272 : 22;
        setAnimation(landing, kPlayLoopForward);
        setState(HeroHardLanding);
        return;
    }
    // A drop of 6.5 m is 0x68000; less 0x40000 that leaves 0x28000, which shifts down to band 2:
    // -80 on difficulty 0, with landing 17. The cap at 7 keeps longer drops inside the table.
    const int32_t band = static_cast<int32_t>(std::min<int64_t>((drop - kHarmlessDrop) >> 16, 7));
    const int32_t landing = band < 2 ? 10 : band < 7 ? 17 : 110;
    landHard(kFallDamage[difficulty()][band], landing);
}

// Damage comes first because takeDamage may set a state and animation of its own. For a survivor
// the landing then replaces them; a fatal one is finished by endFatalFall.
void Hero::landHard(int32_t amount, int32_t animationId) {
    takeDamage(amount, kDamageFall);
    if (health > 0) {
        setAnimation(animationId, kPlayLoopForward);
        setState(HeroHardLanding);
        return;
    }
    endFatalFall();
}

// Animation 236 is the one die() starts, so if it is already playing he goes straight there.
// Otherwise 173 is played under HeroDying first.
void Hero::endFatalFall() {
    if (currentAnimationId() == 236) {
        die();
    } else {
        setAnimation(173, kPlayLoopForward);
        setState(HeroDying);
    }
    requestSound(6);
}

bool Hero::startFallIfUnsupported(int32_t animationId) {
    // The ground is looked up from kHeroHeight above his position. The gap has to exceed 10 world
    // units before he falls, so small unevenness does not set it off, and a kill move is not
    // broken off.
    const int32_t ground = groundHeightAt(worldToFixed(x), worldToFixed(y), worldToFixed(z) + kHeroHeight);
    if (z - fixedToWorld(ground) <= 10 || state == HeroKillMove) return false;
    velocity[2] = kFallStartSpeed;
    velocity[0] = velocity[1] = 0;
    startFall(*this, animationId);
    return true;
}

void Hero::die() {
    if (level) {
        // The frame count and the closeable flag are written after showMessage, so they hold
        // whatever that call has put there.
        level->showMessage(50, 1, 10, 0);
        // Shown for 105 frames; it cannot be skipped.
        level->messageFrames = 105;
        level->messageCloseable = 0;
    }
    stateTimer = kGameOverWait;
    setAnimation(236, kPlayLoopForward);
    setState(HeroDead);
    if (level) level->deathTime = static_cast<int32_t>(gameMilliseconds());
}

void Hero::throwKnife() {
    // Sine and cosine carry 12 fraction bits, hence the shift. Heading 0 points along -y and 1024,
    // a quarter turn, along +x. The target keeps his own z, so the aim is level.
    const Vec3 target{x + static_cast<int32_t>((int64_t{kKnifeReach} * sinFixed(facing)) >> 12),
                      y - static_cast<int32_t>((int64_t{kKnifeReach} * cosFixed(facing)) >> 12), z};
    Prop* knife = launchProjectile(target, kProjectileKnife, currentAnimationId() == 330 ? 1 : 2);
    if (knife && level) knife->trail = level->takeTrail(facing, Vec3{knife->x, knife->y, knife->z}, 0);
    knifeThrowRequest = 0;
    // Never below none.
    if (itemCounts[kItemKnives] > 0) itemCounts[kItemKnives]--;
    // Throwing the last knife takes the count from 1 to 0 and so deselects the weapon as well.
    if (itemCounts[kItemKnives] <= 0) weapon = kNoItem;
    addNoiseAt(level, *this);
}

// Picks the nearest hostile NPC 300 to 700 units away on the ground, at most 150 above or below,
// and within a quarter turn either side of his heading. With no match it returns null and leaves
// outAngle untouched, so the caller must test the result first.
Character* Hero::findThrowTarget(int32_t& outAngle) {
    if (!level || !level->lists[kListNpcs]) return nullptr;
    Character* best = nullptr;
    // Starts above the outer limit of 490000, which is 700 squared, so the first NPC in range is
    // taken and later ones must be strictly nearer.
    int64_t nearest = 500000;
    for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
        Entity* e = level->lists[kListNpcs][i];
        if (!e || !e->isLive() || (e->flags & kEntityTakenOut) || !(e->classMask & kClassHostile)) continue;
        const int64_t dx = int64_t{e->x} - x, dy = int64_t{e->y} - y, dz = int64_t{e->z} - z;
        if (dz < -150 || dz > 150 || dx < -700 || dx > 700 || dy < -700 || dy > 700) continue;
        const int64_t d = squaredDistance(dx, dy);
        if (d < 90000 || d > 490000) continue;
        int32_t a = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) - heading + 1024) & 4095;
        // Makes the angle signed around his heading: 3900 becomes -196.
        if (a > 2048) a -= 4096;
        if (a < -1024 || a > 1024 || d >= nearest) continue;
        nearest = d;
        best = static_cast<Character*>(e);
        outAngle = a;
    }
    return best;
}

// Each frame of the swing tests only a wedge of the circle around him, and the wedge travels half
// a turn between frames a and c. An NPC is struck on a frame whose wedge covers its bearing.
void Hero::sweepNearby(bool wide) {
    if (!level || !animation || !level->lists[kListNpcs]) return;
    int32_t a = 5, c = 9, radius = 150;
    int32_t f = animation->time >> 10;
    if (wide) {
        const Model* model = animation->model();
        const int32_t frames240 = model ? model->frameCount(240) : 0;
        a = 10;
        c = (frames240 - 1) + 6;
        radius = 300;
        // Animation 280 carries the sweep of 240 on.
        if (currentAnimationId() != 240) f += frames240 - 1;
    }
    // A sweep of 240 too short to run across frames does nothing.
    if (c - a <= 0 || f < a || f > c) return;
    // The check above keeps c - a positive, so this cannot divide by zero. In the narrow sweep the
    // step is 2048 / 4 = 512: v is facing + 1024 at frame 5, facing at frame 7 and facing - 1024
    // at frame 9, and an NPC may lie up to 256 off it.
    const int32_t step = 2048 / (c - a);
    const int32_t v = (facing + 1024 - step * (f - a)) & 4095;
    const int64_t r2 = int64_t{radius} * radius;
    for (int32_t i = 0; i < level->listCounts[kListNpcs]; i++) {
        Npc* npc = static_cast<Npc*>(level->lists[kListNpcs][i]);
        if (!npc || !npc->isLive() || (npc->flags & kEntityInvulnerable) || npc->health <= 0) continue;
        if (inRange(npc->state, 13, 18) || (wide && npc == opponent)) continue;
        const int64_t dx = int64_t{npc->x} - x, dy = int64_t{npc->y} - y, dz = int64_t{npc->z} - z;
        if (dz < -50 || dz > 50 || dx < -radius || dx > radius || dy < -radius || dy > radius) continue;
        if (squaredDistance(dx, dy) > r2) continue;
        const int32_t u = (atan2Fixed(static_cast<int32_t>(dx), static_cast<int32_t>(dy)) + 1024) & 4095;
        int32_t off = (u - v) & 4095;
        // Folds the difference to the shorter way round: 4000 becomes 96.
        if (off > 2048) off = 4096 - off;
        if (off > step / 2) continue;
        // Drawn before it is known to be needed, so each NPC that gets this far uses up one random
        // number in wide sweeps too.
        const int32_t roll = level->random(0, 1000);
        if (!wide && npc->classMask == 2 && npc->combatRow(-1)[3] < roll) continue;
        if (canSee(*npc, 150) == 1) continue;
        // In a wide sweep an NPC in combat mode is struck without further question; the others
        // have to accept the takedown.
        const bool struck = wide && npc->isInCombatMode() ? true : npc->acceptsTakedown(facing, u) != 0;
        if (!struck) continue;

        addNoiseAt(level, *this);
        // u points from the hero to the NPC, so half a turn added to it makes the NPC face him.
        npc->heading = (u - 2048) & 4095;
        if (npc->classMask & (2 | 4 | 8)) {
            const int32_t ns = npc->state;
            const bool ready = !npc->orderHeld && npc->health > 0 && (ns == 1 || ns == 5 || ns == 6 || ns == 8);
            // In a wide sweep class 8 always takes this branch, while 2 and 4 must be in one of
            // the listed states with no order held.
            if (wide && (npc->classMask == 8 || ready)) {
                npc->state = 68;
                npc->setAnimation(208, kPlayLoopForward);
                npc->pairedMove = npc->skill == 2 ? 7 : 8;
            } else {
                npc->state = 64;
                npc->startSequence(202, -1, -1, -1);
            }
        } else if (npc->classMask & 1) {
            npc->knockDown(u);
        }
        requestSound(12);
    }
}

void Hero::playLandingAnimation(const CollisionHit& ground) {
    int32_t landing = 88;
    if (ground.kind == kHitBox && ground.box) {
        // Doubling the quadrant skips the diagonals of the eight-direction tables.
        const int32_t q = quadrantIndex(facing) * 2;
        const CollisionBox& b = *ground.box;
        // Finds the box's longer side, with equal sides counted as along y. Facing along that side
        // gives 88, as does ground that is no box; facing across it gives 122.
        const bool alongX = int64_t{b.maxX} - b.minX > int64_t{b.maxY} - b.minY;
        landing = (alongX ? kEightDirectionX[q] : kEightDirectionY[q]) != 0 ? 88 : 122;
    }
    setAnimation(landing, kPlayLoopForward);
}

// A catch after a fall costs what a landing would, by the whole metres
// dropped (4 m and more; nothing below).
int32_t fallDamageForDrop(int64_t drop) {
    // The result is zero or negative, ready to be used as a health delta. A drop of 5.5 m leaves
    // 0x18000, so band 1 and -50 on difficulty 1.
    if (drop < kHarmlessDrop) return 0;
    const int32_t band = static_cast<int32_t>(std::min<int64_t>((drop - kHarmlessDrop) >> 16, 7));
    return kFallDamage[difficulty()][band];
}

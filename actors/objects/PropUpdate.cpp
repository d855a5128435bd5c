// The prop's tick: the state switch, the idle behaviour of each kind, the
// pickups' flight into the hero and the snake in its basket.
#include "actors/objects/Prop.h"

#include "actors/npc/Npc.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/sound/SoundPlayer.h"
#include "frontend/Progress.h"
#include "graphics/effects/TrailEffect.h"
#include "graphics/models/AnimationPlayer.h"
#include "level/Level.h"
#include "level/collision/CollisionMath.h"
#include "level/collision/CollisionWorld.h"
#include "level/triggers/TriggerZones.h"
#include "platform/Platform.h"

#include <cstdlib>

namespace {

constexpr SoundId kPickupSound = 0;
// A crate within this of the ground stays (0.3 m).
constexpr int32_t kRestingGap = 19660;
// The unit of physPosition and of the ground heights, not of x, y and z, which are world units.
constexpr int32_t kOneMetre = 65536;
constexpr int32_t kJarReach = 47;
constexpr int32_t kFullTurn = 4096;
constexpr int32_t kMarkerHeroHeight = 180;
constexpr int32_t kTargetReach = 100;
constexpr int32_t kKnifeGroup = 2;
// This and kSoundTick are values of the flight timer after its decrement, so the higher one comes
// first: the tutorial event at 4, the sound one tick later at 3.
constexpr int32_t kTutorialTick = 4;
constexpr int32_t kSoundTick = 3;
constexpr int32_t kHealthTutorial = 1;
constexpr int32_t kCollectibleTutorial = 2;
// The heal of each size is the maximum health divided by these.
constexpr int32_t kHealDivisors[5] = {50, 20, 5, 3, 1};

// The snake: beyond 2000 units it hides, within 500 it rises, a calm hero
// may stand 35 frames before it hides again; its bite.
constexpr uint64_t kSnakeSleepSquared = 4000000;
constexpr uint64_t kSnakeWakeSquared = 250000;
constexpr uint32_t kSnakeCalmFrames = 35;
// Animation time runs 1024 to a frame, so the third frame covers 2048 to 3071.
constexpr int32_t kSnakeStrikeTime = 2048;
constexpr int32_t kSnakeBiteDamage = -50;
constexpr int32_t kSnakeDrain = 10;
constexpr int32_t kSnakeLookUp = 100;
constexpr int32_t kSnakeLookReach = 100;
// A quarter of the 4096 full turn.
constexpr int32_t kSnakeLookArc = 1024;
enum SnakeAnimation : int32_t {
    kSnakeSway = 0,
    kSnakeStrike = 1,
    kSnakeSink = 2,
    kSnakeHidden = 3,
    kSnakeRise = 4,
};

// Pickups that arrive close together share one sound, since a request is dropped while the sound
// still plays.
void playUnlessPlaying(SoundId id) {
    if (!isSoundPlaying(id)) requestSound(id);
}

// Tested on arrival, not at the start of the flight: a hero who dies while a pickup is on its way
// gets nothing from it.
bool heroCannotCollect(const Hero& hero) {
    return hero.state == HeroDying || hero.state == HeroDead || hero.state == HeroFailed || hero.health <= 0;
}

// The point the hero's hand holds: the hand matrix's translation turned by
// his heading, world units.
Vec3 heroHandPoint(const Hero& hero) {
    // Without the shared runtime there is no hand matrix, and the hero's own position stands in.
    const SharedRuntime* runtime = gGame ? gGame->sharedRuntime : nullptr;
    if (!runtime) return Vec3{hero.x, hero.y, hero.z};
    // Elements 9 to 11 hold the translation. It is shifted right by 4 before the rotation and
    // again after it, so the hand offset drops 8 bits in all before it is added to the hero's
    // position.
    const int32_t* m = runtime->handMatrix.m;
    const Vec3 hand{m[9] >> 4, m[10] >> 4, m[11] >> 4};
    Matrix world;
    Vec3 turned{};
    rotateByMatrix(hero.buildWorldMatrix(world), hand, turned);
    return Vec3{wrapAdd(hero.x, turned.x >> 4), wrapAdd(hero.y, turned.y >> 4), wrapAdd(hero.z, turned.z >> 4)};
}

// The snake bites as its strike shows the third frame. At the normal step
// (1706 a tick) the time leaps from the second frame to the fourth, so a
// step that passes over the third frame bites too: once a strike either way.
bool strikesThisTick(const Prop& snake) {
    if (!snake.animation) return false;
    const int64_t t = snake.animation->time;
    // Clearing the low ten bits gives the start of the current frame: 2600 becomes 2048 and
    // matches, 3100 becomes 3072 and does not.
    if ((t & ~1023) == kSnakeStrikeTime) return true;
    const int64_t step = gGame && gGame->sharedRuntime ? gGame->sharedRuntime->animationStep : 0;
    // Looks one step ahead for a leap over the whole frame. From 1706 a step of 1706 leads to
    // 3412, past 3072, so the bite falls on this tick; at 3412 neither test holds. A step that
    // will land inside the frame is left to the test above on the next tick.
    return t < kSnakeStrikeTime && t + step >= kSnakeStrikeTime + 1024;
}

}  // namespace

// One tick of a prop. A snake runs its own state machine and never enters this switch; the others
// go by state, and within some states by class. The trail is extended last, so that it gets the
// position this tick produced.
int32_t Prop::update() {
    if (classMask & kPropSnake) {
        updateSnake();
    } else {
        switch (state) {
            case kPropIdle: updateIdle(); break;
            case kPropPlayToEnd:
                // These props skip the odd frames, so their animation plays at half the rate.
                if ((classMask & kPropOneShotEven) && gGame && (gGame->frameCounter & 1)) break;
                if (!advanceToEnd()) break;
                state = kPropFadeOut;
                // One-shot props go at once; the rest stay in the fade-out state and leave from
                // there.
                if (classMask & (kPropOneShot | kPropOneShotEven)) leavePlay();
                break;
            case kPropPlayThenLeave:
                changed = 1;
                if (advanceToEnd()) leavePlay();
                break;
            case kPropFadeOut:
                changed = 1;
                if (fadeLevel > 0) fadeLevel = static_cast<int16_t>(fadeLevel - 512);
                // Tested after the step, so the tick that brings the level to zero or below also
                // takes the prop out. The level is then set back to opaque, ready for the next use
                // of the slot.
                if (fadeLevel <= 0) {
                    leavePlay();
                    fadeLevel = kFadeOpaque;
                    fadeStep = 0;
                }
                break;
            case kPropInFlight:
            case kPropInFlightSecond:
                changed = 1;
                // Both flight states share this dispatch. The order matters for a prop with
                // several class bits: thrown comes before sliding, and whatever has neither is a
                // projectile.
                if (classMask & (kPropFallingCrate | kPropCarriable)) updateThrown();
                else if (classMask & kPropSliding) updateSliding();
                else updateProjectile();
                break;
            case kPropSettle:
                changed = 1;
                // The prop must reach its final height before the box is rebuilt and linked, or
                // the collision would be left where the prop was.
                snapToGround();
                if (collisionBox) {
                    updateCollisionBox();
                    linkCollision();
                }
                state = kPropIdle;
                break;
            // Lasts a single tick without movement; the flight starts on the next one.
            case kPropLaunched:
                changed = 1;
                state = kPropInFlight;
                break;
            case kPropFlyToHero: updateFlyToHero(); break;
            case kPropWaiting:
                // The stamp may lie ahead of now: the difference is signed.
                if (static_cast<int32_t>(platform::tickCount() - static_cast<uint32_t>(timer)) > 0) {
                    fadeLevel = kFadeOpaque;
                    // The timer changes its meaning here, from a time stamp in milliseconds to a
                    // count of flight ticks.
                    timer = kPropFlightTicks;
                    state = kPropFlyToHero;
                }
                break;
            case kPropFlyToPoint:
                // The velocity was set as the distance divided by kPropFlightTicks, so that many
                // moves cover the way. The tick that finds the timer at zero does not move, but
                // starts the flight to the hero.
                if (timer > 0) {
                    timer--;
                    // The sums are made in 64 bits, so that they cannot overflow before
                    // heldInExtent sees them.
                    physPosition = Vec3{heldInExtent(int64_t{physPosition.x} + velocity.x),
                                        heldInExtent(int64_t{physPosition.y} + velocity.y),
                                        heldInExtent(int64_t{physPosition.z} + velocity.z)};
                } else {
                    timer = kPropFlightTicks;
                    state = kPropFlyToHero;
                }
                x = fixedToWorld(physPosition.x);
                y = fixedToWorld(physPosition.y);
                z = fixedToWorld(physPosition.z);
                // The fixed position is rebuilt from the world units, so both name the same point
                // and the next tick starts from there.
                physPosition = worldToFixed(Vec3{x, y, z});
                changed = 1;
                break;
            default: break;
        }
    }
    if (trail) trail->addSegment(x, y, z);
    return 0;
}

// The first class test that matches decides the behaviour, so the order of the branches counts for
// a prop with more than one bit.
void Prop::updateIdle() {
    Hero* hero = level ? level->hero : nullptr;
    const Vec3 here{x, y, z};
    if (classMask & (kPropFallingCrate | kPropCarriable)) {
        advanceAnimation(0, 0);
        physPosition = worldToFixed(here);
        // Out of the collision while the ground is measured, so the prop cannot be taken for its
        // own ground. It is linked again only if it rests; one that begins to fall stays unlinked.
        unlinkCollision();
        // The probe starts one metre above the prop. Without a level the ground is the prop's own
        // height, so it stays at rest.
        const int32_t ground = level ? level->groundHeight(physPosition.x, physPosition.y, wrapAdd(physPosition.z, kOneMetre))
                                     : physPosition.z;
        // The gap counts in both directions: 10000 above or below the ground rests, 30000 falls.
        if (std::llabs(static_cast<int64_t>(physPosition.z) - ground) <= kRestingGap) {
            linkCollision();
        } else {
            // A fall begins from rest, without any speed left from an earlier throw.
            velocity = Vec3{};
            state = kPropInFlight;
        }
    } else if (classMask & kPropJar) {
        const int32_t height = localBox[5] - localBox[4];
        if (!hero || findNearby(here, heading, kListHero, kNearbyAny, kJarReach, kFullTurn, height) != hero) return;
        // In any other state the hero can touch the jar without breaking it.
        if (hero->state == HeroStand || hero->state == HeroWalk || hero->state == HeroRun || hero->state == HeroFall)
            breakApart();
    } else if (classMask & (kPropHealth | kPropCollectible)) {
        advanceAnimation(0, 0);
        if (findNearby(here, heading, kListHero, kNearbyAny, kPropPickupReach, kFullTurn, kPropPickupHeight)) {
            state = kPropFlyToHero;
            timer = kPropFlightTicks;
        }
    } else if (classMask & kPropCheckpoint) {
        // A hero can only come from a level, so level needs no test of its own here.
        if ((flags & kEntityScriptFlag) || !hero || !level->levelData.items) return;
        if (itemIndex < 0 || itemIndex >= level->levelData.itemCount) return;
        const LevelItem& item = level->levelData.items[itemIndex];
        const int32_t h = itemValueA(item, 2);
        // A negative height reaches down from the item: z 1000 with -300 spans 700 to 1000, while
        // 300 spans 1000 to 1300.
        const int32_t bottom = h < 0 ? item.z + h : item.z, top = h < 0 ? item.z : item.z + h;
        // The hero fills the 180 units above his z. At 600 he reaches 780 and overlaps a span of
        // 700 to 1000; only then is the item's outline tested at his x and y.
        if (hero->z < top && int64_t{hero->z} + kMarkerHeroHeight > bottom && hitTestShape(hero->x, hero->y, item, 0)) {
            // Leaving the idle state before the script runs makes the checkpoint fire once, and
            // keeps any state the script may set from being overwritten here.
            state = kPropFadeOut;
            if (eventId != -1) level->runScript(eventId, itemIndex, 0);
            playUnlessPlaying(kPickupSound);
        }
    } else if (classMask & (kPropBomb | kPropFireball)) {
        // The wrapping subtraction keeps a timer at the lowest value from overflowing.
        timer = wrapAdd(timer, -1);
        if (timer == 0 || timer <= kPropFuseLimit) {
            // The blast is reported while the prop is still in play and its position still counts.
            if (level) level->onBlast(this);
            changed = 1;
            leavePlay();
        }
    } else if (classMask & (kPropHealthEffect | kPropCollectibleEffect)) {
        if (!hero) return;
        // Read anew on each tick, so the effect stays on the moving hand until its animation ends.
        const Vec3 hand = heroHandPoint(*hero);
        x = hand.x;
        y = hand.y;
        z = hand.z;
        if (advanceToEnd()) leavePlay();
    } else if (classMask & kPropTarget) {
        if (!level || !level->lists[kListProps]) return;
        const SparePropGroup& knives = level->spareProps[kKnifeGroup];
        for (int32_t k = 0; k < knives.count; k++) {
            // Added in 64 bits and checked against the list, so a group that reaches past the
            // props' list is skipped rather than read.
            const int64_t at = int64_t{knives.first} + k;
            if (at < 0 || at >= level->listCounts[kListProps]) continue;
            const Entity* knife = level->lists[kListProps][at];
            if (!knife || !knife->isLive()) continue;
            // A box test on each axis, not a distance: 99 away hits, 100 misses.
            if (std::llabs(int64_t{knife->x} - x) >= kTargetReach || std::llabs(int64_t{knife->y} - y) >= kTargetReach ||
                std::llabs(int64_t{knife->z} - z) >= kTargetReach)
                continue;
            if (eventId != -1) level->runScript(eventId, 0, 0);
            state = kPropPlayToEnd;
            leavePlay();
            // One knife is enough; going on would run the script again for a second knife in
            // reach.
            return;
        }
    }
}

// Homes in on the hero's hand, whose place is read on each tick. Each move covers the remaining
// way divided by the ticks left, so the pickup meets a moving hero on time. From a timer of 10
// there are nine moves, and the tenth tick delivers the pickup.
void Prop::updateFlyToHero() {
    Hero* hero = level ? level->hero : nullptr;
    if (!hero) return;
    const Vec3 target = heroHandPoint(*hero);
    // A timer of 1 or less (also one read from a damaged record) arrives now.
    if (timer <= 1) {
        if (!heroCannotCollect(*hero)) {
            PropPool* pool = level->propPool;
            if (classMask & kPropHealth) {
                // With a maximum of 1000, size 1 heals 1000 / 20 = 50 and size 4 the whole 1000.
                // The size is used as an index and must lie in 0 to 4.
                hero->addHealth(hero->maxHealth() / kHealDivisors[pickupSize()]);
                if (pool) pool->spawnPickupEffect(1);
            } else if (classMask & kPropCollectible) {
                if (Progress* progress = gGame ? gGame->progress : nullptr) {
                    progress->currency++;
                    progress->collectedTotal++;
                }
                if (pool) pool->spawnPickupEffect(0);
            }
        }
        timer = 0;
        // Reached for a dying hero too: the pickup is used up even when it gave nothing.
        leavePlay();
        return;
    }
    // Counted down before the division: from 2 the divisor is 1, and the move lands exactly on the
    // hand. The arrival test above keeps it from ever being 0.
    timer--;
    x = static_cast<int32_t>(x + (int64_t{target.x} - x) / timer);
    y = static_cast<int32_t>(y + (int64_t{target.y} - y) / timer);
    z = static_cast<int32_t>(z + (int64_t{target.z} - z) / timer);
    if (timer == kTutorialTick) level->raiseTutorialEvent(classMask & kPropHealth ? kHealthTutorial : kCollectibleTutorial);
    if (timer == kSoundTick) playUnlessPlaying(kPickupSound);
}

// Moves between hidden, raised and striking by the hero's distance and bearing. The timer holds
// the frame number at which the calm count began, not a countdown.
void Prop::updateSnake() {
    Hero* hero = level ? level->hero : nullptr;
    if (!hero) return;
    const uint64_t d = squaredLength(wrapSub(hero->x, x), wrapSub(hero->y, y));
    const bool walking = hero->state == HeroWalk || hero->state == HeroRun;
    // Standing, also in a fighting stance, is calm; walking or running is calm only in walk mode.
    const bool calm = hero->state == HeroStand || hero->state == HeroFightStand ||
                      (walking && (hero->modeFlags & kHeroWalkMode));
    const uint32_t frame = gGame ? static_cast<uint32_t>(gGame->frameCounter) : 0;
    const auto stamp = [&] { timer = static_cast<int32_t>(frame); };

    // Beyond this distance even a strike under way is dropped. The animation is set only on the
    // change of state, so it is not restarted on each tick.
    if (d > kSnakeSleepSquared) {
        if (state != kPropSnakeHidden) {
            state = kPropSnakeHidden;
            setAnimation(kSnakeHidden, kPlayLoopForward);
        }
        return;
    }
    switch (state) {
        case kPropSnakeHidden:
            // A character in reach wakes the snake even when the hero is calm or farther than 500
            // away.
            if ((d < kSnakeWakeSquared && !calm) || findSnakeTarget()) {
                stamp();
                state = kPropSnakeRaised;
                setAnimation(kSnakeRise, kPlayLoopForward);
            }
            // A sinking snake is already in the hidden state, so the sink animation plays out here
            // and the hidden one follows when it ends.
            if (advanceAnimation(0, 0)) setAnimation(kSnakeHidden, kPlayLoopForward);
            break;
        case kPropSnakeRaised: {
            // Looked for before the hero, so a character in reach takes the strike; owner carries
            // him to the bite.
            if (Npc* bitten = findSnakeTarget()) {
                setAnimation(kSnakeStrike, kPlayLoopForward);
                state = kPropSnakeStriking;
                owner = bitten;
                break;
            }
            const Vec3 above{x, y, wrapAdd(z, kSnakeLookUp)};
            const Entity* held = hero->heldObject;
            // A heavy fighter held by the hero keeps the snake from striking at the hero.
            const bool holdsHeavy = held && held->listIndex == kListNpcs && (held->classMask & kNpcHeavyFighter);
            if (findNearby(above, heading, kListHero, kNearbyAny, kSnakeLookReach, kSnakeLookArc, kSnakeLookReach) == hero &&
                !holdsHeavy) {
                setAnimation(kSnakeStrike, kPlayLoopForward);
                state = kPropSnakeStriking;
                break;
            }
            if (!calm) stamp();
            // Any restless tick restarts the count. With a last stamp at frame 1000 a calm hero
            // sees the snake sink at frame 1035. The unsigned difference stays right when the
            // frame counter wraps.
            if (d > kSnakeWakeSquared || (calm && frame - static_cast<uint32_t>(timer) >= kSnakeCalmFrames)) {
                setAnimation(kSnakeSink, kPlayLoopForward);
                state = kPropSnakeHidden;
            } else if (advanceAnimation(0, 0)) {
                setAnimation(kSnakeSway, kPlayLoopForward);
            }
            break;
        }
        case kPropSnakeStriking:
            // Asked before the animation advances below, because strikesThisTick looks ahead from
            // the time before the step.
            if (strikesThisTick(*this)) {
                // Only a character of the characters' list is bitten in the hero's stead.
                if (owner && owner->listIndex == kListNpcs) {
                    Npc& bitten = *static_cast<Npc*>(owner);
                    // Kept before the flag is cleared, so that only a drawn weapon is sheathed.
                    const bool drawn = bitten.weaponDrawn != 0;
                    bitten.weaponDrawn = 0;
                    if (drawn) bitten.sheatheWeapon();
                    bitten.takeDamage(bitten.health, kDamagePlain);
                } else {
                    hero->takeDamage(kSnakeBiteDamage, kDamageBite);
                }
            }
            if (advanceAnimation(0, 0)) {
                // A fresh stamp gives the raised snake the full calm wait again, so it does not
                // sink straight after a strike.
                stamp();
                state = kPropSnakeRaised;
                setAnimation(kSnakeSway, kPlayLoopForward);
            }
            hero->setHealth(hero->health - kSnakeDrain);
            break;
        // Repeated here because a snake does not pass through the switch in update.
        case kPropPlayThenLeave:
            changed = 1;
            if (advanceToEnd()) leavePlay();
            break;
        default: break;
    }
}

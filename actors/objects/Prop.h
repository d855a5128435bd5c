// A non-character object of the level: jars and crates, falling and carried
// crates, snakes in baskets, pickups and collectibles, checkpoint markers,
// arrows, thrown objects, bombs and fireballs, one-shot animations and the
// pickup effects at the hero's hand. One class serves them all: the kind
// (the class mask) chooses the behaviour and the state drives the tick.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;
class TrailEffect;
struct CollisionBox;
struct Level;
struct LevelBounds;
struct Npc;
struct ShootableTrap;

// PropKind: the bits of the class mask.
enum PropKind : int32_t {
    kPropFallingCrate = 0x1,  // lands on a falling prop below it
    kPropJar = 0x2,           // breaks under the hero and drops loot
    kPropBreakable = 0x4,     // breaks with an event
    kPropHealth = 0x8,        // a health pickup of size 0..4
    kPropSliding = 0x10,
    kPropSnake = 0x40,
    kPropCarriable = 0x80,  // a crate the hero carries; falls
    kPropCollectible = 0x100,
    kPropCheckpoint = 0x200,  // drawn with the level's marker models
    kPropLongRange = 0x400,
    kPropArrow = 0x800,
    kPropKnife = 0x1000,
    kPropBomb = 0x2000,
    kPropFireball = 0x4000,
    kPropOneShot = 0x10000,
    kPropOneShotEven = 0x20000,  // plays on even frames only
    kPropHealthEffect = 0x40000,
    kPropCollectibleEffect = 0x100000,
    kPropTarget = 0x200000,  // set off by a thrown knife
};
// Kinds snapped to the ground at init, kinds with a collision box of their
// own, and kinds whose saved record carries their flight and position.
constexpr int32_t kPropSnappedKinds = 0x303CF;
constexpr int32_t kPropBoxKinds = 0x87;
constexpr int32_t kPropPhysicsKinds = 0x26189;
// A pickup waiting in play flies to the hero once he is this near, and
// this near in height (world units).
constexpr int32_t kPropPickupReach = 300;
constexpr int32_t kPropPickupHeight = 100;

// PropState.
enum PropState : int32_t {
    kPropIdle = 0,
    kPropPlayToEnd = 1,  // then fade out
    kPropPlayThenLeave = 2,
    kPropFadeOut = 3,
    kPropInFlight = 4,
    kPropInFlightSecond = 5,
    kPropSettle = 6,
    kPropLaunched = 7,  // becomes 4 at the next update
    kPropSnakeHidden = 9,
    kPropSnakeRaised = 10,
    kPropSnakeStriking = 11,
    kPropFlyToHero = 12,
    kPropWaiting = 13,  // invisible until its time stamp
    kPropFlyToPoint = 14,
};

// Gravity of a prop in flight: about -0.08 m per tick squared.
constexpr int32_t kPropGravity = -5242;
// Prop::scale of 1.0, and before any init.
constexpr int32_t kPropScaleOne = 256;
constexpr int32_t kPropScaleUnset = 255;
// A bomb's fuse as the hero lights it, the longest any prop has, and the
// count at which one that started at 0 or below goes off.
constexpr int32_t kBombFuse = 505;
// A fireball's fuse as he lets it go.
constexpr int32_t kFireballFuse = 130;
static_assert(kFireballFuse <= kBombFuse);
constexpr int32_t kPropFuseLimit = -99;
// The flights into the hero and to a point take so many ticks.
constexpr int32_t kPropFlightTicks = 10;
// The largest health pickup.
constexpr int32_t kLargestPickup = 4;

// A prop on its way: thrown, dropped, settling, flying to a point or the
// hero, or loot waiting where it was dropped to fly to him.
bool propOnItsWay(int32_t state);
// Kinds whose place may be where a thrown bomb's or fireball's flight
// ended: the two spares themselves and the fireball's blast.
constexpr int32_t kPropFlightEndKinds = kPropBomb | kPropFireball | kPropOneShotEven;
// Where a saved prop of the kind in the state may lie (Prop.cpp): the
// bounds its record is held to.
LevelBounds propBounds(const Level* level, int32_t state, int32_t kind);

struct Prop : Entity {
    Prop() = default;
    // Takes the own box out of the world and frees it.
    ~Prop() override;

    // The operations the prop overrides, in slot order.
    void render(Renderer& renderer) override;
    // The entity's axes and the box of the current animation's part 0.
    void debugDraw(Renderer& renderer) override;
    int32_t update() override;
    // 1 when two thirds of the own box (a cube of 0.1 m without one) at the
    // 16.16 point is free of the collision world.
    int32_t canStandAt(int32_t x, int32_t y, int32_t z) const override;

    // Sets the prop up at a point with its model, its two item values, its
    // kind (low and high halves) and its event script: always 0.
    int32_t init(int32_t px, int32_t py, int32_t pz, int32_t modelId, int32_t variantValue, int32_t second,
                 int32_t kindLow, int32_t kindHigh, int32_t eventScript);
    // The own box into, or out of, the world's box list; nothing when it is
    // there already, or out already. Both mark the prop changed.
    void linkCollision();
    void unlinkCollision();
    // The 16.16 box from the position and the local box, moved to its
    // place in the world's list.
    void updateCollisionBox();
    // World units; the 16.16 copy follows.
    void setPosition(int32_t px, int32_t py, int32_t pz);
    // Breaks or ends the prop: jars drop loot and show their debris, snakes
    // die, anything else plays out and fades.
    void breakApart();
    // The first armed trap whose area holds the prop, or null.
    ShootableTrap* findTrapOnPath() const;
    // The first character a snake can bite in front of it, or null.
    Npc* findSnakeTarget() const;

    // PropSaveRecord: save answers 1; load false when the record puts the
    // prop out of the level (its place is then left as it was).
    int32_t save(MemoryStream& stream);
    bool load(MemoryStream& stream);

    // Out of play: no update, draw, hit or find; it stays in its list.
    void leavePlay() { flags &= ~kEntityLive; }
    // Sizes 0..4, whatever the variant holds.
    int32_t pickupSize() const;

    // The fields in their order.
    uint8_t collisionLinked = 0;  // the own box is in the world's list
    // Set whenever the prop moves, breaks, flies or is shown or hidden;
    // while 0 the save writes the short record.
    uint8_t changed = 0;
    int32_t state = kPropIdle;
    // A pickup's size; -1 makes a breakable vanish when it breaks.
    int32_t variant = 0;
    int32_t secondValue = 0;  // kept; nothing reads it
    // Bounds around the position, world units: min x, max x, min y, max y,
    // min z, max z.
    int32_t localBox[6] = {};
    CollisionBox* collisionBox = nullptr;  // owned; null for kinds without one
    // Flight in 16.16 metres: position, per tick and per tick squared.
    Vec3 physPosition{};
    Vec3 velocity{};
    Vec3 acceleration{0, 0, kPropGravity};
    // The part drawn for debris, a crate's one-frame extra, a projectile's look.
    int32_t brokenPart = 0;
    // Who launched it; the character a snake chose to bite.
    Entity* owner = nullptr;
    TrailEffect* trail = nullptr;  // follows the prop; not owned
    // Ticks, a pickup's millisecond time stamp (state 13) or a snake's
    // frame stamp.
    int32_t timer = 0;
    int32_t scale = kPropScaleUnset;  // 256 = 1.0
    uint8_t hiddenByScript = 0;       // 1 while a level script hides it

private:
    // The per-state steps (PropUpdate.cpp).
    void updateIdle();
    void updateFlyToHero();
    void updateSnake();
    // The flights of states 4 and 5 (PropFlight.cpp).
    void updateThrown();
    void updateSliding();
    void updateProjectile();
    // State 0 and out of play.
    void stop();
    // The 16.16 position and its world copy, and the velocity.
    void flyTo(const Vec3& point, const Vec3& speed);
    // The own box out of, or into, the world, the prop left as it was otherwise.
    void takeBoxOut();
    void putBoxIn();
    // The animation to its end: 1 once it ended (at once without one).
    int32_t advanceToEnd();
    // The model's box: the animated part 0's, else every part's stored box.
    void takeLocalBox();
    // A saved timer held to what the prop's kind and state count: a fuse,
    // a flight's ticks; stamps stand as they are.
    int32_t timerInRange(int32_t t) const;
};

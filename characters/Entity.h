// The base of everything placed in the level and kept in one of its entity
// lists: where it stands, in which list it lives, its flags and its model.
#pragma once

#include "core/screens/ButtonMask.h"
#include "graphics/FixedMath.h"

#include <cstdint>

struct Level;
class AnimationPlayer;
class MemoryStream;

// Entity flags.
constexpr uint32_t kEntityLive = 0x80000000;     // takes part in the level
constexpr uint32_t kEntityTakenOut = 0x20000000;  // broken or finished: no longer found
constexpr uint32_t kEntityVisible = 0x01000000;  // a character is drawn only while set
constexpr uint32_t kEntityBirthFlags = kEntityLive | kEntityVisible;

// The kinds of a hit.
enum DamageType : int32_t {
    kDamagePlain = 0,
    kDamageBlast = 4,
    kDamageBlastOnCharacters = 5,
};

// findNearby filters besides a class mask: -1 any object, and these.
constexpr int32_t kFindMarked = 100;
constexpr int32_t kFindScriptMark = 101;
constexpr int32_t kFindTakesLook = 102;

struct Entity {
    Entity();
    virtual ~Entity();

    // Loads the entity's model from the object library: 0 or negative.
    virtual int32_t loadModel(int32_t modelId);
    // Runs level script n for the entity; only the characters do: 0.
    virtual int32_t startScript(int32_t script);
    // Starts an animation (play flags 17 loop forwards); the player, or
    // null without one.
    virtual AnimationPlayer* setAnimation(int32_t animationId, int32_t playFlags);
    // One tick of the animation: 1 when it ended.
    virtual int32_t advanceAnimation(int32_t stopAtEnd, int32_t rootMotionByte);
    // Per-frame input; only the hero reads it.
    virtual void handleInput(ButtonMask held, ButtonMask pressed);
    // The per-frame update; the base does nothing: 0.
    virtual int32_t update();

    // With the ground-snap byte set, puts the entity on the ground under it,
    // looked up from 180 units above.
    void snapToGround();
    // Claims a free waypoint of item n (or the item itself) and lets go of
    // the old claim: the waypoint index, or -1 for the item.
    int32_t claimWaypoint(int32_t n);
    // The first enabled character-spawn item linked from navItem with a
    // free waypoint, or -1.
    int32_t findFreeNeighbourNode() const;
    // The first live object of list `list` near a point that passes the
    // filter, within the radius (x, y and circle), the height and, below
    // 2048, the arc of the heading; null when none.
    Entity* findNearby(int32_t px, int32_t py, int32_t pz, int32_t facing, int32_t list, int32_t filter,
                       int32_t radius, int32_t arc, int32_t height) const;
    // The blast of a bomb on what stands around it.
    void applyAreaHit();
    // A fireball knocks down the characters along its way to the hero.
    void knockDownAlongPath();
    // The item the entity was placed from is enabled.
    bool isItemEnabled() const;

    // The live flag, position and heading: what a placed object's saved
    // record keeps until its own record comes with its class.
    void writePlacement(MemoryStream& stream) const;
    void readPlacement(MemoryStream& stream);

    int32_t listIndex = 0;  // the EntityList that holds the entity
    int32_t listSlot = 0;   // its index in that list
    uint32_t flags = kEntityBirthFlags;
    Level* level;
    // Position in world units; z is up.
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;  // 0..4095 a turn
    int32_t classMask = 0;
    // Navigation: the LevelItem it is bound to, the next on the way there,
    // and its claimed waypoint (-1 the item itself).
    int32_t navItem = 0;
    int32_t navNextItem = 0;
    int32_t navWaypoint = 0;
    int32_t itemIndex = -1;  // the LevelItem it was placed from: its tag
    int32_t eventId = -1;    // the level script it runs on its events
    AnimationPlayer* animation = nullptr;  // owned
    uint8_t groundSnap = 1;
    uint8_t markByte = 0;  // findNearby filter 100
    int16_t fadeStep = 128;
    int16_t fadeLevel = 0;  // alpha x 256

    bool isLive() const { return (flags & kEntityLive) != 0; }
    // Live and not taken out.
    bool isActive() const { return (flags & (kEntityLive | kEntityTakenOut)) == kEntityLive; }
};

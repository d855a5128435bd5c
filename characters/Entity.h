// The base of everything placed in the level and kept in one of its entity
// lists: where it stands, in which list it lives, its flags and its model.
#pragma once

#include <cstdint>

struct Level;
class AnimationPlayer;
class MemoryStream;
class Renderer;

// Entity flags.
constexpr uint32_t kEntityLive = 0x80000000;     // takes part in the level
constexpr uint32_t kEntityVisible = 0x01000000;  // a character is drawn only while set
constexpr uint32_t kEntityBirthFlags = kEntityLive | kEntityVisible;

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
    // Draws the entity; an entity without a body draws nothing.
    virtual void render(Renderer& renderer);
    // The per-frame update; the base does nothing: 0.
    virtual int32_t update();

    // With the ground-snap byte set, puts the entity on the ground under it,
    // looked up from 180 units above.
    void snapToGround();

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
    int32_t itemIndex = -1;  // the LevelItem it was placed from
    int32_t eventId = -1;    // the level script it runs on its events
    AnimationPlayer* animation = nullptr;  // owned
    uint8_t groundSnap = 1;

    bool isLive() const { return (flags & kEntityLive) != 0; }
};

// The base of everything placed in the level and kept in one of its entity
// lists: where it stands, in which list it lives, its flags and its model.
#pragma once

#include <cstdint>

struct Level;
class AnimationPlayer;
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
    // Starts an animation (play flags 17 loop forwards); the player, or
    // null without one.
    virtual AnimationPlayer* setAnimation(int32_t animationId, int32_t playFlags);
    // Draws the entity; an entity without a body draws nothing.
    virtual void render(Renderer& renderer);

    int32_t listIndex = 0;  // the EntityList that holds the entity
    int32_t listSlot = 0;   // its index in that list
    uint32_t flags = kEntityBirthFlags;
    Level* level;
    // Position in world units; z is up.
    int32_t x = 0, y = 0, z = 0;
    int32_t heading = 0;  // 0..4095 a turn
    int32_t classMask = 0;
    int32_t itemIndex = -1;  // the LevelItem it was placed from
    AnimationPlayer* animation = nullptr;  // owned

    bool isLive() const { return (flags & kEntityLive) != 0; }
};

// A collision box of the level that moves along a path of items, step by
// step, with a level prop carried along; it may crush the hero, and it
// carries him while he falls onto it.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;
class ModelObject;
struct CollisionBox;
struct LevelBounds;
struct LevelItem;

struct MovingPlatform : Entity {
    MovingPlatform();
    ~MovingPlatform() override;

    // The scripts' tag, the start item and its crush flags (item flags 2,
    // 4 and 8): 0, or -1 when no collision box holds the start point.
    int32_t init(int32_t platformTag, int32_t startItem, int32_t crushing, int32_t alongY, int32_t kills);
    // Starts the segment from a path item to its next one: 0. An item, or a
    // next one, that the level does not have stops the platform.
    int32_t setSegment(int32_t pathItem);
    // Carries level prop `index` along: 0 (nothing for a negative index),
    // or -1 when the level has no prop there.
    int32_t attachObject(int32_t index);
    int32_t update() override;
    // MovingPlatformSaveRecord: save answers 1; load false when the record
    // puts the platform off every path of the level or its rider out of
    // reach (the platform is left as it was).
    int32_t save(MemoryStream& stream) const;
    bool load(MemoryStream& stream);
    // Where its box may stand anywhere along a path of the level, 16.16
    // (empty without items).
    LevelBounds boxReach() const;

    // The number by which the scripts find it.
    int32_t tag = 0;
    CollisionBox* box = nullptr;  // the level's, not owned
    // The box's bounds from the start point, 16.16: min x, min y, min z, max x, max y, max z.
    int32_t boxOffset[6] = {};
    ModelObject* attached = nullptr;
    Vec3 attachedOffset{};  // world units
    // Ticks to wait before moving on; negative: stopped.
    int32_t wait = 0;
    int32_t stepCount = 1;
    int32_t step = 0;
    // The segment, 16.16 metres.
    Vec3 start{};
    Vec3 delta{};
    Vec3 current{};
    uint8_t crushes = 0;
    uint8_t crushAlongY = 0;  // else the crush pushes along x
    uint8_t lethal = 0;
    // The current path item's flag 0x10: a crushing platform keeps its box raised.
    uint8_t solid = 1;

private:
    const LevelItem* pathItem(int32_t index) const;
    // The next item of a path item, or -1.
    int32_t nextOf(int32_t index) const;
    void followCurrent();
    // Where a path can take the platform: the box around the level items'
    // points, 16.16 (empty without items).
    LevelBounds pathReach() const;
    // The box at current + offsets; one lowered before stays lowered.
    void placeBox();
    void crushHero();
    void carryFallingHero();
};

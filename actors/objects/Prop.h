// A non-character object of the level: props placed by the level items,
// the spare props the hero and the characters throw, and the pool's
// pickups. For now the fields that the level, the throws, the projectiles
// and the blasts set, and a breakApart that only counts.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;
class TrailEffect;

// The kinds of the spare groups that a thrown bomb or fireball ties up.
constexpr int32_t kPropBomb = 0x2000;
constexpr int32_t kPropFireball = 0x4000;
constexpr int32_t kPropOneShot = 0x10000;
constexpr int32_t kPropOneShotEven = 0x20000;

// PropState values the level sets.
enum PropState : int32_t {
    kPropIdle = 0,
    kPropPlayToEnd = 1,
};

// PropState of a launched projectile, and of a thrown or lobbed one in flight.
constexpr int32_t kPropLaunched = 7;
constexpr int32_t kPropFlying = 4;
// Gravity of a prop in flight: about -0.08 m per tick squared.
constexpr int32_t kPropGravity = -5242;

struct Prop : Entity {
    Prop() = default;
    ~Prop() override;

    // Sets the prop up at a point with its model, its two item values, its
    // kind (low and high halves) and its event script: 0.
    int32_t init(int32_t px, int32_t py, int32_t pz, int32_t modelId, int32_t variantValue, int32_t second,
                 int32_t kindLow, int32_t kindHigh, int32_t eventScript);
    // Puts the prop's own collision box into the world's box list, or takes
    // it out.
    void linkCollision();
    void unlinkCollision();

    // The breaking comes with the props' own behaviour; until then it is counted.
    void breakApart();

    // The prop's part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // 1 while the prop's own box is in the collision world.
    uint8_t collisionLinked = 0;
    // Set whenever the prop moves, breaks, flies or is shown or hidden.
    uint8_t changed = 0;
    int32_t state = kPropIdle;
    int32_t variant = 0;
    int32_t secondValue = 0;
    int32_t modelId = 0;
    // Flight in 16.16 metres: position, per tick and per tick squared.
    Vec3 physPosition{};
    Vec3 velocity{};
    Vec3 acceleration{0, 0, kPropGravity};
    int32_t brokenPart = 0;
    // The character that launched the prop.
    Entity* owner = nullptr;
    // 1 while a level script has hidden the prop.
    uint8_t hiddenByScript = 0;

    int32_t timesBroken = 0;

    // What the hero's carrying, throws and hits move.
    // Bounds around the position, world units: min x, max x, min y, max y, min z, max z.
    int32_t localBox[6] = {};
    TrailEffect* trail = nullptr;  // follows the prop; not owned
    int32_t timer = 0;
};

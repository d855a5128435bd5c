// A non-character object of the level; for now what the throws, the
// projectiles and the blasts set on it: its kind, state, owner, flight and
// broken part, and a breakApart that only counts.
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

// PropState of a launched projectile.
constexpr int32_t kPropLaunched = 7;
// Gravity of a prop in flight: about -0.08 m per tick squared.
constexpr int32_t kPropGravity = -5242;

struct Prop : Entity {
    Prop() = default;
    ~Prop() override;

    // The breaking comes with the props' own behaviour; until then it is counted.
    void breakApart();

    // The prop's part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    int32_t state = 0;
    // Flight in 16.16 metres: position, per tick and per tick squared.
    Vec3 physPosition{};
    Vec3 velocity{};
    Vec3 acceleration{0, 0, kPropGravity};
    int32_t brokenPart = 0;
    // The character that launched the prop.
    Entity* owner = nullptr;

    int32_t timesBroken = 0;

    // What the hero's carrying, throws and hits move.
    uint8_t changed = 0;
    // Bounds around the position, world units: min x, max x, min y, max y, min z, max z.
    int32_t localBox[6] = {};
    TrailEffect* trail = nullptr;  // follows the prop; not owned
    int32_t timer = 0;
};

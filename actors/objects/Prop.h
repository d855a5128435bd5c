// A non-character object of the level; for now what the hero's throws set
// on the spare props: their kind, owner and live bit.
#pragma once

#include "characters/Entity.h"

#include <cstdint>

class MemoryStream;

// The kinds of the spare groups that a thrown bomb or fireball ties up.
constexpr int32_t kPropBomb = 0x2000;
constexpr int32_t kPropFireball = 0x4000;
constexpr int32_t kPropOneShot = 0x10000;
constexpr int32_t kPropOneShotEven = 0x20000;

struct Prop : Entity {
    Prop() = default;
    ~Prop() override;

    // The prop's part of the checkpoint, read back byte for byte.
    void save(MemoryStream& stream) const;
    void load(MemoryStream& stream);

    // The character that launched the prop.
    Entity* owner = nullptr;
};

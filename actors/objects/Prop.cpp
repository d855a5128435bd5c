#include "actors/objects/Prop.h"

#include "core/files/MemoryStream.h"

Prop::~Prop() {}

// The model, the ground snap and the own box come with the props' own
// set-up.
int32_t Prop::init(int32_t px, int32_t py, int32_t pz, int32_t model, int32_t variantValue, int32_t second,
                   int32_t kindLow, int32_t kindHigh, int32_t eventScript) {
    x = px;
    y = py;
    z = pz;
    modelId = model;
    variant = variantValue;
    secondValue = second;
    classMask = static_cast<int32_t>(static_cast<uint32_t>(kindLow) | static_cast<uint32_t>(kindHigh) << 16);
    eventId = eventScript;
    owner = nullptr;
    state = kPropIdle;
    changed = 0;
    return 0;
}

void Prop::linkCollision() { collisionLinked = 1; }
void Prop::unlinkCollision() { collisionLinked = 0; }

void Prop::breakApart() { timesBroken++; }

// The record keeps, for now, the live flag, position and heading; the
// rest of it comes with the props' own states.
void Prop::save(MemoryStream& stream) const { writePlacement(stream); }

void Prop::load(MemoryStream& stream) { readPlacement(stream); }

// A trap that a thrown object or an arrow sets off: its base opens and
// stays armed; set off, its mechanism and effect play and it hurts the
// characters in its area for the rest of the level.
#pragma once

#include <cstdint>

class ModelObject;
class Renderer;
struct Level;

// ShootableTrap::state.
enum TrapState : uint8_t {
    kTrapBuilding = 0,
    kTrapOpening = 1,
    kTrapArmed = 2,
    kTrapSetOff = 3,
};

struct ShootableTrap {
    // Frees the three parts (a plain record: no virtual table).
    ~ShootableTrap();

    // Makes its parts: 0; -1 or -2 when the first cannot be made or given
    // its model, -3 or -4 for the second, -5 or -6 for the third.
    int32_t build();
    void update();
    // Sets it off once, when it has its second and third parts.
    void trigger();
    // The first part while it opens or waits, all three once set off.
    void draw(Renderer& renderer);

    ModelObject* base = nullptr;       // owned: the item's first model
    ModelObject* mechanism = nullptr;  // owned: the item's second model
    ModelObject* effect = nullptr;     // owned: model 57, facing the camera
    // World units; z is the ground under the item plus 5.
    int32_t x = 0, y = 0, z = 0;
    Level* level = nullptr;
    int32_t mechanismModel = 0;
    int32_t baseModel = 0;
    int32_t spare = 0;
    uint8_t state = kTrapBuilding;
    int32_t armed = 0;  // 1 once the opening has ended
    int32_t itemIndex = -1;  // its level item: shape, height and script
};

// A bomb that a script drops from the sky onto a spot: a glow grows on the
// ground while the fuse burns, the bomb falls onto it in the last 70 % of
// the fuse and blasts the hero and the characters around it.
#pragma once

#include <cstdint>

class ModelObject;
class Renderer;
struct Level;

// The blast's model and the bomb's.
constexpr int32_t kBombBlastModel = 29;
constexpr int32_t kFallingBombModel = 52;

struct FallingBomb {
    // Makes the bomb's and the blast's models: 0, -1 out of memory, -2 a
    // model cannot be set.
    int32_t createModels();
    // Arms the bomb over a point (world units): 0.
    int32_t place(int32_t px, int32_t py, int32_t fuseTicks, int32_t largestDamage, int32_t blastRadius);
    // One tick of an active bomb.
    void update();
    // The blast, or the falling bomb and its glow: 0.
    int32_t draw(Renderer& renderer);
    // The glow on the ground, larger as the fuse burns.
    void drawGlow(Renderer& renderer);

    ModelObject* blast = nullptr;  // owned
    ModelObject* bomb = nullptr;   // owned
    int32_t fuse = 0;
    int32_t fuseTotal = 0;
    int32_t damage = 0;
    int32_t radius = 0;  // world units
    // The ground under the spot plus 10, world units.
    int32_t groundZ = 0;
    // 1 from the placement until the blast's animation has ended.
    int32_t active = 0;
    int32_t x = 0, y = 0;
    int32_t height = 0;
    Level* level = nullptr;
    int32_t index = 0;

private:
    // The fuse tick at which the bomb falls: 70 % of it burnt.
    int32_t fallMark() const;
    void explode();
    // The blast's amount for something standing at a point, or -1 when it
    // stands outside the blast.
    int32_t blastAmount(int32_t px, int32_t py, int32_t pz) const;
};

// Short-lived textured prints where the hero's feet touch the ground while
// he walks or runs; one per level, made with the hero.
#pragma once

#include "graphics/FixedMath.h"
#include "graphics/Renderer.h"

#include <cstdint>

struct Level;
struct Hero;
class AnimationPlayer;

constexpr int32_t kFootPrintCount = 8;
constexpr int32_t kFootPrintLife = 30;

struct FootPrint {
    int16_t x, y, z;  // world units
    int16_t heading;  // the hero's when dropped
    uint8_t foot;     // 1 foot A, 0 foot B
    uint8_t textureId;
    int16_t life;     // 0 free
};

// Foot states.
enum : uint8_t {
    kFootLifted = 1,
    kFootGoingDown = 2,
};

struct FootprintTrail {
    // Counts the quad's records live and binds the game's level and hero.
    FootprintTrail();
    // Prints cleared, no budget, both feet lifted, the quad rebuilt.
    void reset();
    // Gives back the live counts of the quad; called before the trail is freed.
    void releaseCounters();
    // While the hero walks or runs, his feet (tags 10 and 9 of his pose)
    // leave prints; any other animation lifts both.
    void update();
    // The feet's new world points: a foot that goes down and comes up again
    // leaves a print where it stood lowest.
    void trackFeet(const Vec3& footA, const Vec3& footB);
    void dropPrint(const Vec3& p, uint8_t foot);
    void draw(Renderer& renderer);

    Level* level = nullptr;
    Hero* hero = nullptr;
    FootPrint prints[kFootPrintCount] = {};
    uint8_t footAState = kFootLifted;
    uint8_t footBState = kFootLifted;
    int8_t budget = 0;  // 0 no prints, negative no limit, positive prints left
    uint8_t textureId = 0;
    uint8_t heightOffset = 0;  // added to a print's z
    Vec3 lastFootA{}, lastFootB{};
    Triangle quadTriangles[2];
    Vertex quadVertices[4] = {};

private:
    void buildQuad();
    // Tag `tag` of part 0 of the hero's pose as a world point.
    Vec3 footPoint(AnimationPlayer& player, int32_t tag) const;
};

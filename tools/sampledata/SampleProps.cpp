#include "tools/sampledata/SampleProps.h"

#include "tools/sampledata/SampleArt.h"
#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"

#include "graphics/FixedMath.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The jars' clay is the roofs' tiles.
constexpr uint16_t kClayTexture = kRoofTexture;

using Corner = std::array<int, 3>;
using Part = std::vector<SampleBlock>;

SampleBlock box(int x0, int y0, int z0, int x1, int y1, int z1, uint16_t texture, int repeat = 60) {
    return SampleBlock{x0, y0, z0, x1, y1, z1, texture, repeat};
}

Corner moved(Corner c, int dx, int dy, int dz) { return {c[0] + dx, c[1] + dy, c[2] + dz}; }

// Turned about the vertical axis by `angle` (4096 a turn).
Corner turned(Corner c, int angle) {
    const int cs = cosFixed(angle), sn = sinFixed(angle);
    return {(c[0] * cs - c[1] * sn) >> 12, (c[0] * sn + c[1] * cs) >> 12, c[2]};
}

Corner still(int, int, int, Corner c) { return c; }

// A clay jar, low enough that the hero walks into it (his body's box
// starts 0.48 m up), and three shards that fly apart and fall when it
// breaks (animation 0, played once).
Bytes jarModel() {
    const std::vector<Part> parts = {
        {box(-18, -18, 0, 18, 18, 34, kClayTexture), box(-10, -10, 34, 10, 10, 44, kClayTexture)},
        {box(-8, -8, 16, 8, 2, 26, kClayTexture)},
        {box(-2, -8, 20, 8, 8, 30, kClayTexture)},
        {box(-8, -2, 12, 2, 8, 22, kClayTexture)},
    };
    constexpr int kFrames = 8;
    return samplePartsModel(parts, 1, kFrames, [](int, int k, int p, Corner c) {
        if (p == 0) return c;
        const int angle = p * 1365;
        const int out = 6 * k, drop = std::min(c[2] - 2, k * k * 2);
        return moved(c, out * cosFixed(angle) / 4096, out * sinFixed(angle) / 4096, -drop);
    });
}

// A timber crate 1 m across, and the plank drawn for a frame as it lands.
Bytes crateModel() {
    return samplePartsModel({{box(-50, -50, 0, 50, 50, 100, kTimberTexture, 100)},
                             {box(-50, -8, 100, 50, 8, 104, kTimberTexture, 100)}},
                            1, 1, still);
}

// The snake's basket with the snake (built eight times its size: it is
// drawn at an eighth). Animations: 0 sway, 1 strike, 2 sink, 3 hidden, 4
// rise, 5 death; the strike lunges toward -y.
Bytes snakeModel() {
    const std::vector<Part> parts = {
        {box(-240, -240, 0, 240, 240, 320, kTimberTexture, 160)},
        {box(-50, -50, 0, 50, 50, 240, kScalesTexture, 100), box(-40, -40, 240, 40, 40, 480, kScalesTexture, 100),
         box(-60, -110, 480, 60, 30, 560, kScalesTexture, 100)},
    };
    constexpr int kFrames = 8;
    return samplePartsModel(parts, 6, kFrames, [](int a, int k, int p, Corner c) {
        if (p == 0) return c;
        // The body's rise above the basket's floor, 0 (hidden) to 1 (up), in eighths.
        int up = 8;
        switch (a) {
            case 2: up = 8 - k; break;
            case 3: up = 0; break;
            case 4: up = k + 1; break;
            case 5: up = std::max(0, 6 - k); break;
            default: break;
        }
        Corner q = moved(c, 0, 0, (up - 8) * 60);
        const int height = std::max(0, q[2]);
        if (a == 0) q = moved(q, height * sinFixed(k * 512) / (4096 * 6), 0, 0);
        if (a == 1) q = moved(q, 0, -height * std::min(k, 7 - k) / 8, -height * std::min(k, 7 - k) / 24);
        if (a == 5) q = moved(q, height * k / 10, 0, 0);
        return q;
    });
}

// Health pickups of sizes 0 to 4: parts 2 x size (a red heart stone,
// larger for a larger heal) and 2 x size + 1 (its golden band), spinning.
Bytes healthModel() {
    std::vector<Part> parts;
    for (int size = 0; size < 5; size++) {
        const int h = 6 + 3 * size;
        parts.push_back({box(-h, -h, 10, h, h, 10 + 2 * h, kRubyTexture, 2 * h)});
        parts.push_back({box(-h - 2, -2, 8 + h, h + 2, 2, 12 + h, kBrassTexture, 2 * h)});
    }
    constexpr int kFrames = 9;
    return samplePartsModel(parts, 1, kFrames, [](int, int k, int, Corner c) {
        return moved(turned(c, k * 4096 / (kFrames - 1)), 0, 0, 4 * sinFixed(k * 512) / 4096);
    });
}

// The stash: a chest with what it holds on its lid.
Bytes stashModel(uint16_t shown, int spread) {
    Part part = {box(-45, -35, 0, 45, 35, 50, kTimberTexture, 90), box(-47, -37, 50, 47, 37, 56, kSteelTexture, 90)};
    for (int i = 0; i < 3; i++) {
        const int x = (i - 1) * spread;
        part.push_back(box(x - 6, -20, 56, x + 6, 20, 66, shown, 40));
    }
    return samplePartsModel({part}, 1, 1, still);
}

// The trap: a plate whose spikes come up (animation 0) and then stand
// (1); the blade that springs when it is set off (0) and then swings (1).
Bytes trapBaseModel() {
    Part part = {box(-80, -80, 0, 80, 80, 6, kStoneTexture, 80)};
    for (int i = 0; i < 4; i++) part.push_back(box(-50 + 30 * i, -4, 6, -44 + 30 * i, 4, 40, kSteelTexture, 40));
    return samplePartsModel({part}, 2, 6, [](int a, int k, int, Corner c) {
        if (c[2] <= 6) return c;
        const int rise = a == 0 ? k * 34 / 5 : 34;
        return Corner{c[0], c[1], std::min(c[2], 6 + rise)};
    });
}

Bytes trapMechanismModel() {
    return samplePartsModel({{box(-4, -70, 0, 4, 70, 10, kSteelTexture, 70), box(-10, -10, 0, 10, 10, 60, kIronTexture, 60)}}, 2, 6,
                            [](int a, int k, int, Corner c) {
                                const int lift = a == 0 ? k * 12 : 60 + 10 * (k % 2);
                                return moved(turned(c, a == 0 ? k * 200 : k * 682), 0, 0, c[2] <= 10 ? lift : lift / 2);
                            });
}

// The sparks over a set-off trap: a cluster that swells and shrinks.
Bytes trapEffectModel() {
    return samplePartsModel({{box(-10, -10, -10, 10, 10, 10, kBrassTexture, 20), box(-4, -14, -4, 4, 14, 4, kEmberTexture, 20)}}, 2,
                            6, [](int, int k, int, Corner c) {
                                const int percent = 60 + 20 * std::min(k, 5 - k);
                                return Corner{c[0] * percent / 100, c[1] * percent / 100, c[2] * percent / 100};
                            });
}

// A round board on a post for knives to hit, no higher than the hero's
// waist, so that it hides nothing of him from the camera.
Bytes targetModel() {
    return samplePartsModel({{box(-4, -4, 0, 4, 4, 40, kTimberTexture, 60), box(-30, -4, 40, 30, 4, 100, kPlasterTexture, 60),
                              box(-12, -6, 58, 12, 6, 82, kBullseyeTexture, 24)}},
                            1, 1, still);
}

}  // namespace

std::map<uint16_t, Bytes> samplePropModels() {
    std::map<uint16_t, Bytes> models;
    models[kSampleJarModel] = jarModel();
    models[kSampleCrateModel] = crateModel();
    models[kSampleSnakeModel] = snakeModel();
    models[kSampleHealthModel] = healthModel();
    // The stashes by what they hold: knives (and anything else), arrows,
    // bombs, fireballs and the two others.
    models[72] = stashModel(kSteelTexture, 14);
    models[73] = stashModel(kTimberTexture, 10);
    models[74] = stashModel(kIronTexture, 24);
    models[75] = stashModel(kEmberTexture, 24);
    models[76] = stashModel(kBottleTexture, 20);
    models[77] = stashModel(kCoinTexture, 20);
    models[kSampleTrapBaseModel] = trapBaseModel();
    models[kSampleTrapMechanismModel] = trapMechanismModel();
    models[57] = trapEffectModel();
    models[kSampleTargetModel] = targetModel();
    return models;
}

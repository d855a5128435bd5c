#include "tools/sampledata/SampleArt.h"

#include "tools/sampledata/SampleIds.h"
#include "tools/sampledata/SampleModels.h"

#include "graphics/FixedMath.h"
#include "graphics/models/KeyframeModel.h"
#include "tools/formats/ModelWriter.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

using Rgb = std::array<int, 3>;
using Point = std::array<int, 3>;
using Uv = std::array<int16_t, 2>;

// ---- textures ---------------------------------------------------------------

// A texture of the given size from a palette of colours and a texel
// function (x, y from the top left); with `keyed`, entry 0 lets the
// ground show through.
TextureImage picture(uint16_t width, uint16_t height, const std::vector<Rgb>& colours, const std::function<int(int, int)>& texel,
                     bool keyed = false) {
    TextureImage t;
    t.width = width;
    t.height = height;
    t.colourKey = keyed;
    std::vector<uint16_t> palette;
    for (const Rgb& c : colours) palette.push_back(rgb15(c[0], c[1], c[2]));
    // A keyed entry still colours a triangle drawn too small to sample its
    // texels: it takes the picture's first colour rather than black.
    if (keyed && palette.size() > 1) palette[0] = palette[1];
    if (palette.size() % 2) palette.push_back(palette.back());  // an even count, as the game reads them
    t.entryByte = static_cast<uint8_t>(palette.size());
    const int last = static_cast<int>(palette.size()) - 1;
    t.palettes.push_back(std::move(palette));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) t.texels.push_back(static_cast<uint8_t>(std::clamp(texel(x, y), 0, last)));
    return t;
}

// Colours from `a` to `b` in n steps.
std::vector<Rgb> shades(Rgb a, Rgb b, int n) {
    std::vector<Rgb> out;
    for (int i = 0; i < n; i++) out.push_back({a[0] + (b[0] - a[0]) * i / (n - 1), a[1] + (b[1] - a[1]) * i / (n - 1), a[2] + (b[2] - a[2]) * i / (n - 1)});
    return out;
}

int distance(int dx, int dy) { return static_cast<int>(isqrt64(static_cast<uint64_t>(dx * dx + dy * dy))); }

// The signs over heads and goals: 64 texels a side, keyed round a badge, a
// white disc in a ring of the sign's colour, with a dark rim; `symbol`
// gives the entry of the sign's own picture at a texel (0 for none).
constexpr int kSignSide = 64;
TextureImage sign(Rgb ring, std::vector<Rgb> symbolColours, const std::function<int(int, int)>& symbol) {
    std::vector<Rgb> colours = {{0, 0, 0}, {44, 38, 50}, {246, 244, 236}, ring};
    const int first = static_cast<int>(colours.size());
    colours.insert(colours.end(), symbolColours.begin(), symbolColours.end());
    return picture(kSignSide, kSignSide, colours, [&](int x, int y) {
        const int s = symbol(x, y);
        if (s > 0) return first + s - 1;
        const int d = distance(2 * x - 63, 2 * y - 63);  // half texels from the middle
        if (d > 62) return 0;
        if (d > 57) return 1;
        if (d > 49) return 3;
        if (d > 46) return 1;
        return 2;
    }, true);
}

// Whether (x, y) lies within an ellipse round (cx, cy), in half texels.
bool inEllipse(int x, int y, int cx, int cy, int rx, int ry) {
    const int64_t dx = 2 * x + 1 - 2 * cx, dy = 2 * y + 1 - 2 * cy;
    return dx * dx * ry * ry + dy * dy * rx * rx <= int64_t{4} * rx * rx * ry * ry;
}

// The watcher's sign: an open eye, its iris blue.
TextureImage eyeSign() {
    return sign({230, 160, 20}, {{44, 38, 50}, {255, 255, 255}, {50, 110, 200}, {30, 30, 44}}, [](int x, int y) {
        const int dx = 2 * x - 63, dy = 2 * y - 63;
        // The almond: two arcs that meet at the corners of the eye.
        const int reach = 46;
        if (std::abs(dx) > reach) return 0;
        const int half = 28 * (reach * reach - dx * dx) / (reach * reach);
        if (std::abs(dy) > half + 4) return 0;
        if (std::abs(dy) > half) return 1;
        const int d = distance(dx, dy);
        if (d <= 9) return 4;
        if (distance(dx + 7, dy + 7) <= 5) return 2;
        if (d <= 20) return 3;
        return 2;
    });
}

// Whether (x, y) lies within the triangle a, b, c.
bool inTriangle(int x, int y, std::array<int, 2> a, std::array<int, 2> b, std::array<int, 2> c) {
    auto side = [&](std::array<int, 2> p, std::array<int, 2> q) { return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]); };
    const int s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// Someone to talk to: a speech bubble with three dots.
TextureImage talkSign() {
    return sign({60, 130, 220}, {{44, 38, 50}, {255, 255, 255}}, [](int x, int y) {
        const bool outer = inEllipse(x, y, 32, 27, 24, 16) || inTriangle(x, y, {16, 36}, {30, 38}, {11, 53});
        const bool inner = inEllipse(x, y, 32, 27, 22, 14) || inTriangle(x, y, {18, 37}, {27, 38}, {14, 49});
        if (!outer) return 0;
        if (!inner) return 1;
        for (int dotX : {21, 32, 43})
            if (distance(2 * x + 1 - 2 * dotX, 2 * y + 1 - 54) <= 7) return 1;
        return 2;
    });
}

// Something to fetch: a golden key.
TextureImage keySign() {
    return sign({60, 160, 80}, {{44, 38, 50}, {210, 160, 40}, {255, 220, 110}}, [](int x, int y) {
        const int ringD = distance(2 * x + 1 - 40, 2 * y + 1 - 64);
        auto gold = [&](bool edge, bool shine) { return edge ? 1 : shine ? 3 : 2; };
        if (ringD <= 22) {
            if (ringD <= 8) return 0;
            return gold(ringD > 19 || ringD < 11, y < 30 && ringD > 14);
        }
        const bool shaft = x >= 28 && x <= 53 && y >= 29 && y <= 35;
        const bool teeth = (x >= 42 && x <= 46 && y > 35 && y <= 43) || (x >= 49 && x <= 53 && y > 35 && y <= 46);
        if (shaft || teeth) {
            const bool edge = (shaft && (y == 29 || y == 35) && !teeth) || (teeth && (x == 42 || x == 46 || x == 49 || x == 53 || y == 43 || y == 46)) ||
                              x == 53;
            return gold(edge, shaft && y == 31);
        }
        return 0;
    });
}

// A foe to beat: a red ring with a cross through it.
TextureImage targetSign() {
    return sign({200, 40, 30}, {{44, 38, 50}, {220, 30, 20}}, [](int x, int y) {
        const int d = distance(2 * x - 63, 2 * y - 63);
        if (d >= 30 && d <= 38) return d == 30 || d == 38 ? 1 : 2;
        if (d <= 6) return 2;
        const bool bar = (std::abs(2 * x - 63) <= 3 && d > 12 && d < 46) || (std::abs(2 * y - 63) <= 3 && d > 12 && d < 46);
        return bar ? 2 : 0;
    });
}

// A place to search: a magnifying glass.
TextureImage searchSign() {
    return sign({150, 90, 200}, {{44, 38, 50}, {110, 120, 140}, {180, 220, 250}, {255, 255, 255}, {130, 80, 40}}, [](int x, int y) {
        const int d = distance(2 * x + 1 - 52, 2 * y + 1 - 52);
        if (d <= 22) {
            if (d > 19) return 1;
            if (d > 15) return 2;
            return distance(2 * x + 1 - 44, 2 * y + 1 - 44) <= 5 ? 4 : 3;
        }
        // The handle, down to the lower right.
        const int along = (x + y) - 2 * 26, across = std::abs(x - y);
        if (along >= 14 && along <= 44 && across <= 4) return across == 4 || along == 44 ? 1 : 5;
        return 0;
    });
}

// A way in: a door standing open in its frame.
TextureImage doorSign() {
    return sign({200, 130, 40}, {{44, 38, 50}, {40, 30, 24}, {160, 100, 50}, {210, 150, 80}}, [](int x, int y) {
        const bool frame = x >= 20 && x <= 43 && y >= 12 && y <= 52;
        if (!frame) {
            // The leaf swung out toward the viewer on the right.
            const int top = 12 + (x - 43) / 2, bottom = 52 - (x - 43) / 3;
            if (x > 43 && x <= 52 && y >= top && y <= bottom) return x == 52 || y == top || y == bottom ? 1 : (x == 49 && y == 33 ? 1 : 4);
            return 0;
        }
        if (x <= 22 || x >= 41 || y <= 14) return x == 20 || y == 12 ? 1 : 3;
        return 2;  // the dark inside
    });
}

// A round face with a raised rim and a five-pointed star in the middle.
TextureImage coinTexture() {
    std::vector<Rgb> colours = shades({120, 76, 8}, {255, 236, 140}, 8);
    return picture(32, 32, colours, [](int x, int y) {
        const int dx = 2 * x - 31, dy = 2 * y - 31, d = distance(dx, dy);
        if (d > 29) return 2;
        if (d > 25) return (dx + dy < 0) ? 7 : 5;  // the rim, lit from the upper left
        if (d > 23) return 1;
        // The star: its radius swings between 8 and 20 half texels five times a turn.
        const int angle = atan2Fixed(dx, dy);
        const int w = std::abs(((angle * 5 + 1024) % 4096) - 2048);  // 0 at a point, 2048 between
        const int reach = 20 - 12 * w / 2048;
        if (d <= reach) return d >= reach - 2 ? 1 : ((dx + dy < 0) ? 6 : 4);
        return 3 + speckle(x, y, 41) / 3;
    });
}

TextureImage ironTexture() {
    return picture(32, 32, shades({52, 56, 66}, {170, 176, 190}, 8), [](int x, int y) {
        if (x % 16 == 4 && y % 16 == 4) return 7;  // rivets
        if ((x % 16 == 5 && y % 16 == 5)) return 0;
        const int sheen = std::max(0, 6 - std::abs((x + y) % 32 - 10) / 2);
        return 1 + speckle(x, y, 42) / 2 + sheen / 2;
    });
}

// Scales in rows, each a dark-edged arch, and a paler belly band.
TextureImage scalesTexture() {
    return picture(32, 32, shades({34, 70, 24}, {170, 210, 70}, 8), [](int x, int y) {
        const int row = y / 4, cx = (x + (row % 2) * 2) % 4;
        const int d = distance(2 * cx - 3, 2 * (y % 4));
        const int base = (y / 8) % 4 == 3 ? 5 : 3;
        return d > 5 ? 0 : d > 3 ? base - 1 : base + (speckle(x, y, 43) == 3 ? 2 : 1);
    });
}

TextureImage bullseyeTexture() {
    return picture(32, 32, {{44, 36, 36}, {200, 30, 24}, {240, 236, 224}, {240, 200, 40}}, [](int x, int y) {
        const int d = distance(2 * x - 31, 2 * y - 31) / 2;
        if (d <= 2) return 3;
        if (d >= 15) return 0;
        return (d / 3) % 2 ? 2 : 1;
    });
}

TextureImage emberTexture() {
    return picture(32, 32, shades({80, 8, 0}, {255, 220, 90}, 8), [](int x, int y) { return 2 + speckle(x, y, 44) + speckle(x / 3, y / 3, 45); });
}

// A burst of `rays` pointed rays round a bright core, keyed; the core's
// colour first in `colours`, the tips' last.
TextureImage starBurst(const std::vector<Rgb>& colours, int rays, int seed) {
    std::vector<Rgb> all = {{0, 0, 0}};
    all.insert(all.end(), colours.begin(), colours.end());
    const int n = static_cast<int>(colours.size());
    return picture(32, 32, all, [=](int x, int y) {
        const int dx = 2 * x - 31, dy = 2 * y - 31, d = distance(dx, dy);
        const int angle = atan2Fixed(dx, dy);
        const int w = std::abs(((angle * rays) % 4096) - 2048);  // 2048 on a ray, 0 between
        const int reach = 8 + 22 * w / 2048 - (speckle(angle / 64, 0, seed) * 2);
        if (d > reach) return 0;
        return 1 + std::min(n - 1, d * n / std::max(reach, 1));
    }, true);
}

// Blood: a dark red splash with drops round it.
TextureImage bloodTexture() {
    return picture(32, 32, {{0, 0, 0}, {90, 0, 6}, {150, 8, 14}, {200, 24, 30}}, [](int x, int y) {
        const int d = distance(2 * x - 31, 2 * y - 31);
        const int angle = atan2Fixed(2 * x - 31, 2 * y - 31);
        const int reach = 12 + 3 * speckle(angle / 300, 1, 46);
        if (d <= reach) return d > reach - 3 ? 1 : (d < 5 ? 3 : 2);
        static constexpr int kDrops[][3] = {{5, 6, 3}, {26, 4, 2}, {28, 22, 3}, {6, 26, 2}, {17, 29, 2}, {2, 15, 1}};
        for (const auto& drop : kDrops)
            if (distance(x - drop[0], y - drop[1]) <= drop[2]) return 2;
        return 0;
    }, true);
}

// A foot's print, toes up: a dark sole and heel, keyed.
TextureImage printTexture() {
    return picture(32, 32, {{0, 0, 0}, {46, 34, 24}, {70, 52, 36}}, [](int x, int y) {
        const bool sole = inEllipse(x, y, 16, 11, 7, 9), heel = inEllipse(x, y, 16, 24, 5, 5);
        if (!sole && !heel) return 0;
        return speckle(x, y, 47) == 0 ? 2 : 1;
    }, true);
}

// A blast: a ragged ball of fire, white at its heart, smoke at its rim.
TextureImage blastTexture() {
    return picture(32, 32, {{0, 0, 0}, {255, 250, 210}, {255, 210, 80}, {250, 140, 30}, {210, 60, 10}, {90, 40, 30}, {50, 40, 40}},
                   [](int x, int y) {
                       const int dx = 2 * x - 31, dy = 2 * y - 31, d = distance(dx, dy);
                       const int angle = atan2Fixed(dx, dy);
                       const int reach = 24 + 2 * speckle(angle / 256, 2, 48) + 2 * speckle(angle / 128, 3, 49) - 2;
                       if (d > reach) return 0;
                       const int ring = (reach - d) * 8 / reach;  // 0 at the rim
                       const int entry = ring < 1 ? 6 : ring < 2 ? 5 : ring < 3 ? 4 : ring < 5 ? 3 : ring < 6 ? 2 : 1;
                       return std::clamp(entry + (speckle(x, y, 50) == 3 ? 1 : 0), 1, 6);
                   }, true);
}

// A flame's tongue, wide at the foot (the last row), pointed at the top.
TextureImage flameTexture() {
    return picture(32, 32, {{0, 0, 0}, {255, 250, 200}, {255, 220, 90}, {250, 150, 30}, {220, 70, 10}, {150, 30, 6}}, [](int x, int y) {
        const int up = 31 - y;                                      // 0 at the foot
        const int sway = 2 * sinFixed(up * 160) / 4096;             // the tongue leans a little
        const int half = up < 6 ? 8 + up : 14 - (up - 6) * 14 / 26;  // half width in texels
        const int dx = std::abs(2 * (x - sway) - 31);
        if (up > 30 || dx > 2 * half) return 0;
        const int inner = 2 * half - dx;  // half texels in from the edge
        const int entry = inner < 2 ? 5 : inner < 5 ? 4 : inner < 9 ? 3 : up > 18 ? 3 : inner < 14 ? 2 : 1;
        return entry;
    }, true);
}

// The checkpoint's band: a dark stone with glowing runes.
TextureImage runeTexture() {
    return picture(32, 32, {{30, 40, 50}, {40, 60, 70}, {60, 170, 190}, {160, 240, 250}}, [](int x, int y) {
        const int cellX = x % 8, cellY = y % 16;
        const int rune = (x / 8 + y / 16 * 3) % 4;
        const bool stroke = (cellX == 3 && cellY >= 3 && cellY <= 12) || (rune == 0 && cellY == 3 && cellX >= 1 && cellX <= 5) ||
                            (rune == 1 && cellY - 3 == cellX) || (rune == 2 && cellY == 8 && cellX >= 2) ||
                            (rune == 3 && cellY == 12 && cellX <= 5);
        if (stroke) return 3;
        if ((cellX == 2 || cellX == 4) && cellY >= 3 && cellY <= 12) return 2;
        return speckle(x, y, 51) == 0 ? 1 : 0;
    });
}

// The prompt's flash as it comes up: a white ring with a soft grey inside.
TextureImage promptFlashTexture() {
    return picture(32, 32, {{0, 0, 0}, {255, 255, 255}, {220, 226, 236}}, [](int x, int y) {
        const int d = distance(2 * x - 31, 2 * y - 31);
        return d > 31 ? 0 : d > 24 ? 1 : d > 18 ? 2 : 0;
    }, true);
}

// The screen's white flash, even all over but for a faint grain.
TextureImage screenFlashTexture() {
    return picture(32, 32, {{255, 255, 255}, {246, 246, 250}}, [](int x, int y) { return speckle(x, y, 52) == 0 ? 1 : 0; });
}

// The hurt edges: blood from the screen's corner (texel 0, 0) inward.
TextureImage hurtTexture() {
    return picture(32, 32, {{0, 0, 0}, {110, 0, 0}, {160, 10, 10}, {200, 30, 30}}, [](int x, int y) {
        const int d = distance(x, y);
        const int reach = 18 + 3 * speckle(x / 5, y / 5, 53);
        if (d > reach) return 0;
        return d < 8 ? 1 : d < 14 ? 2 : 3;
    }, true);
}

// A trail's streak: brightest along its middle row.
TextureImage streakTexture(Rgb middle, Rgb edge) {
    return picture(32, 32, shades(edge, middle, 8), [](int, int y) { return 7 - std::abs(2 * y - 31) * 7 / 31; });
}

// Dust kicked up by a jump or a landing: four frames of eight texels side
// by side, the puff growing and thinning.
TextureImage dustTexture(Rgb light, Rgb dark, int seed) {
    return picture(32, 8, {{0, 0, 0}, dark, {(dark[0] + light[0]) / 2, (dark[1] + light[1]) / 2, (dark[2] + light[2]) / 2}, light},
                   [=](int x, int y) {
                       const int frame = x / 8, fx = x % 8;
                       const int d = distance(2 * fx - 7, 2 * y - 7);
                       const int reach = 4 + frame;  // half texels
                       if (d > reach) return 0;
                       if (speckle(x, y, seed) < frame) return 0;  // thinner as it spreads
                       return d < reach / 2 ? 3 : d < reach - 1 ? 2 : 1;
                   }, true);
}

const std::map<uint16_t, std::function<TextureImage()>>& artTable() {
    static const std::map<uint16_t, std::function<TextureImage()>> table = {
        {kBrassTexture, [] { return paintTexture({110, 66, 6}, {196, 136, 26}, {255, 224, 120}); }},
        {kCoinTexture, coinTexture},
        {kAlertTexture, [] { return paintTexture({90, 8, 0}, {214, 32, 12}, {255, 150, 70}); }},
        {kWatchSignTexture, eyeSign},
        {kTalkSignTexture, talkSign},
        {kFetchSignTexture, keySign},
        {kTargetSignTexture, targetSign},
        {kSearchSignTexture, searchSign},
        {kDoorSignTexture, doorSign},
        {kRubyTexture, [] { return paintTexture({70, 0, 12}, {176, 12, 36}, {255, 120, 140}); }},
        {kIronTexture, ironTexture},
        {kScalesTexture, scalesTexture},
        {kBottleTexture, [] { return paintTexture({10, 50, 20}, {30, 130, 60}, {160, 240, 170}); }},
        {kBullseyeTexture, bullseyeTexture},
        {kEmberTexture, emberTexture},
        {144, [] { return starBurst({{255, 255, 240}, {255, 240, 150}, {255, 200, 60}, {240, 130, 20}}, 8, 54); }},
        {145, bloodTexture},
        {158, printTexture},
        {159, blastTexture},
        {160, flameTexture},
        {161, runeTexture},
        {162, [] { return paintTexture({20, 60, 110}, {90, 170, 230}, {230, 250, 255}); }},
        {180, promptFlashTexture},
        {154, screenFlashTexture},
        {133, hurtTexture},
        {39, [] { return streakTexture({250, 250, 255}, {150, 160, 180}); }},
        {45, [] { return streakTexture({240, 255, 255}, {90, 170, 230}); }},
        {80, [] { return dustTexture({210, 196, 170}, {150, 136, 116}, 55); }},
        {81, [] { return dustTexture({196, 192, 186}, {130, 126, 122}, 56); }},
        {82, [] { return dustTexture({190, 160, 120}, {120, 96, 70}, 57); }},
        {83, [] { return dustTexture({230, 226, 214}, {170, 166, 156}, 58); }},
        {84, [] { return dustTexture({240, 246, 255}, {180, 196, 220}, 59); }},
    };
    return table;
}

// ---- meshes -------------------------------------------------------------------

// Triangles over points, each turned to face away from a point inside
// it (or drawn both ways) and lit by how it faces a light from above,
// ahead and the left.
struct Shape {
    std::vector<Point> points;
    std::vector<KeyframeFaceLayout> faces;

    int add(Point p) {
        points.push_back(p);
        return static_cast<int>(points.size()) - 1;
    }
    void face(std::array<int, 3> c, std::array<Uv, 3> uv, uint16_t texture, Point inside, bool bothWays = false) {
        auto at = [&](int i) { return points[static_cast<size_t>(c[static_cast<size_t>(i)])]; };
        std::array<int64_t, 3> n = triangleNormal(at(0), at(1), at(2));
        int64_t outward = 0;
        for (size_t k = 0; k < 3; k++) outward += n[k] * (at(0)[k] + at(1)[k] + at(2)[k] - 3 * inside[k]);
        if (outward < 0 && !bothWays) {
            std::swap(c[1], c[2]);
            std::swap(uv[1], uv[2]);
            for (int64_t& v : n) v = -v;
        }
        const int64_t lit = faceLight(n);
        const uint32_t shade = bothWays ? 255u : static_cast<uint32_t>(175 + 80 * lit / 100);
        auto push = [&](std::array<int, 3> cc, std::array<Uv, 3> uu) {
            KeyframeFaceLayout f;
            f.a = static_cast<int16_t>(cc[0]);
            f.b = static_cast<int16_t>(cc[1]);
            f.c = static_cast<int16_t>(cc[2]);
            f.texture = texture;
            for (size_t i = 0; i < 3; i++) {
                f.uv[2 * i] = uu[i][0];
                f.uv[2 * i + 1] = uu[i][1];
                f.colours[i] = shade | shade << 8 | shade << 16;
            }
            faces.push_back(f);
        };
        push(c, uv);
        if (bothWays) push({c[0], c[2], c[1]}, {uv[0], uv[2], uv[1]});
    }
    void quad(std::array<int, 4> q, std::array<Uv, 4> uv, uint16_t texture, Point inside, bool bothWays = false) {
        face({q[0], q[1], q[2]}, {uv[0], uv[1], uv[2]}, texture, inside, bothWays);
        face({q[0], q[2], q[3]}, {uv[0], uv[2], uv[3]}, texture, inside, bothWays);
    }
    // Adds another shape's points moved by `place`.
    void merge(const Shape& other, const std::function<Point(Point)>& place) {
        const int base = static_cast<int>(points.size());
        for (const Point& p : other.points) points.push_back(place(p));
        for (KeyframeFaceLayout f : other.faces) {
            f.a = static_cast<int16_t>(f.a + base);
            f.b = static_cast<int16_t>(f.b + base);
            f.c = static_cast<int16_t>(f.c + base);
            faces.push_back(f);
        }
    }
};

constexpr Uv kUv00{0, 0}, kUv10{1023, 0}, kUv11{1023, 1023}, kUv01{0, 1023};

// A box between two corners, the whole texture on each face.
Shape box(Point lo, Point hi, uint16_t texture) {
    Shape s;
    for (int i = 0; i < 8; i++) s.add({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]});
    const Point middle = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    for (const auto& q : boxFaces()) s.quad(q, {kUv01, kUv11, kUv10, kUv00}, texture, middle);
    return s;
}

// A flat outline in the x-z plane (x right, z up, round its middle)
// pushed `half` units to either side along y: the caps show the texture
// as a picture (its top row up), the sides a band of its first rows.
Shape prism(const std::vector<std::array<int, 2>>& outline, int half, uint16_t texture) {
    Shape s;
    int minX = outline[0][0], maxX = minX, minZ = outline[0][1], maxZ = minZ;
    int64_t sx = 0, sz = 0;
    for (const auto& p : outline) {
        minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]), minZ = std::min(minZ, p[1]), maxZ = std::max(maxZ, p[1]);
        sx += p[0], sz += p[1];
    }
    const int n = static_cast<int>(outline.size());
    const Point middle = {static_cast<int>(sx / n), 0, static_cast<int>(sz / n)};
    auto uvOf = [&](int x, int z) {
        return Uv{static_cast<int16_t>((x - minX) * 1023 / std::max(1, maxX - minX)), static_cast<int16_t>((maxZ - z) * 1023 / std::max(1, maxZ - minZ))};
    };
    for (int side : {-1, 1}) {
        const int centre = s.add({middle[0], side * half, middle[2]});
        std::vector<int> rim;
        for (const auto& p : outline) rim.push_back(s.add({p[0], side * half, p[1]}));
        const Point inside = {middle[0], -side * half * 4, middle[2]};
        for (int i = 0; i < n; i++) {
            const auto& a = outline[static_cast<size_t>(i)];
            const auto& b = outline[static_cast<size_t>((i + 1) % n)];
            // Seen from behind the picture reads the same way round.
            auto uv = [&](int x, int z) { Uv u = uvOf(x, z); if (side > 0) u[0] = static_cast<int16_t>(1023 - u[0]); return u; };
            s.face({centre, rim[static_cast<size_t>(i)], rim[static_cast<size_t>((i + 1) % n)]}, {uv(middle[0], middle[2]), uv(a[0], a[1]), uv(b[0], b[1])},
                   texture, inside);
        }
    }
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        const auto& a = outline[static_cast<size_t>(i)];
        const auto& b = outline[static_cast<size_t>(j)];
        const int q0 = s.add({a[0], -half, a[1]}), q1 = s.add({b[0], -half, b[1]}), q2 = s.add({b[0], half, b[1]}), q3 = s.add({a[0], half, a[1]});
        const int16_t u0 = static_cast<int16_t>(i * 1023 / n), u1 = static_cast<int16_t>((i + 1) * 1023 / n);
        s.quad({q0, q1, q2, q3}, {Uv{u0, 0}, Uv{u1, 0}, Uv{u1, 60}, Uv{u0, 60}}, texture, middle);
    }
    return s;
}

// A regular polygon of n corners and radius r round (0, cz), for prism.
std::vector<std::array<int, 2>> polygon(int n, int r, int cz, int turn = 0) {
    std::vector<std::array<int, 2>> out;
    for (int i = 0; i < n; i++) {
        const int a = turn + i * 4096 / n;
        out.push_back({r * cosFixed(a) / 4096, cz + r * sinFixed(a) / 4096});
    }
    return out;
}

// A star of `points` points, outer radius r and inner radius r / 2.5.
std::vector<std::array<int, 2>> star(int points, int r, int cz) {
    std::vector<std::array<int, 2>> out;
    for (int i = 0; i < 2 * points; i++) {
        const int a = 1024 + i * 4096 / (2 * points);
        const int radius = i % 2 ? r * 2 / 5 : r;
        out.push_back({radius * cosFixed(a) / 4096, cz + radius * sinFixed(a) / 4096});
    }
    return out;
}

// A solid turned about the vertical axis: `profile` gives (radius, z) from
// the bottom up, `sides` facets round.
Shape lathe(const std::vector<std::array<int, 2>>& profile, int sides, uint16_t texture) {
    Shape s;
    std::vector<std::vector<int>> rings;
    for (const auto& [r, z] : profile) {
        std::vector<int> ring;
        for (int i = 0; i < sides; i++) {
            const int a = i * 4096 / sides;
            ring.push_back(r == 0 && i > 0 ? ring[0] : s.add({r * cosFixed(a) / 4096, r * sinFixed(a) / 4096, z}));
        }
        rings.push_back(ring);
    }
    const int rows = static_cast<int>(profile.size()) - 1;
    for (int k = 0; k < rows; k++)
        for (int i = 0; i < sides; i++) {
            const int j = (i + 1) % sides;
            const auto& lo = rings[static_cast<size_t>(k)];
            const auto& hi = rings[static_cast<size_t>(k + 1)];
            const int16_t u0 = static_cast<int16_t>(i * 1023 / sides), u1 = static_cast<int16_t>((i + 1) * 1023 / sides);
            const int16_t v0 = static_cast<int16_t>(1023 - k * 1023 / rows), v1 = static_cast<int16_t>(1023 - (k + 1) * 1023 / rows);
            const Point inside = {0, 0, (profile[static_cast<size_t>(k)][1] + profile[static_cast<size_t>(k + 1)][1]) / 2};
            if (profile[static_cast<size_t>(k)][0] == 0)
                s.face({lo[0], hi[static_cast<size_t>(i)], hi[static_cast<size_t>(j)]}, {Uv{u0, v0}, Uv{u0, v1}, Uv{u1, v1}}, texture, inside);
            else if (profile[static_cast<size_t>(k + 1)][0] == 0)
                s.face({lo[static_cast<size_t>(i)], lo[static_cast<size_t>(j)], hi[0]}, {Uv{u0, v0}, Uv{u1, v0}, Uv{u0, v1}}, texture, inside);
            else
                s.quad({lo[static_cast<size_t>(i)], lo[static_cast<size_t>(j)], hi[static_cast<size_t>(j)], hi[static_cast<size_t>(i)]},
                       {Uv{u0, v0}, Uv{u1, v0}, Uv{u1, v1}, Uv{u0, v1}}, texture, inside);
        }
    return s;
}

// A ball of radius r round (0, 0, cz).
Shape ball(int r, int cz, uint16_t texture) {
    std::vector<std::array<int, 2>> profile;
    for (int k = 0; k <= 6; k++) {
        const int a = k * 2048 / 6;  // from the bottom pole to the top one
        profile.push_back({r * sinFixed(a) / 4096, cz - r * cosFixed(a) / 4096});
    }
    return lathe(profile, 10, texture);
}

// A gem: two pyramids base to base, widest at the middle.
Shape gem(int radius, int z0, int z1, uint16_t texture) { return lathe({{0, z0}, {radius, (z0 + z1) / 2}, {0, z1}}, 6, texture); }

// Flat pictures through a point, one in each chosen plane, seen from both
// sides: from any way a burst or a flame shows its picture.
Shape crossed(int halfWidth, int z0, int z1, uint16_t texture, bool flatToo) {
    Shape s;
    std::vector<std::array<Point, 4>> planes = {
        {Point{-halfWidth, 0, z0}, Point{halfWidth, 0, z0}, Point{halfWidth, 0, z1}, Point{-halfWidth, 0, z1}},
        {Point{0, -halfWidth, z0}, Point{0, halfWidth, z0}, Point{0, halfWidth, z1}, Point{0, -halfWidth, z1}},
    };
    const int mz = (z0 + z1) / 2;
    if (flatToo) planes.push_back({Point{-halfWidth, -halfWidth, mz}, Point{halfWidth, -halfWidth, mz}, Point{halfWidth, halfWidth, mz}, Point{-halfWidth, halfWidth, mz}});
    for (const auto& plane : planes) {
        std::array<int, 4> q{};
        for (size_t i = 0; i < 4; i++) q[i] = s.add(plane[i]);
        s.quad(q, {kUv01, kUv11, kUv10, kUv00}, texture, {0, 0, mz}, true);
    }
    return s;
}

// A sign facing -y (the way the game turns a sign to the camera), the
// picture's top row up, with the same picture on its back.
Shape signBoard(int half, int z0, uint16_t texture) {
    Shape s;
    const int z1 = z0 + 2 * half;
    for (int side : {-1, 1}) {
        const int y = side;  // a unit apart: the two faces never fight
        const std::array<int, 4> q = {s.add({-half, y, z0}), s.add({half, y, z0}), s.add({half, y, z1}), s.add({-half, y, z1})};
        const std::array<Uv, 4> uv = side < 0 ? std::array<Uv, 4>{kUv01, kUv11, kUv10, kUv00} : std::array<Uv, 4>{kUv11, kUv01, kUv00, kUv10};
        s.quad(q, uv, texture, {0, -4 * side, (z0 + z1) / 2});
    }
    return s;
}

Point turnedZ(Point p, int angle) {
    const int c = cosFixed(angle), s = sinFixed(angle);
    return {(p[0] * c - p[1] * s) >> 12, (p[0] * s + p[1] * c) >> 12, p[2]};
}
// Turned in the x-z plane (about the y axis) round the height cz.
Point turnedY(Point p, int angle, int cz) {
    const int c = cosFixed(angle), s = sinFixed(angle), z = p[2] - cz;
    return {(p[0] * c - z * s) >> 12, p[1], cz + ((p[0] * s + z * c) >> 12)};
}
Point scaled(Point p, int percent, int cz = 0) { return {p[0] * percent / 100, p[1] * percent / 100, cz + (p[2] - cz) * percent / 100}; }
Point lifted(Point p, int dz) { return {p[0], p[1], p[2] + dz}; }

// A model of one part from a shape: frame k of each animation moves every
// point (its index, its place) by `motion`.
using Motion = std::function<Point(int frame, size_t index, Point p)>;
Bytes shapeModel(const Shape& s, int frames, const Motion& motion, int animations = 1) {
    KeyframeModelLayout m;
    KeyframePartLayout part;
    part.name = "art";
    part.flags = kKeyframeTextured | kKeyframeColoured;
    part.vertexCount = static_cast<int16_t>(s.points.size());
    part.faces = s.faces;
    m.parts.push_back(part);
    for (int a = 0; a < animations; a++) {
        KeyframeAnimationLayout anim;
        anim.name = frames > 1 ? "play" : "still";
        for (int k = 0; k < frames; k++) {
            std::vector<int16_t> frame = {0, 0, 0};
            for (size_t i = 0; i < s.points.size(); i++)
                for (int v : motion(k, i, s.points[i])) frame.push_back(static_cast<int16_t>(v));
            anim.frames.push_back(frame);
        }
        m.animations.push_back(anim);
    }
    return writeKeyframeModel(m);
}

// Four frames that bob up and down by `bob`.
Bytes bobbing(const Shape& s, int bob) {
    return shapeModel(s, 4, [bob](int k, size_t, Point p) { return lifted(p, bob * (k % 2)); });
}

// Spinning a whole turn about the vertical axis over the frames.
Bytes spinning(const Shape& s, int frames, int bob = 0) {
    return shapeModel(s, frames, [=](int k, size_t, Point p) {
        const int a = k * 4096 / (frames - 1);
        return lifted(turnedZ(p, a), bob * sinFixed(a) / 4096);
    });
}

// Growing from `from` to `to` percent round the height cz.
Bytes swelling(const Shape& s, int frames, int from, int to, int cz, int animations = 1) {
    return shapeModel(s, frames, [=](int k, size_t, Point p) { return scaled(p, from + (to - from) * k / (frames - 1), cz); }, animations);
}

// ---- the models -------------------------------------------------------------------

// A sword along +z from its grip's foot at the origin: grip, guard, blade.
Shape sword(int blade) {
    Shape s;
    s.merge(box({-2, -2, 0}, {2, 2, 12}, kTimberTexture), [](Point p) { return p; });
    s.merge(box({-10, -3, 12}, {10, 3, 16}, kBrassTexture), [](Point p) { return p; });
    s.merge(box({-3, -1, 16}, {3, 1, 16 + blade}, kSteelTexture), [](Point p) { return p; });
    s.merge(box({-3, -3, -4}, {3, 3, 0}, kBrassTexture), [](Point p) { return p; });
    return s;
}

// The fight's sign: two swords crossed, twice, at right angles, so that
// it reads from every side.
Shape crossedSwords() {
    Shape s;
    const Shape one = sword(40);
    constexpr int kMiddle = 30;
    for (int pair : {0, 1})
        for (int way : {-1, 1})
            s.merge(one, [=](Point p) {
                // Grip at the bottom, the blades crossing over the middle.
                Point q = turnedY(lifted(p, kMiddle - 34), way * 512, kMiddle);
                if (pair) q = turnedZ(q, 1024);
                return q;
            });
    return s;
}

// The alert: an exclamation mark of four-sided bars, a dot under a bar
// that narrows toward it.
Shape exclamation() {
    Shape s;
    s.merge(box({-7, -7, 12}, {7, 7, 26}, kAlertTexture), [](Point p) { return p; });
    Shape bar = box({-10, -10, 33}, {10, 10, 78}, kAlertTexture);
    for (Point& p : bar.points)
        if (p[2] == 33) p = {p[0] * 5 / 10, p[1] * 5 / 10, p[2]};
    s.merge(bar, [](Point p) { return p; });
    return s;
}

// A coin standing on its edge, its faces toward -y and +y, round (0, 0, cz).
Shape coin(int radius, int half, int cz) {
    Shape face = prism(polygon(14, radius, cz), half, kCoinTexture);
    // The edge wears the brass: its quads come after the two caps.
    for (size_t f = face.faces.size() - 2 * 14; f < face.faces.size(); f++) face.faces[f].texture = kBrassTexture;
    return face;
}

// The effect as a pickup is taken: five gems rising round him in a
// widening, turning ring.
Bytes pickupEffect(uint16_t texture) {
    Shape s;
    const Shape one = gem(6, -8, 8, texture);
    for (int i = 0; i < 5; i++) s.merge(one, [i](Point p) { return lifted(turnedZ({p[0] + 24, p[1], p[2]}, i * 4096 / 5), 0); });
    constexpr int kFrames = 6;
    return shapeModel(s, kFrames, [](int k, size_t, Point p) {
        const int turn = k * 300, rise = 50 + 18 * k, spread = 100 + 12 * k;
        return lifted(turnedZ({p[0] * spread / 100, p[1] * spread / 100, p[2]}, turn), rise);
    });
}

// The dazed stars: five gold stars circling round a point.
Bytes dazedStars() {
    Shape s;
    const Shape one = prism(star(5, 7, 0), 1, kBrassTexture);
    for (int i = 0; i < 5; i++) s.merge(one, [i](Point p) { return turnedZ({p[0], p[1] - 26, p[2] + (i % 2) * 4}, i * 4096 / 5); });
    return spinning(s, 5);
}

// A bomb: an iron ball with a short fuse whose spark pulses, swelling and
// shrinking round the fuse's tip. The spark's points come last.
Bytes bombModel(int radius, int animations) {
    Shape s = ball(radius, 0, kIronTexture);
    s.merge(box({-radius / 4, -radius / 4, radius - 2}, {radius / 4, radius / 4, radius + radius / 4}, kIronTexture), [](Point p) { return p; });
    const int tip = radius + radius / 2, spark = std::max(4, radius / 3);
    s.merge(box({-1, -1, radius + radius / 4}, {1, 1, tip}, kTimberTexture), [](Point p) { return p; });
    const size_t sparkFrom = s.points.size();
    s.merge(crossed(spark, tip - spark, tip + spark, 144, false), [](Point p) { return p; });
    return shapeModel(s, 4, [=](int k, size_t i, Point p) { return i >= sparkFrom ? scaled(p, k % 2 ? 140 : 80, tip) : p; }, animations);
}

}  // namespace

TextureImage paintTexture(std::array<int, 3> rim, std::array<int, 3> deep, std::array<int, 3> light) {
    std::vector<uint16_t> palette = {rgb15(rim[0], rim[1], rim[2])};
    for (int i = 0; i < 5; i++)  // an even count of entries, as the game reads them
        palette.push_back(rgb15(deep[0] + (light[0] - deep[0]) * i / 4, deep[1] + (light[1] - deep[1]) * i / 4,
                                deep[2] + (light[2] - deep[2]) * i / 4));
    return paletteTexture(32, 0, palette, [](int x, int y) {
        if (x == 0 || y == 0 || x == 31 || y == 31) return uint8_t{0};
        static constexpr uint8_t kBands[4] = {2, 4, 5, 3};
        return kBands[(x + y) / 6 % 4];
    });
}

std::vector<uint16_t> artTextureIds() {
    std::vector<uint16_t> ids;
    for (const auto& entry : artTable()) ids.push_back(entry.first);
    return ids;
}

TextureImage artTexture(uint16_t id) {
    const auto found = artTable().find(id);
    return found != artTable().end() ? found->second() : TextureImage{};
}

Bytes bobbingGemModel(int radius, int z0, int z1, uint16_t texture, int bob) { return bobbing(gem(radius, z0, z1, texture), bob); }

std::map<uint16_t, Bytes> artModels() {
    std::map<uint16_t, Bytes> models;
    // The overhead icons: the alert (1, model 68) and the fight (2, model
    // 67) over a guard, drawn unturned, are solids that read from every
    // side; the others turn to face the camera and are pictures: the
    // watcher's eye (8, model 149) and the goals' signs (3, 4, 5, 7 and 9:
    // someone to talk to, something to fetch, a foe to beat, a place to
    // search, a way in). Each bobs over its four frames.
    models[68] = bobbing(exclamation(), 6);
    models[67] = bobbing(crossedSwords(), 6);
    const std::pair<uint16_t, uint16_t> signs[] = {{87, kTalkSignTexture}, {88, kFetchSignTexture}, {89, kTargetSignTexture},
                                                   {91, kSearchSignTexture}, {149, kWatchSignTexture}, {163, kDoorSignTexture}};
    for (const auto& [model, texture] : signs) models[model] = bobbing(signBoard(30, 0, texture), 5);
    // The coin: a gold disc 40 cm across that turns on its edge, over
    // the hero's knee, large enough to read along a row of them from the
    // far end of the square.
    models[92] = spinning(coin(20, 3, 34), 9, 6);
    // The effects at his hand as he takes a health pickup (151) or a coin (152).
    models[151] = pickupEffect(kRubyTexture);
    models[152] = pickupEffect(kBrassTexture);
    // Hit sparks: steel on steel (55) and blood (170), swelling from their point.
    models[55] = swelling(crossed(10, -10, 10, 144, true), 6, 20, 160, 0);
    models[170] = swelling(crossed(10, -10, 10, 145, true), 6, 20, 160, 0);
    // The weapon effect: stars round the head of one knocked dizzy.
    models[54] = dazedStars();
    // The checkpoint's flame (frames 8 and 16 are shown), turning and
    // flickering, and the glowing cap over it.
    models[36] = shapeModel(crossed(14, 20, 80, 160, false), 18, [](int k, size_t, Point p) {
        const int tall = 100 + 12 * sinFixed(k * 4096 / 17 * 3) / 4096;
        return turnedZ({p[0], p[1], 20 + (p[2] - 20) * tall / 100}, k * 4096 / 17);
    });
    models[169] = spinning(gem(15, 100, 134, 162), 9);
    // The falling bomb and its blast; the spare bombs, the fireball (the
    // same model) and their blasts.
    models[52] = bombModel(15, 1);
    models[29] = swelling(crossed(20, -20, 20, 159, true), 8, 20, 400, 0);
    models[61] = bombModel(10, 2);
    models[62] = swelling(crossed(20, -20, 20, 159, true), 8, 20, 300, 0, 2);
    models[66] = swelling(crossed(20, -20, 20, 160, true), 8, 20, 300, 0, 2);
    return models;
}

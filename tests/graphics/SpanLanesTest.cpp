// The eight-lane fillers against the generic ones: every span table entry
// over random trapezoids, and random triangles through the setups and the
// translucent queue, must leave the same pixels, depths and edges on either
// path. And the lower trapezoid a setup offers its filler: taken or left,
// the triangle comes out the same.
#include "core/VectorLanes.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/TextureWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Random {
    uint32_t state;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    int32_t in(int32_t lo, int32_t hi) {
        return static_cast<int32_t>(lo + static_cast<int64_t>(next() % static_cast<uint64_t>(int64_t{hi} - lo + 1)));
    }
    // Mostly small, now and then any 32-bit value.
    int32_t wide(int32_t small) {
        return in(0, 9) == 0 ? static_cast<int32_t>(next() << 8 ^ next()) : in(-small, small);
    }
};

class LaneFixture : public RendererFixture {
protected:
    void TearDown() override {
        for (Texture* t : textures) destroyZeroed(t);
        chooseLanesFromEnvironment();
        RendererFixture::TearDown();
    }
    Texture* load(const TextureImage& image) {
        const std::vector<uint8_t> bytes = writeTexture(image);
        Texture* t = createZeroed<Texture>();
        EXPECT_EQ(t->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        textures.push_back(t);
        return t;
    }
    // Textures of the opaque and both alpha formats, one tall, and one of
    // more than 65,536 texels; texel bytes of 0 among the others.
    void makeTextures() {
        for (uint8_t format : {uint8_t{0}, uint8_t{6}, uint8_t{1}}) {
            TextureImage image = solidTexture(64, 32, format, std::vector<uint16_t>(format == 6 ? 8 : (format == 1 ? 32 : 256)), 0);
            for (size_t i = 0; i < image.palettes[0].size(); i++)
                image.palettes[0][i] = static_cast<uint16_t>((i * 2654435761u) >> 13);
            for (size_t i = 0; i < image.texels.size(); i++) image.texels[i] = i % 7 == 0 ? 0 : static_cast<uint8_t>(i * 37 + (i >> 6));
            pool.push_back(load(image));
        }
        TextureImage tall = solidTexture(8, 128, 0, std::vector<uint16_t>(256, 0), 0);
        for (int i = 0; i < 256; i++) tall.palettes[0][i] = static_cast<uint16_t>(i * 129 | 0x8000 * (i & 1));
        for (size_t i = 0; i < tall.texels.size(); i++) tall.texels[i] = static_cast<uint8_t>(i * 7 + (i >> 4));
        pool.push_back(load(tall));
        TextureImage big = solidTexture(512, 256, 2, {0x1111, 0x2222, 0x3333, 0x4444}, 0);
        for (size_t i = 0; i < big.texels.size(); i++) big.texels[i] = static_cast<uint8_t>((i * 7 + (i >> 9) * 3) & 3);
        pool.push_back(load(big));
    }
    void useLanes(bool wide) {
        useWideLanes(wide);
        renderer->installSpanFunctions();
    }
    std::vector<Texture*> textures;
    std::vector<Texture*> pool;
};

// One random trapezoid: its edges, steps, renderer state and buffers.
struct Trapezoid {
    int entry;
    Texture* texture;
    int32_t polygonAlpha;
    SpanSteps steps;
    EdgeRecord left, leftStep;
    int32_t row, count, right, rightStep;
    uint32_t fill;
};

// What a span table entry does, by the family's table.
struct Member {
    bool textured, perspective, lit, keyed, alpha, writesDepth, translucent;
};

Member memberOf(int entry) {
    if (entry < 6) return Member{false, false, true, false, false, entry >= 4, entry < 4};
    const bool alpha = entry >= 14;
    const int k = entry - (alpha ? 14 : 6);
    if (alpha) return Member{true, (k & 1) != 0, k < 4, (k & 2) != 0, true, false, false};
    return Member{true, (k & 2) != 0, (k & 1) == 0, k >= 4, false, true, false};
}

// The fillers' rule a pixel at a time, written from their description:
// the row loop with its ends kept in the viewport, the depth test, the
// texel, the key, the alpha, the light (negative colours clamped where a
// pixel is drawn, and continuing from 0) and the blend.
void referenceSpan(const Renderer& r, int entry, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                   int32_t& rightX, int32_t rightStep, uint16_t* pixels, uint32_t* depths) {
    const Member m = memberOf(entry);
    const Texture* t = r.currentTexture;
    const SpanSteps& ps = r.spanSteps;
    const bool usable = !m.textured || (t && t->texels && t->currentPalette);
    const uint32_t polygon = static_cast<uint32_t>(r.polygonAlpha);
    for (int32_t n = 0; n < count; n++, row++) {
        const int32_t l = left.x >> 16, rr = rightX >> 16;
        const int32_t from = l > 0 ? l : 0, to = rr < r.viewWidth ? rr : r.viewWidth;
        const uint32_t skip = static_cast<uint32_t>(from - l);
        const uint32_t scale = m.perspective ? 0 : 16;
        uint32_t z = static_cast<uint32_t>(left.z) + static_cast<uint32_t>(ps.z) * skip;
        uint32_t u = (static_cast<uint32_t>(left.u) << scale) + (static_cast<uint32_t>(ps.u) << scale) * skip;
        uint32_t v = (static_cast<uint32_t>(left.v) << scale) + (static_cast<uint32_t>(ps.v) << scale) * skip;
        int32_t c[3] = {static_cast<int32_t>(static_cast<uint32_t>(left.r) + static_cast<uint32_t>(ps.r) * skip),
                        static_cast<int32_t>(static_cast<uint32_t>(left.g) + static_cast<uint32_t>(ps.g) * skip),
                        static_cast<int32_t>(static_cast<uint32_t>(left.b) + static_cast<uint32_t>(ps.b) * skip)};
        const int32_t dc[3] = {ps.r, ps.g, ps.b};
        for (int32_t x = from; usable && x < to; x++) {
            uint16_t& px = pixels[row * r.screenWidth + x];
            uint32_t& zb = depths[row * r.screenWidth + x];
            [&] {
                if (z <= zb) return;
                if (!m.textured) {
                    for (int32_t& k : c) k = k < 0 ? 0 : k;
                    if (m.translucent) {
                        uint32_t out = 0;
                        for (int k = 0; k < 3; k++)
                            out |= (((24 * ((px >> (5 * k)) & 31u) + static_cast<uint32_t>(c[k] >> 16)) >> 5) & 31u) << (5 * k);
                        px = static_cast<uint16_t>(out);
                    } else {
                        px = static_cast<uint16_t>(((c[2] >> 19) & 31) << 10 | ((c[1] >> 19) & 31) << 5 | ((c[0] >> 19) & 31));
                        zb = z;
                    }
                    return;
                }
                const uint32_t lw = t->log2Width, lh = t->log2Height;
                uint32_t au = u, av = v;
                if (m.perspective) {
                    const uint32_t index = z >> 12;
                    const uint32_t q = r.reciprocalTable[index < kReciprocalCount ? index : kReciprocalCount - 1];
                    au *= q;
                    av *= q;
                }
                uint32_t texel = t->texels[(((av >> (32 - lh)) << lw) | (au >> (32 - lw)))];
                if (m.keyed && texel == 0) return;
                uint32_t a = 32;
                if (m.alpha) {
                    uint32_t alpha = 31;
                    if (t->format == 6) alpha = (texel & 0xF8) >> 3, texel &= 7;
                    else if (t->format == 1) alpha = (texel & 0xE0) >> 3, texel &= 31;
                    a = (alpha * polygon) >> 5;
                    if (a <= 2) return;
                }
                uint32_t colour = t->currentPalette[texel];
                if (m.lit) {
                    uint32_t lit = 0;
                    for (int k = 0; k < 3; k++) {
                        c[k] = c[k] < 0 ? 0 : c[k];
                        lit |= (((static_cast<uint32_t>(c[k] >> 14) * ((colour >> (5 * k)) & 31)) >> 10) & 31) << (5 * k);
                    }
                    colour = lit;
                }
                if (m.alpha) {
                    auto spread = [](uint32_t p) { return (p | p << 16) & 0x03E07C1Fu; };
                    const uint32_t o = spread(px), nw = spread(colour);
                    const uint32_t out = (o + (((nw - o) * a) >> 5)) & 0x03E07C1Fu;
                    px = static_cast<uint16_t>((out & 0xFFFF) | (out >> 16));
                } else {
                    px = static_cast<uint16_t>(colour);
                    zb = z;
                }
            }();
            z += static_cast<uint32_t>(ps.z);
            u += static_cast<uint32_t>(ps.u) << scale;
            v += static_cast<uint32_t>(ps.v) << scale;
            for (int k = 0; k < 3; k++) c[k] = static_cast<int32_t>(static_cast<uint32_t>(c[k]) + static_cast<uint32_t>(dc[k]));
        }
        int32_t* fields = &left.x;
        const int32_t* steps = &step.x;
        for (int k = 0; k < 7; k++) fields[k] = static_cast<int32_t>(static_cast<uint32_t>(fields[k]) + static_cast<uint32_t>(steps[k]));
        rightX = static_cast<int32_t>(static_cast<uint32_t>(rightX) + static_cast<uint32_t>(rightStep));
    }
}

class SpanLanesTest : public LaneFixture {
protected:
    void SetUp() override {
        LaneFixture::SetUp();
        makeTextures();
    }

    Trapezoid randomTrapezoid(Random& rnd) {
        Trapezoid t{};
        t.entry = rnd.in(2, 21);
        t.texture = pool[static_cast<size_t>(rnd.in(0, static_cast<int32_t>(pool.size()) - 1))];
        const int32_t alphas[] = {0, 2, 3, 16, 24, 31, 32, 33, 40, -1};
        t.polygonAlpha = rnd.in(0, 3) == 0 ? alphas[rnd.in(0, 9)] : rnd.in(0, 31);
        const int32_t texStep = memberOf(t.entry).perspective ? 400000 : 4000;
        // Reciprocal depths mostly inside the table, now and then past it.
        const int32_t z = rnd.in(0, 7) == 0 ? rnd.wide(1 << 30) : rnd.in(200, 60000) << 12;
        t.steps = SpanSteps{rnd.wide(1 << 14), rnd.wide(texStep), rnd.wide(texStep), rnd.wide(1 << 16), rnd.wide(1 << 16),
                            rnd.wide(1 << 16)};
        // Colours mostly of 0 to 255, some crossing 0 or far above.
        auto colour = [&]() { return rnd.in(0, 5) == 0 ? rnd.wide(1 << 30) : rnd.in(-4, 300) << 16; };
        t.left = EdgeRecord{rnd.in(-3 << 16, 403 << 16), z, rnd.wide(1 << 20), rnd.wide(1 << 20), colour(), colour(), colour()};
        t.leftStep = EdgeRecord{rnd.in(-3 << 16, 3 << 16), rnd.wide(1 << 16), rnd.wide(texStep), rnd.wide(texStep),
                                rnd.wide(1 << 18), rnd.wide(1 << 18), rnd.wide(1 << 18)};
        // Now and then down to the frame's last row.
        t.row = rnd.in(0, 239);
        t.count = rnd.in(0, 3) == 0 ? 240 - t.row : rnd.in(1, 240 - t.row);
        t.right = t.left.x + rnd.in(-8 << 16, 420 << 16);
        t.rightStep = rnd.in(-3 << 16, 3 << 16);
        t.fill = rnd.next();
        return t;
    }

    // The rows a trapezoid can reach, with one each side.
    static size_t firstWord(const Trapezoid& t) { return static_cast<size_t>(t.row > 0 ? t.row - 1 : 0) * 400; }
    static size_t endWord(const Trapezoid& t) { return static_cast<size_t>(t.row + t.count + 1 > 240 ? 240 : t.row + t.count + 1) * 400; }

    struct Outcome {
        std::vector<uint16_t> pixels;
        std::vector<uint32_t> depths;
        EdgeRecord left;
        int32_t right;
    };

    // The trapezoid by the installed span table, or by the reference.
    Outcome draw(const Trapezoid& t, bool reference) {
        Random fill{t.fill};
        const uint32_t zBase = static_cast<uint32_t>(t.left.z);
        for (size_t i = firstWord(t); i < endWord(t); i++) {
            frame[i] = static_cast<uint16_t>(fill.next());
            const uint32_t d = fill.next();
            renderer->depthBuffer[i] = (d & 3) == 0 ? 0 : zBase + (d % 4096) * 256 - 524288;
        }
        renderer->currentTexture = t.texture;
        renderer->polygonAlpha = t.polygonAlpha;
        renderer->spanSteps = t.steps;
        EdgeRecord left = t.left;
        int32_t right = t.right;
        if (reference)
            referenceSpan(*renderer, t.entry, left, t.leftStep, t.row, t.count, right, t.rightStep, frame.data(),
                          renderer->depthBuffer);
        else
            renderer->spanTable[t.entry](*renderer, left, t.leftStep, t.row, t.count, right, t.rightStep);
        Outcome out{std::vector<uint16_t>(frame.begin() + static_cast<ptrdiff_t>(firstWord(t)),
                                          frame.begin() + static_cast<ptrdiff_t>(endWord(t))),
                    std::vector<uint32_t>(renderer->depthBuffer + firstWord(t), renderer->depthBuffer + endWord(t)), left, right};
        return out;
    }
};

// Against the rule a pixel at a time on the generic lanes and, where the
// processor has them, on the eight lanes.
TEST_F(SpanLanesTest, EveryEntryOverRandomTrapezoids) {
    Random rnd{4242};
    int64_t drawn = 0;
    for (int n = 0; n < 1500; n++) {
        const Trapezoid t = randomTrapezoid(rnd);
        const Outcome expected = draw(t, true);
        for (int wide = 0; wide < (wideLanesAvailable() ? 2 : 1); wide++) {
            useLanes(wide == 1);
            const Outcome got = draw(t, false);
            ASSERT_EQ(got.pixels, expected.pixels) << "case " << n << ", entry " << t.entry << (wide ? ", eight lanes" : "");
            ASSERT_EQ(got.depths, expected.depths) << "case " << n << ", entry " << t.entry << (wide ? ", eight lanes" : "");
            ASSERT_EQ(std::memcmp(&got.left, &expected.left, sizeof(EdgeRecord)), 0) << "case " << n;
            ASSERT_EQ(got.right, expected.right) << "case " << n;
        }
        Random fill{t.fill};
        for (size_t i = firstWord(t); i < endWord(t); i++, fill.next()) drawn += expected.pixels[i - firstWord(t)] != static_cast<uint16_t>(fill.next());
    }
    // Enough of the cases draw for the comparison to mean something.
    EXPECT_GT(drawn, 1000000);
}

// The textured lit and alpha entries over the values where the blocks'
// forms could part from the rule: rows of 1 to 9 pixels and longer, cut at
// the frame's left edge and on its last row; depths that keep one
// reciprocal index, cross one now and then, often or every pixel, or pass
// the 16-bit index, the table's end, 0 or 2^32; colours crossing 0 and the lit
// limit; polygon alphas giving weights of 0 to 3 and 31 or 32, over
// texels of 0 among the others.
TEST_F(SpanLanesTest, TexturedEntriesAtTheirLimits) {
    struct Depth {
        int32_t z, dz;
    };
    const Depth depths[] = {
        {1 << 22, 0},
        {(1000 << 12) - 3, 1},
        {(1000 << 12) + 5, -1},
        {(1000 << 12) - 40, 37},
        {(1000 << 12) + 200, -128},
        {(1000 << 12) - 100, 129},
        {(65535 << 12) - 200, 16},
        {(1 << 28) - 2000, 300},
        {static_cast<int32_t>((uint32_t{kReciprocalCount} << 12) - 500), 64},
        {300, -64},
        {-200, 64},
        // A new reciprocal every pixel or two, as a wall seen at a slant
        // gives: up to the 16-bit index's last, past the table's end, and
        // down through 0.
        {(1000 << 12) - 3000, 2000},
        {5000 << 12, -4096},
        {300 << 12, 5000},
        {(65535 << 12) - 14000, 2000},
        {static_cast<int32_t>((uint32_t{kReciprocalCount} << 12) - 20000), 4000},
        {9000, -2000},
    };
    struct Colours {
        int32_t r, g, b, dr, dg, db;
    };
    const Colours colours[] = {
        {100 << 16, 200 << 16, 150 << 16, 40, -30, 20},
        {-3 << 14, 5, -1, 1 << 13, 1 << 12, 1 << 14},
        {2 << 14, 1 << 14, 0, -(1 << 13), -(1 << 12), -1},
        {(1 << 29) - (3 << 14), (1 << 29) - 1, (1 << 29) - 100, 1 << 13, 1, 50},
        {(1 << 29) - 1, 0, 255 << 16, 0, 0, 0},
    };
    const int32_t alphas[] = {0, 2, 3, 4, 24, 31, 32};
    const int32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 64, 400};
    Random fill{99};
    int64_t cases = 0;
    for (int entry = 6; entry <= 21; entry++) {
        const Member m = memberOf(entry);
        if (!m.lit && !m.alpha) continue;
        for (Texture* texture : pool)
            for (const Depth& depth : depths)
                for (int32_t width : widths) {
                    const Colours& c = colours[cases % 5];
                    const bool last = cases % 3 == 0, cut = cases % 4 == 1;
                    Trapezoid t{};
                    t.entry = entry;
                    t.texture = texture;
                    t.polygonAlpha = alphas[cases % 7];
                    t.steps = m.perspective ? SpanSteps{depth.dz, 12345, -54321, c.dr, c.dg, c.db}
                                            : SpanSteps{depth.dz, 300, -200, c.dr, c.dg, c.db};
                    const int32_t x = cut ? -(3 << 16) : (10 << 16) + 0x8000;
                    // Large u and v in perspective: a reciprocal one off moves the texel.
                    t.left = m.perspective ? EdgeRecord{x, depth.z, 0x7654321, -0x3456789, c.r, c.g, c.b}
                                           : EdgeRecord{x, depth.z, 0x12345, -0x6789, c.r, c.g, c.b};
                    t.leftStep = EdgeRecord{1 << 16, depth.dz * 3, 777, -555, c.dr * 5, c.dg * 5, c.db * 5};
                    t.row = last ? 239 : 100;
                    t.count = last ? 1 : 2;
                    t.right = x + ((width + (cut ? 3 : 0)) << 16);
                    t.rightStep = 1 << 16;
                    t.fill = fill.next();
                    const Outcome expected = draw(t, true);
                    for (int wide = 0; wide < (wideLanesAvailable() ? 2 : 1); wide++) {
                        useLanes(wide == 1);
                        const Outcome got = draw(t, false);
                        ASSERT_EQ(got.pixels, expected.pixels) << "case " << cases << ", entry " << entry << (wide ? ", eight lanes" : "");
                        ASSERT_EQ(got.depths, expected.depths) << "case " << cases << ", entry " << entry << (wide ? ", eight lanes" : "");
                    }
                    cases++;
                }
    }
    EXPECT_EQ(cases, 12 * 5 * 17 * 12);
}

// The opaque unlit fillers on the small rows a triangle gives: every row
// length from none to a few blocks, rows cut at the viewport's sides,
// trapezoids down to the frame's last row, and perspective depths whose
// reciprocal indices cross the 16-bit lanes' limit or the table's end
// within the row or only in a trapezoid's last rows, against the rule a
// pixel at a time on both lane sets, the edges (colours too) moved on as
// the rule moves them. Widths 22 and 23 put the longest rows of a
// trapezoid whose widest row is short, and the shortest of one that is
// not; 24 and 25 the long rows' own blocks; -2 a trapezoid of no pixel.
TEST_F(SpanLanesTest, SmallRowsAtTheEdgesAndTheIndexLimits) {
    constexpr int32_t kShortLimit = 1 << 28;                               // indices of 16 bits below
    constexpr int32_t kTableEnd = static_cast<int32_t>(kReciprocalCount) << 12;  // past the table's last index
    struct Place {
        int32_t x, row, count;  // the left edge's first x (pixels), the first row and the rows
    } places[] = {{100, 50, 3}, {-3, 20, 3}, {396, 120, 3}, {200, 236, 4}, {-2, 238, 2}, {395, 239, 1}};
    const int32_t depths[] = {1000 << 12,         kShortLimit - 5 * 4096, kShortLimit - 24 * 4096, kShortLimit - 1,
                              kTableEnd - 6 * 4096, kTableEnd - 1};
    std::vector<int32_t> widths = {-2, 22, 23, 24, 25};
    for (int32_t w = 0; w <= 20; w++) widths.push_back(w);
    int cases = 0;
    for (int entry : {7, 9, 11, 13}) {
        const bool perspective = memberOf(entry).perspective;
        for (int32_t width : widths) {
            for (const Place& p : places) {
                for (int32_t depth : depths) {
                    if (!perspective && depth != depths[0]) continue;
                    for (Texture* texture : {pool[0], pool[4]}) {
                        Trapezoid t{};
                        t.entry = entry;
                        t.texture = texture;
                        t.steps = SpanSteps{4096, perspective ? 90000 : 300, perspective ? -70000 : 200, 0, 0, 0};
                        // Half a pixel across a row down each side: the lengths vary by one.
                        t.left = EdgeRecord{(p.x << 16) + 0x4000, depth, 123456, 654321, 100 << 16, -7, 0x7FFFFF00};
                        t.leftStep = EdgeRecord{0x8000, perspective ? 2048 : 512, 7000, -5000, -3 << 12, 1 << 20, 0x333};
                        t.row = p.row;
                        t.count = p.count;
                        t.right = t.left.x + (width << 16);
                        t.rightStep = 0x8000;
                        t.fill = static_cast<uint32_t>(cases * 2654435761u);
                        const Outcome expected = draw(t, true);
                        for (int wide = 0; wide < (wideLanesAvailable() ? 2 : 1); wide++) {
                            SCOPED_TRACE(testing::Message() << "entry " << entry << ", width " << width << ", x " << p.x
                                                            << ", row " << p.row << ", depth " << depth
                                                            << (wide ? ", eight lanes" : ""));
                            useLanes(wide == 1);
                            const Outcome got = draw(t, false);
                            ASSERT_EQ(got.pixels, expected.pixels);
                            ASSERT_EQ(got.depths, expected.depths);
                            ASSERT_EQ(std::memcmp(&got.left, &expected.left, sizeof(EdgeRecord)), 0);
                            ASSERT_EQ(got.right, expected.right);
                        }
                        cases++;
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 1000);
}

// Triangles of every setup kind with random span entries, billboards, the
// translucent queue and drawTriangle, over frames and depths of noise.
TEST_F(SpanLanesTest, RandomTrianglesThroughTheSetups) {
    if (!wideLanesAvailable()) GTEST_SKIP() << "this processor has no AVX2: only the generic fillers run here";
    std::vector<uint16_t> frames[2];
    std::vector<uint32_t> depths[2];
    for (int wide = 0; wide < 2; wide++) {
        useLanes(wide == 1);
        Random rnd{777};
        for (size_t i = 0; i < frame.size(); i++) {
            frame[i] = static_cast<uint16_t>(rnd.next());
            renderer->depthBuffer[i] = rnd.in(0, 3) == 0 ? 0 : rnd.next() << 8;
        }
        const uint32_t kinds[5] = {0, 1, 2, 5, 6};
        for (int pass = 0; pass < 4; pass++) {
            renderer->camera->view = Matrix::identity();
            renderer->queueTranslucent = static_cast<uint8_t>(pass & 1);
            for (int n = 0; n < 400; n++) {
                renderer->currentTexture = pool[static_cast<size_t>(rnd.in(0, static_cast<int32_t>(pool.size()) - 1))];
                renderer->polygonAlpha = rnd.in(0, 31);
                Vertex v[3]{};
                Triangle t;
                const int32_t cz = rnd.in(-4000, -100);
                for (int k = 0; k < 3; k++) {
                    v[k].modelX = rnd.in(-1200, 1200) + (cz * rnd.in(-2, 2)) / 3;
                    v[k].modelY = rnd.in(-800, 800);
                    v[k].modelZ = cz + rnd.in(-400, 400);
                    renderer->transformVertex(v[k]);
                    t.corners[k].vertex = &v[k];
                    t.corners[k].u = static_cast<uint16_t>(rnd.in(0, 4000));
                    t.corners[k].v = static_cast<uint16_t>(rnd.in(0, 4000));
                    t.corners[k].r = static_cast<uint8_t>(rnd.in(0, 255));
                    t.corners[k].g = static_cast<uint8_t>(rnd.in(0, 255));
                    t.corners[k].b = static_cast<uint8_t>(rnd.in(0, 255));
                    t.corners[k].anchor = static_cast<uint8_t>(rnd.in(0, 255));
                }
                t.flags = static_cast<uint32_t>(rnd.in(0, 1));
                if (rnd.in(0, 9) == 0) {
                    t.corners[2].u = static_cast<uint16_t>(rnd.in(16, 2000));
                    t.corners[2].v = static_cast<uint16_t>(rnd.in(16, 2000));
                    t.mode = triangleMode(1, static_cast<uint32_t>(rnd.in(3, 4)), 0, 0);
                } else {
                    const uint32_t kind = kinds[rnd.in(0, 4)];
                    const uint32_t affine = kind == 0 ? static_cast<uint32_t>(rnd.in(2, 5)) : static_cast<uint32_t>(rnd.in(6, 21));
                    t.mode = triangleMode(0, kind, affine, static_cast<uint32_t>(rnd.in(6, 21)));
                }
                const uint32_t a = v[0].clipFlags, b = v[1].clipFlags, c = v[2].clipFlags;
                if ((a & b & c) != 0 || ((a | b | c) & kClipDropped)) continue;
                if (rnd.in(0, 19) == 0) renderer->drawTriangle(v[0], v[1], v[2], rnd.in(0, 255), rnd.in(0, 255), rnd.in(0, 255), rnd.in(0, 1) == 1);
                else renderer->drawPrimitive(t);
            }
            renderer->flushQueue();
        }
        frames[wide] = frame;
        depths[wide].assign(renderer->depthBuffer, renderer->depthBuffer + frame.size());
    }
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(depths[1], depths[0]);
}

// A filler stand-in that counts its calls and hands them on, with or
// without the lower trapezoid the setup offers.
SpanFunction gFiller = nullptr;
int gCalls = 0;

void handOn(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
            int32_t rightStep) {
    gCalls++;
    gFiller(r, left, step, row, count, rightX, rightStep);
}

void handOnAlone(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                 int32_t rightStep) {
    gCalls++;
    const LowerTrapezoid offered = r.lowerTrapezoid;
    r.lowerTrapezoid.rows = 0;
    gFiller(r, left, step, row, count, rightX, rightStep);
    r.lowerTrapezoid = offered;
}

class SpanLanesLowerTrapezoidTest : public LaneFixture {};

// Triangles whose middle corner lies left and right of the long edge, lit
// and unlit, affine and perspective: the filler that takes the offer draws
// each in one call, and the pixels are those of two calls.
TEST_F(SpanLanesLowerTrapezoidTest, TakenOrLeftTheTriangleIsTheSame) {
    makeTextures();
    renderer->currentTexture = pool[0];
    struct Case {
        uint32_t kind, entry;
        int32_t middleX;  // screen x of the middle corner
    } cases[] = {{6, 7, 60}, {6, 7, 300}, {5, 9, 60}, {5, 9, 300}, {2, 6, 60}, {1, 8, 300}, {0, 4, 60}, {5, 21, 300}};
    for (const Case& c : cases) {
        std::vector<uint16_t> pixels[2];
        for (int alone = 0; alone < 2; alone++) {
            std::fill(frame.begin(), frame.end(), 0);
            renderer->beginFrame();
            Vertex v[3]{};
            const int32_t at[3][3] = {{200, 20, 400}, {c.middleX, 120, 2500}, {180, 230, 900}};
            TriangleCorner corners[3]{};
            for (int k = 0; k < 3; k++) {
                v[k].screenX = at[k][0];
                v[k].screenY = at[k][1];
                v[k].depthIndex = at[k][2];
                corners[k].vertex = &v[k];
                corners[k].u = static_cast<uint16_t>(k * 700);
                corners[k].v = static_cast<uint16_t>(k * 300 + 100);
                corners[k].r = corners[k].g = corners[k].b = static_cast<uint8_t>(60 + 80 * k);
            }
            gFiller = renderer->spanTable[c.entry];
            gCalls = 0;
            renderer->currentAffineSpan = renderer->currentPerspectiveSpan = alone ? handOnAlone : handOn;
            renderer->setupTable[c.kind](*renderer, corners[0], corners[1], corners[2]);
            EXPECT_EQ(gCalls, alone ? 2 : 1) << "kind " << c.kind << ", middle x " << c.middleX;
            EXPECT_EQ(renderer->lowerTrapezoid.rows, 0);
            pixels[alone] = frame;
            pixels[alone].insert(pixels[alone].end(), reinterpret_cast<uint16_t*>(renderer->depthBuffer),
                                 reinterpret_cast<uint16_t*>(renderer->depthBuffer + 400 * 240));
        }
        EXPECT_EQ(pixels[0], pixels[1]) << "kind " << c.kind << ", middle x " << c.middleX;
        EXPECT_NE(std::count(pixels[0].begin(), pixels[0].begin() + 400 * 240, 0), 400 * 240);
    }
}

}  // namespace

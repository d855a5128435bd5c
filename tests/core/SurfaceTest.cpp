#include "core/Shell.h"
#include "core/drawing/SpriteBlit.h"
#include "core/drawing/Surface.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;

// A 400 x 240 surface over the logical screen, cleared to 0, drawing in 0xFFFF.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetShellState();
        pixels.assign(400 * 240, 0);
        s.setBuffer(pixels.data(), 400, 240);
        s.colour = 0xFFFFFFFFu;
        s.pixelColour = 0xFFFF;
    }
    std::set<Pixel> drawn() const {
        std::set<Pixel> out;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 400; x++)
                if (pixels[y * 400 + x]) out.insert({x, y});
        return out;
    }
    uint16_t at(int x, int y) const { return pixels[y * 400 + x]; }

    std::vector<uint16_t> pixels;
    Surface s;
};

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::set<Pixel> expected;
};

TEST_F(SurfaceTest, LinesLeaveOutTheirEndPointAndClipToTheScreen) {
    const LineCase cases[] = {
        {"row", 0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"single point", 5, 5, 5, 5, {}},
        {"left of the screen", -10, 5, -2, 20, {}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        // y-major: err grows by 2 per row and steps x once it passes 3.
        {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {"row entering from the left", -5, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"row leaving to the right", 395, 10, 405, 10, {{395, 10}, {396, 10}, {397, 10}, {398, 10}}},
        {"column leaving the bottom", 7, 237, 7, 300, {{7, 237}, {7, 238}}},
    };
    for (const LineCase& c : cases) {
        SetUp();
        s.drawLine(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(drawn(), c.expected) << c.name;
    }
}

TEST_F(SurfaceTest, ClipLineMovesEndsOntoTheEdgesAlongTheSlope) {
    int x0 = -10, y0 = -10, x1 = 10, y1 = 10;
    ASSERT_EQ(Surface::clipLine(x0, y0, x1, y1), 1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, 0, 10, 10}));

    // Both ends below the screen share an outcode bit.
    x0 = 0, y0 = 300, x1 = 50, y1 = 400;
    EXPECT_EQ(Surface::clipLine(x0, y0, x1, y1), 0);

    // The run of 4e9 overflows 32 bits: m = (100 << 16) / 4e9 truncates to 0.
    x0 = -2000000000, y0 = 0, x1 = 2000000000, y1 = 100;
    ASSERT_EQ(Surface::clipLine(x0, y0, x1, y1), 1);
    EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{0, 0, 399, 100}));
}

TEST_F(SurfaceTest, RectanglesAreOutlinesCutToTheScreen) {
    s.drawRect(10, 10, 0, 0);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{10, 10}}));

    // The right column would be x = 400: the rows stop at 399 and no column is drawn there.
    SetUp();
    s.drawRect(390, 5, 10, 4);
    std::set<Pixel> expected;
    for (int x = 390; x < 400; x++) expected.insert({x, 5}), expected.insert({x, 9});
    for (int y = 5; y <= 9; y++) expected.insert({390, y});
    EXPECT_EQ(drawn(), expected);
}

TEST_F(SurfaceTest, CirclesByDiameter) {
    s.drawCircle(50, 50, 1);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{50, 50}}));

    SetUp();
    s.drawCircle(50, 50, 2);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{49, 49}, {50, 49}, {49, 50}, {50, 50}}));

    // Radius 2: the points (0, 2) and (1, 2) in all eight octants.
    SetUp();
    s.drawCircle(50, 50, 5);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{50, 52}, {50, 48}, {52, 50}, {48, 50}, {51, 52}, {51, 48}, {49, 52}, {49, 48},
                                        {52, 51}, {52, 49}, {48, 51}, {48, 49}}));

    // Off the screen edge nothing is written outside it.
    SetUp();
    s.drawCircle(0, 0, 5);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{0, 2}, {2, 0}, {1, 2}, {2, 1}}));
}

TEST_F(SurfaceTest, FillsStayInsideTheSurface) {
    s.fillRect(-5, -5, 10, 10);
    std::set<Pixel> expected;
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) expected.insert({x, y});
    EXPECT_EQ(drawn(), expected);

    SetUp();
    s.fillRect(398, 239, 100, 100);
    EXPECT_EQ(drawn(), (std::set<Pixel>{{398, 239}, {399, 239}}));
}

TEST_F(SurfaceTest, BlendRectMixesTowardTheColourAndClearsBit15) {
    // Opaque white over a flagged black: (255 x 255) >> 11 = 31 per channel.
    pixels[0] = 0x8000;
    s.colour = 0xFFFFFFFFu;
    s.blendRect(0, 0, 1, 1);
    EXPECT_EQ(at(0, 0), 0x7FFF);

    // Alpha 0 over white: (8 x 31 x 255) >> 11 = 30.
    pixels[1] = 0x7FFF;
    s.colour = 0x00000000u;
    s.blendRect(1, 0, 1, 1);
    EXPECT_EQ(at(1, 0), 30 | 30 << 5 | 30 << 10);

    // Half red over blue: red (255 x 128) >> 11 = 15, blue (8 x 31 x 127) >> 11 = 15.
    pixels[2] = 0x7C00;
    s.colour = 0x80FF0000u;
    s.blendRect(2, 0, 1, 1);
    EXPECT_EQ(at(2, 0), 15 | 15 << 10);

    s.blendRect(395, 235, 50, 50);  // cut at the surface edge
}

TEST_F(SurfaceTest, MaskClearsItsSetBitsAndSkipsRowsOffTheSurface) {
    std::vector<std::vector<uint8_t>> rows(240, std::vector<uint8_t>(50, 0));
    rows[0][0] = 0x01;      // bit 0: column 0
    rows[3][49] = 0x80;     // bit 399
    rows[239][1] = 0x02;    // bit 9
    std::vector<const uint8_t*> table;
    for (auto& r : rows) table.push_back(r.data());
    std::fill(pixels.begin(), pixels.end(), 0x1234);

    s.drawMask(table.data(), 0);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(1, 0), 0x1234);
    EXPECT_EQ(at(399, 3), 0);
    EXPECT_EQ(at(9, 239), 0);

    // Shifted down by 5, the last rows fall off the surface.
    std::fill(pixels.begin(), pixels.end(), 0x1234);
    s.drawMask(table.data(), 5);
    EXPECT_EQ(at(0, 5), 0);
    EXPECT_EQ(at(399, 8), 0);
}

TEST_F(SurfaceTest, StripFillsTakeOneColourPerRowOrColumn) {
    const uint8_t column[4] = {1, 2, 3, 4};  // 1 wide, 4 tall
    const uint8_t row[4] = {5, 6, 7, 8};     // 4 wide, 1 tall
    uint16_t palette[256] = {};
    for (int i = 0; i < 256; i++) palette[i] = static_cast<uint16_t>(0x100 + i);
    SpriteBlit strip;
    strip.pixels = column;
    strip.palette = palette;
    strip.width = 1;
    strip.height = 4;

    // Two rows cut at the top skip two strip rows.
    s.fillRowsFromStrip(10, -2, 3, 4, &strip);
    EXPECT_EQ(at(10, 0), 0x103);
    EXPECT_EQ(at(12, 0), 0x103);
    EXPECT_EQ(at(10, 1), 0x104);
    EXPECT_EQ(at(10, 2), 0);
    EXPECT_EQ(at(13, 0), 0);

    // Rows past the strip's height are left alone.
    SetUp();
    s.fillRowsFromStrip(0, 0, 2, 9, &strip);
    EXPECT_EQ(at(0, 3), 0x104);
    EXPECT_EQ(at(0, 4), 0);

    SetUp();
    strip.pixels = row;
    strip.width = 4;
    strip.height = 1;
    s.clipLeft = 20;
    s.fillColumnsFromStrip(19, 30, 3, 2, &strip);
    EXPECT_EQ(at(19, 30), 0);
    EXPECT_EQ(at(20, 30), 0x106);
    EXPECT_EQ(at(21, 31), 0x107);
    EXPECT_EQ(at(22, 30), 0);

    // A surface given no height clips everything away.
    SetUp();
    s.setBuffer(pixels.data(), 400, 0);
    s.fillRowsFromStrip(0, 0, 5, 1, &strip);
    s.fillCellFromStrip(0, 0, &strip);
    s.fillColumnsFromStrip(0, 0, 4, 1, &strip);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(SurfaceTest, ColourWordsFromArgb) {
    s.setColour(0xFF0000FFu);
    EXPECT_EQ(s.pixelColour, 0x8000 | 31 << 10);
    s.setColour(0x00FF0800u);
    EXPECT_EQ(s.pixelColour, 0x8000 | 31 | 1 << 5);
}

}  // namespace

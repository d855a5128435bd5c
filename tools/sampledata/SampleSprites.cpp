// "sprites.bar": fonts drawn from the glyph art, and for every other bank
// simple framed panels at the frame numbers and sizes the screens draw.
#include "tools/sampledata/GlyphArt.h"
#include "tools/sampledata/SampleData.h"

#include "core/Game.h"
#include "core/drawing/SpriteBank.h"
#include "core/text/LanguagePack.h"
#include "tools/formats/SpriteBankWriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

using Bank = SpriteBankContents;

// ---- colours ------------------------------------------------------------

// Sixteen hues of sixteen shades: index 1 + 16 hue + shade; index 0 is
// transparent.
enum Hue : uint8_t {
    Grey, Red, Orange, Gold, Lime, Green, Teal, Cyan, Sky, Blue, Indigo, Violet, Magenta, Brown, Sand, Slate
};

constexpr std::array<std::array<uint8_t, 3>, 16> kHueColours = {{
    {200, 200, 200}, {210, 50, 40},  {230, 130, 40}, {230, 190, 60}, {170, 210, 60}, {60, 170, 70},
    {40, 160, 150},  {60, 200, 220}, {110, 170, 230}, {50, 90, 200}, {80, 60, 170},  {140, 70, 190},
    {200, 70, 160},  {140, 90, 50},  {220, 200, 150}, {110, 130, 150},
}};

uint8_t ink(Hue hue, int shade) { return static_cast<uint8_t>(1 + 16 * hue + std::clamp(shade, 0, 15)); }

uint32_t argb(int r, int g, int b) {
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Palette `variant`: 0 the plain colours; 1 warmer; 2 red, as in an alarm;
// 3 as 0 (a slot the game blends into); 4 green, as in healing; 5 dim.
std::vector<uint32_t> shadedPalette(int variant) {
    std::vector<uint32_t> p(256, 0);
    for (int i = 1; i < 256; i++) {
        const auto& base = kHueColours[(i - 1) / 16];
        const int shade = (i - 1) % 16;
        int rgb[3];
        for (int k = 0; k < 3; k++) rgb[k] = base[k] * (4 + shade) / 16;
        switch (variant) {
            case 1: rgb[0] += 30, rgb[2] -= 20; break;
            case 2: rgb[0] = rgb[0] / 2 + 120, rgb[1] /= 3, rgb[2] /= 3; break;
            case 4: rgb[0] /= 3, rgb[1] = rgb[1] / 2 + 110, rgb[2] /= 3; break;
            case 5: rgb[0] /= 2, rgb[1] /= 2, rgb[2] /= 2; break;
            default: break;
        }
        p[i] = argb(rgb[0], rgb[1], rgb[2]);
    }
    return p;
}

// ---- modules and frames ---------------------------------------------------

// Sides of a panel left without a border, where another piece of the same
// picture goes on.
enum OpenSide : int { OpenNone = 0, OpenLeft = 1, OpenRight = 2, OpenTop = 4, OpenBottom = 8 };

// A panel: a dark border, a face of one shade with a lighter top row, and,
// when `mark` is set, a small emblem in the middle.
Bank::Module panel(int w, int h, Hue hue, bool mark = false, int open = OpenNone) {
    Bank::Module m;
    m.width = static_cast<uint8_t>(w);
    m.height = static_cast<uint8_t>(h);
    m.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t v = ink(hue, 8);
            const bool border = (x == 0 && !(open & OpenLeft)) || (x == w - 1 && !(open & OpenRight)) ||
                                (y == 0 && !(open & OpenTop)) || (y == h - 1 && !(open & OpenBottom));
            if (border) v = ink(hue, 2);
            else if (y == 1 && !(open & OpenTop)) v = ink(hue, 13);
            else if (mark && std::abs(2 * x - w) + std::abs(2 * y - h) < std::min(w, h) / 2) v = ink(Grey, 15);
            m.pixels[static_cast<size_t>(y) * w + x] = v;
        }
    return m;
}

// Writes `text` into a module, centred, `scale` pixels a dot, in `colour`.
void letter(Bank::Module& m, const std::string& text, int scale, uint8_t colour) {
    int width = 0;
    for (char c : text) width += (glyphArt(c) ? static_cast<int>(std::char_traits<char>::length(glyphArt(c)[0])) : 3) + 1;
    int x0 = (m.width - (width - 1) * scale) / 2;
    const int y0 = (m.height - kGlyphCapRows * scale) / 2;
    for (char c : text) {
        const char* const* art = glyphArt(c);
        const int w = art ? static_cast<int>(std::char_traits<char>::length(art[0])) : 3;
        for (int row = 0; art && row < kGlyphArtRows; row++)
            for (int col = 0; art[row] && art[row][col]; col++)
                if (art[row][col] == '#')
                    for (int sy = 0; sy < scale; sy++)
                        for (int sx = 0; sx < scale; sx++) {
                            const int x = x0 + col * scale + sx, y = y0 + row * scale + sy;
                            if (x >= 0 && y >= 0 && x < m.width && y < m.height) m.pixels[static_cast<size_t>(y) * m.width + x] = colour;
                        }
        x0 += (w + 1) * scale;
    }
}

// A disc of one colour on a transparent square.
Bank::Module disc(int d, Hue hue) {
    Bank::Module m;
    m.width = m.height = static_cast<uint8_t>(d);
    m.pixels.resize(static_cast<size_t>(d) * d);
    const int r2 = d * d;
    for (int y = 0; y < d; y++)
        for (int x = 0; x < d; x++) {
            const int dx = 2 * x + 1 - d, dy = 2 * y + 1 - d;
            const int e = dx * dx + dy * dy;
            m.pixels[static_cast<size_t>(y) * d + x] = e < r2 * 5 / 8 ? ink(hue, 11) : e < r2 ? ink(hue, 3) : 0;
        }
    return m;
}

// Whether a star shines at (x, y) of the night sky: about one pixel in 90.
bool starAt(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h >> 24) < 3;
}

// The end of the story: the town's roofs under a night sky with its moon,
// the sky left dark in the middle for the closing text.
Bank::Module closingPicture() {
    constexpr int w = 240, h = 150;
    Bank::Module m = panel(w, h, Indigo);
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++) {
            const int roof = h - 24 - (x / 30 % 3) * 8 - (x % 30 < 15 ? x % 30 : 29 - x % 30) / 2;
            const int mx = x - 196, my = y - 30;
            uint8_t v = ink(Indigo, 1 + y * 4 / h);
            if (y > roof) v = ink(Slate, 1 + (x / 30) % 2);
            else if (mx * mx + my * my < 14 * 14) v = ink(Sand, 13);
            else if (starAt(x, y) && (y < 40 || y > 100)) v = ink(Grey, 15);
            m.pixels[static_cast<size_t>(y) * w + x] = v;
        }
    return m;
}

// A key cap with its key's characters, as the help's pictures show the keys.
Bank::Module keyCap(const std::string& key) {
    Bank::Module m = panel(10 + 6 * static_cast<int>(key.size()), 14, Sand);
    letter(m, key, 1, ink(Brown, 2));
    return m;
}

// Where a frame's picture sits against the point it is drawn at.
enum class Anchor { TopLeft, Centre, BottomRight, TopRight, MiddleLeft, BottomLeft };

struct Builder {
    Bank bank;

    uint16_t add(Bank::Module m) {
        bank.modules.push_back(std::move(m));
        return static_cast<uint16_t>(bank.modules.size() - 1);
    }
    // Makes sure frames 0 .. n - 1 exist, each a copy of `filler`.
    void padFrames(int n, uint16_t fillerModule, Anchor anchor = Anchor::TopLeft) {
        while (static_cast<int>(bank.frames.size()) < n) frameOf(static_cast<int>(bank.frames.size()), fillerModule, anchor);
    }
    // Frame f shows module m alone.
    void frameOf(int f, uint16_t m, Anchor anchor = Anchor::TopLeft, int dx = 0, int dy = 0) {
        const int w = bank.modules[m].width, h = bank.modules[m].height;
        int x = 0, y = 0;
        switch (anchor) {
            case Anchor::Centre: x = -w / 2, y = -h / 2; break;
            case Anchor::BottomRight: x = -w, y = -h; break;
            case Anchor::TopRight: x = -w; break;
            case Anchor::MiddleLeft: y = -h / 2; break;
            case Anchor::BottomLeft: y = -h; break;
            case Anchor::TopLeft: break;
        }
        setFrame(f, {{m, static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy), 0}}, 0, 0, w, h);
    }
    void setFrame(int f, const std::vector<Bank::FrameModule>& parts, int boxX, int boxY, int w, int h) {
        if (static_cast<int>(bank.frames.size()) <= f) bank.frames.resize(static_cast<size_t>(f) + 1);
        Bank::Frame& frame = bank.frames[static_cast<size_t>(f)];
        frame.parts = static_cast<uint8_t>(parts.size());
        frame.first = static_cast<uint16_t>(bank.frameModules.size());
        frame.box[0] = static_cast<uint8_t>(boxX);
        frame.box[1] = static_cast<uint8_t>(boxY);
        frame.box[2] = static_cast<uint8_t>(std::min(w, 255));
        frame.box[3] = static_cast<uint8_t>(std::min(h, 255));
        bank.frameModules.insert(bank.frameModules.end(), parts.begin(), parts.end());
    }
    // Animations 0 .. n - 1, each stepping through `length` frames from
    // frame a x length (wrapping at the frame count).
    void animations(int n, int length) {
        const int frames = std::max(1, static_cast<int>(bank.frames.size()));
        for (int a = 0; a < n; a++) {
            bank.animations.push_back({static_cast<int16_t>(length), static_cast<int16_t>(bank.animationFrames.size())});
            for (int k = 0; k < length; k++)
                bank.animationFrames.push_back({static_cast<uint16_t>((a * length + k) % frames), 0});
        }
    }
    Bytes bytes() const { return writeSpriteBank(bank); }
    // Palettes 0 .. count - 1 of the shaded colours.
    void addPalettes(int count) {
        for (int v = 0; v < count; v++) bank.palettes.push_back(shadedPalette(v));
    }
    // The bank with `palettes` palettes of the shaded colours.
    Bytes finish(int palettes) {
        addPalettes(palettes);
        return bytes();
    }
};

// ---- fonts ----------------------------------------------------------------

// How a glyph's ink stands out: ringed by a one-pixel dark outline, which
// reads on light and dark ground alike, or with a shadow down and to the
// right, for a font drawn with its glyphs a pixel closer than their width
// (the next glyph's outline would cover ink, its ink covers a shadow).
enum class GlyphEdge { Outline, Shadow };

// A font whose glyph g shows the character that maps to it in the game's
// code page, `scale` pixels a dot, its ink set off by `edge`; the tails
// below the baseline hang into the room between the lines. `moduleLimit`
// caps the modules: the lower case then shares the capitals' modules (the
// large font keeps at most 80, the width of its glyph mask). Glyphs without
// a picture show the question mark; the key icons of the caret markup
// (glyphs 150 and up) a key cap.
Builder fontBuilder(int scale, Hue inkHue, int moduleLimit, GlyphEdge edge = GlyphEdge::Outline) {
    std::array<char, 256> characterOf{};
    for (int c = 255; c >= 33; c--) {
        const int g = CharacterGlyphTable[static_cast<size_t>(c)];
        if (g > 0) characterOf[static_cast<size_t>(g)] = static_cast<char>(c);
    }
    const bool sharedCase = moduleLimit < 96;
    // The outline's column and row before the ink, and the edge's after it.
    const int margin = edge == GlyphEdge::Outline ? 1 : 0;
    // The line: the capitals' rows and their edges; a glyph holds the tails too.
    const int lineHeight = kGlyphCapRows * scale + 1 + margin;
    const int height = kGlyphArtRows * scale + 1 + margin;
    constexpr int kGlyphs = 192;
    auto glyphModule = [&](const char* const* art) {
        const int w = static_cast<int>(std::char_traits<char>::length(art[0])) * scale + 1 + margin;
        Bank::Module m;
        m.width = static_cast<uint8_t>(w);
        m.height = static_cast<uint8_t>(height);
        m.pixels.assign(static_cast<size_t>(w) * height, 0);
        for (int row = 0; row < kGlyphArtRows; row++)
            for (int col = 0; art[row] && art[row][col]; col++) {
                if (art[row][col] != '#') continue;
                for (int sy = 0; sy < scale; sy++)
                    for (int sx = 0; sx < scale; sx++)
                        m.pixels[static_cast<size_t>(margin + row * scale + sy) * w + margin + col * scale + sx] = 1;
            }
        // The edge: every empty pixel beside the ink, corners too, or the
        // one below and right of an ink pixel.
        auto inkAt = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < height && m.pixels[static_cast<size_t>(y) * w + x] == 1;
        };
        for (int y = 0; y < height; y++)
            for (int x = 0; x < w; x++) {
                uint8_t& p = m.pixels[static_cast<size_t>(y) * w + x];
                if (edge == GlyphEdge::Shadow && p == 0 && inkAt(x - 1, y - 1)) p = 2;
                for (int k = 0; edge == GlyphEdge::Outline && k < 9 && p == 0; k++)
                    if (inkAt(x + k % 3 - 1, y + k / 3 - 1)) p = 2;
            }
        return m;
    };
    Builder b;
    // Module 0: the space, and every glyph below 33; it sets the line height.
    Bank::Module space;
    space.width = static_cast<uint8_t>(3 * scale + 1 + margin);
    space.height = static_cast<uint8_t>(lineHeight);
    space.pixels.assign(static_cast<size_t>(space.width) * lineHeight, 0);
    b.add(std::move(space));
    std::vector<int> moduleOfGlyph(kGlyphs, -1);
    moduleOfGlyph[0] = 0;
    for (int g = 1; g < kGlyphs; g++) {
        const char c = characterOf[static_cast<size_t>(g)];
        const char* const* art = glyphArt(c);
        if (!art || (sharedCase && c >= 'a' && c <= 'z')) continue;
        moduleOfGlyph[static_cast<size_t>(g)] = b.add(glyphModule(art));
    }
    const int question = moduleOfGlyph[static_cast<size_t>(CharacterGlyphTable['?'])];
    const int cap = b.add(panel(5 * scale + 2, lineHeight, Sand));
    for (int g = 1; g < kGlyphs; g++) {
        int& m = moduleOfGlyph[static_cast<size_t>(g)];
        const char c = characterOf[static_cast<size_t>(g)];
        if (sharedCase && c >= 'a' && c <= 'z') m = moduleOfGlyph[static_cast<size_t>(CharacterGlyphTable[static_cast<size_t>(c - 32)])];
        if (m < 0) m = g >= 150 && !c ? cap : question;
    }
    // With an outline the space stands one pixel left, which takes one of a
    // glyph's two outline columns out of its advance: neighbours share their
    // outlines, and a text is as wide as with a shadow.
    std::vector<Bank::FrameModule> glyphs;
    for (int m : moduleOfGlyph) glyphs.push_back({static_cast<uint16_t>(m), static_cast<int16_t>(m == 0 ? -margin : 0), 0, 0});
    b.setFrame(0, glyphs, 0, 0, 0, lineHeight);
    // Palettes 0 to 3: the ink, gold, pale blue and red; entry 2 the edge.
    const std::array<uint32_t, 4> inks = {argb(kHueColours[inkHue][0], kHueColours[inkHue][1], kHueColours[inkHue][2]),
                                          argb(240, 200, 70), argb(150, 190, 240), argb(230, 70, 60)};
    for (uint32_t colour : inks) {
        std::vector<uint32_t> palette = shadedPalette(0);
        palette[1] = colour;
        palette[2] = argb(20, 16, 24);
        b.bank.palettes.push_back(std::move(palette));
    }
    return b;
}

Bytes fontBank(int scale, Hue inkHue, int moduleLimit, GlyphEdge edge = GlyphEdge::Outline) {
    return fontBuilder(scale, inkHue, moduleLimit, edge).bytes();
}

// ---- picture banks --------------------------------------------------------

// Bank 5: the six language flags, modules 0 to 5.
Bytes flagsBank() {
    Builder b;
    const std::array<std::array<Hue, 3>, 6> stripes = {{{Blue, Grey, Red}, {Grey, Red, Gold},    {Blue, Grey, Red},
                                                        {Green, Grey, Red}, {Red, Gold, Red},   {Green, Red, Gold}}};
    for (const auto& s : stripes) {
        Bank::Module m = panel(24, 16, s[0]);
        for (int y = 1; y < 15; y++)
            for (int x = 1; x < 23; x++) m.pixels[static_cast<size_t>(y) * 24 + x] = ink(s[static_cast<size_t>(x * 3 / 24)], 10);
        b.add(std::move(m));
    }
    for (int f = 0; f < 6; f++) b.frameOf(f, static_cast<uint16_t>(f), Anchor::MiddleLeft);
    return b.finish(1);
}

// Bank 6: the list menus' bars, icons, arrows, buttons and boxes, and the
// closing picture (36).
Bytes menuBank() {
    Builder b;
    const uint16_t bar = b.add(panel(166, 24, Grey));
    Bank::Module lit = panel(166, 24, Grey);
    for (uint8_t& p : lit.pixels)
        if (p == ink(Grey, 8)) p = 2;  // the highlight recolours entry 2
    const uint16_t highlight = b.add(std::move(lit));
    const uint16_t chosen = b.add(panel(166, 24, Gold));
    const uint16_t flash = b.add(panel(40, 24, Gold, true));
    const uint16_t icon = b.add(panel(14, 14, Sky, true));
    const uint16_t arrow = b.add(disc(12, Gold));
    const uint16_t button = b.add(panel(80, 28, Slate));
    const uint16_t pressed = b.add(panel(80, 28, Gold));
    const uint16_t wideBox = b.add(panel(240, 70, Indigo));
    const uint16_t box = b.add(panel(250, 110, Indigo));
    const uint16_t softKey = b.add(panel(30, 22, Slate, true));
    const uint16_t lock = b.add(panel(20, 20, Red, true));
    // Modules 12 to 14: the loading picture's three steps; 26 to 29 the
    // selection brackets.
    while (b.bank.modules.size() < 12) b.add(panel(8, 8, Grey));
    for (Hue h : {Teal, Cyan, Sky}) b.add(panel(40, 36, h, true));
    while (b.bank.modules.size() < 26) b.add(panel(8, 8, Grey));
    for (int k = 0; k < 4; k++) b.add(panel(6 + 2 * (k % 2), 24, Gold));
    b.frameOf(0, bar);
    b.frameOf(1, highlight);
    b.frameOf(2, chosen);
    for (int f = 3; f <= 5; f++) b.frameOf(f, flash, Anchor::TopLeft, -20);
    for (int f = 6; f <= 14; f++) b.frameOf(f, icon, Anchor::Centre);
    b.frameOf(15, lock);
    b.frameOf(16, bar);
    b.frameOf(19, arrow, Anchor::Centre);
    b.frameOf(21, arrow, Anchor::Centre);
    b.frameOf(24, button);
    b.frameOf(25, pressed);
    b.frameOf(26, wideBox);
    b.frameOf(27, box);
    // The back key's icon rises right of the point it is drawn at, 35 from
    // the right edge, into the 40 wide zone a tap on it goes back by.
    b.frameOf(47, softKey, Anchor::BottomLeft);
    b.frameOf(48, softKey, Anchor::BottomLeft);
    for (int f = 54; f <= 57; f++) b.frameOf(f, arrow, Anchor::Centre);
    b.padFrames(64, icon, Anchor::Centre);
    // Frame 36: the closing picture, which holds the closing text.
    b.frameOf(36, b.add(closingPicture()));
    b.addPalettes(4);
    // Entry 2 stands at 0x0C13, the colour the highlight puts back.
    for (auto& palette : b.bank.palettes) palette[2] = argbForPixel(0x0C13);
    return b.bytes();
}

// Bank 7: the screens' backdrops with the soft-key marks in the lower
// corners (frames 0 and 1 portrait, 2 and 3 landscape; 0 and 2, behind the
// title and the main menu, with a banner above the menu's rows), tiled
// from one module; and frame 4, whose height lifts the main menu's rows.
Bytes overlayBank() {
    Builder b;
    Bank::Module tile = panel(40, 40, Indigo);
    for (size_t i = 0; i < tile.pixels.size(); i++) {
        const int x = static_cast<int>(i % 40), y = static_cast<int>(i / 40);
        tile.pixels[i] = (y % 20 == 0 || (x + (y / 20) * 20) % 40 == 0) ? ink(Indigo, 1) : ink(Indigo, 3);
    }
    const uint16_t wall = b.add(std::move(tile));
    const uint16_t key = b.add(panel(40, 20, Slate, true));
    const uint16_t lift = b.add(panel(8, 85, Slate));
    Bank::Module title = panel(200, 50, Gold);
    letter(title, "MORVANE", 4, ink(Brown, 2));
    const uint16_t banner = b.add(std::move(title));
    for (int f = 0; f < 4; f++) {
        const bool portrait = f < 2;
        const int w = portrait ? 240 : 400, h = portrait ? 400 : 240;
        std::vector<Bank::FrameModule> parts;
        for (int y = 0; y < h; y += 40)
            for (int x = 0; x < w; x += 40) parts.push_back({wall, static_cast<int16_t>(x), static_cast<int16_t>(y), 0});
        parts.push_back({key, 0, static_cast<int16_t>(h - 20), 0});
        parts.push_back({key, static_cast<int16_t>(w - 40), static_cast<int16_t>(h - 20), 0});
        if (f % 2 == 0) parts.push_back({banner, static_cast<int16_t>(w / 2 - 100), 20, 0});
        b.setFrame(f, parts, 0, 0, std::min(w, 255), std::min(h, 255));
    }
    b.frameOf(4, lift);
    return b.finish(1);
}

// Banks 8 and 9: the title's left and right halves; frame 0 for portrait,
// frame 1 for landscape. The right half hangs left of the point it is
// drawn at (the screen's right edge).
Bytes titleHalf(bool right) {
    Builder b;
    auto half = [&](int w, int h) {
        Bank::Module m;
        m.width = static_cast<uint8_t>(w);
        m.height = static_cast<uint8_t>(h);
        m.pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // A dusk sky over a row of roofs.
                const int sx = right ? x + w : x;
                const int roof = h * 3 / 4 - (sx / 25 % 3) * 12 - (sx % 25 < 12 ? sx % 25 : 24 - sx % 25);
                m.pixels[static_cast<size_t>(y) * w + x] = y > roof ? ink(Indigo, 2 + (sx / 25) % 2) : ink(Violet, 12 - y * 10 / h);
            }
        return b.add(std::move(m));
    };
    const uint16_t tall = half(120, 200);
    const uint16_t wide = half(200, 240);
    const int16_t dx = right ? -120 : 0;
    b.setFrame(0, {{tall, dx, 0, 0}, {tall, dx, 200, 0}}, 0, 0, 120, 255);
    b.setFrame(1, {{wide, static_cast<int16_t>(right ? -200 : 0), 0, 0}}, 0, 0, 200, 240);
    return b.finish(1);
}

// Banks 10 and 11: the level cards (161 x 92, frames 0 to 12), the card's
// frame (15, 16) and the mission cells below it (21 to 43).
Bytes picturesBank() {
    Builder b;
    std::vector<uint16_t> cards;
    for (int c = 0; c < 13; c++) {
        Bank::Module m = panel(161, 92, static_cast<Hue>(1 + c % 15));
        letter(m, "LEVEL " + std::to_string(c + 1), 2, ink(Grey, 15));
        cards.push_back(b.add(std::move(m)));
    }
    const uint16_t border = b.add(panel(161, 4, Gold));
    const uint16_t cell = b.add(panel(36, 20, Slate));
    const uint16_t litCell = b.add(panel(36, 20, Gold));
    for (int c = 0; c < 13; c++) b.frameOf(c, cards[static_cast<size_t>(c)]);
    // The card's shine is drawn from the card's middle, the rim from its left.
    b.frameOf(15, border, Anchor::TopLeft, -80);
    b.frameOf(16, border);
    // Cells of a strip of n, cell i at x = 4 + i (161 / n).
    auto strip = [&](int selectedBase, int normalBase, int n) {
        for (int i = 0; i < n; i++) {
            const int x = 4 + i * 161 / n;
            b.setFrame(selectedBase + i, {{litCell, static_cast<int16_t>(x), 6, 0}}, x, 6, 36, 20);
            b.setFrame(normalBase + i, {{cell, static_cast<int16_t>(x), 6, 0}}, x, 6, 36, 20);
        }
    };
    strip(21, 23, 2);
    strip(27, 30, 3);
    strip(36, 40, 4);
    b.padFrames(44, border);
    return b.finish(2);
}

// Banks 13 and 14: a logo centred on the point it is drawn at.
Bytes logoBank(Hue hue, const std::string& text) {
    Builder b;
    Bank::Module m = panel(200, 60, hue);
    letter(m, text, 3, ink(Gold, 14));
    b.frameOf(0, b.add(std::move(m)), Anchor::Centre);
    return b.finish(1);
}

// A ring of outer diameter d and a band `band` pixels wide, dark at its
// edges, on a transparent square.
Bank::Module ring(int d, int band, Hue hue) {
    Bank::Module m;
    m.width = m.height = static_cast<uint8_t>(d);
    m.pixels.resize(static_cast<size_t>(d) * d);
    auto within = [](int e, int diameter) { return e < diameter * diameter; };
    for (int y = 0; y < d; y++)
        for (int x = 0; x < d; x++) {
            const int dx = 2 * x + 1 - d, dy = 2 * y + 1 - d;
            const int e = dx * dx + dy * dy;
            uint8_t v = 0;
            if (within(e, d) && !within(e, d - 2 * band)) v = ink(hue, 9);
            if (within(e, d) && !within(e, d - 2)) v = ink(hue, 2);
            if (within(e, d - 2 * band + 2) && !within(e, d - 2 * band)) v = ink(hue, 2);
            m.pixels[static_cast<size_t>(y) * d + x] = v;
        }
    return m;
}

// Bank 66: the touch pad. Frame 18, its ring, is drawn from the screen's
// top left and rings the middle of the pad's touch zones, (60, 180); the
// knob (frames 0 to 8) and the walk and crouch icons (13 to 16) are drawn
// from (0, 120): the knob in the middle (0) or pushed the way of the pad's
// code, 1 down-right, 2 up-right, 3 down-left, 4 up-left, 5 up, 6 left,
// 7 down, 8 right. Frame 17 is the action button at (300, 200); 19 to 22
// the tutorial pointer, which every animation shows bobbing; 22 also the
// shop tutorial's picture; 23 to 38 the help's pictures.
Bytes touchPadBank() {
    Builder b;
    constexpr int kRing = 120, kBand = 10, kKnob = 30, kReach = 32;
    // The middle of the pad from the point its knob and icons are drawn at.
    constexpr int kMiddleX = 60, kMiddleY = 60;
    constexpr int kWay[9][2] = {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    const uint16_t pad = b.add(ring(kRing, kBand, Slate));
    const uint16_t knob = b.add(disc(kKnob, Gold));
    const uint16_t icon = b.add(panel(24, 24, Teal, true));
    const uint16_t pointer = b.add(disc(16, Red));
    const uint16_t action = b.add(disc(42, Gold));
    for (int f = 0; f <= 8; f++) {
        // Diagonals reach as far out as the straight ways.
        const int dx = kWay[f][0], dy = kWay[f][1], reach = dx && dy ? kReach * 7 / 10 : kReach;
        b.frameOf(f, knob, Anchor::Centre, kMiddleX + dx * reach, kMiddleY + dy * reach);
    }
    for (int f = 9; f <= 12; f++) b.frameOf(f, icon);
    // Walking, standing, crouching and aiming, each in a hue of its own.
    const Hue modes[4] = {Lime, Teal, Orange, Red};
    for (int f = 13; f <= 16; f++) b.frameOf(f, b.add(panel(24, 24, modes[f - 13], true)), Anchor::Centre, kMiddleX, kMiddleY);
    b.frameOf(17, action);
    b.frameOf(18, pad, Anchor::TopLeft, 0, 120);
    for (int f = 19; f <= 22; f++) b.frameOf(f, pointer, Anchor::Centre, 0, 2 * std::min(f - 19, 23 - f));
    b.padFrames(32, icon);
    for (int a = 0; a < 12; a++) {
        b.bank.animations.push_back({5, static_cast<int16_t>(b.bank.animationFrames.size())});
        for (uint16_t f : {19, 20, 21, 22, 19}) b.bank.animationFrames.push_back({f, 0});
    }
    // Frames 23 to 38: the keys the help's first two pages show beside
    // their words; 29 and 25 also stand for the pause and for playing on,
    // and 31 is the jump button of the screen, small. The star key is Shift
    // and the pound key has no use in play: the second page's last picture
    // shows the crouch key. Each is drawn from its middle, moved down by
    // `level` pixels to stand level with the line of words beside it.
    struct HelpKey {
        const char* key;
        int level;
    };
    const HelpKey keys[16] = {{"^", 5}, {"v", 2}, {">", -3}, {"<", -1}, {"Shift", 4}, {"0", 0}, {"||", 2}, {"F1", -5},
                              {"", 5},  {"5", -5}, {"4", 0}, {"6", 0}, {"2", 0}, {"8", 0}, {"0", 0}, {"0", -2}};
    for (int k = 0; k < 16; k++) {
        const uint16_t m = b.add(*keys[k].key ? keyCap(keys[k].key) : disc(16, Gold));
        b.frameOf(23 + k, m, Anchor::Centre, 0, keys[k].level);
    }
    return b.finish(2);
}

// Bank 18: the health gauge (30 to 35), the action icons (0 to 29), the
// hero gauge (37 to 52), the touch buttons (62 to 64); five palettes for
// the calm, the alarm (2), the blend (3) and the healing (4) colours.
Bytes gaugeBank() {
    Builder b;
    const uint16_t icon = b.add(panel(22, 22, Sky, true));
    const uint16_t heart = b.add(disc(16, Red));
    const uint16_t segment = b.add(panel(12, 10, Red));
    const uint16_t empty = b.add(panel(12, 10, Grey));
    const uint16_t fill = b.add(panel(1, 8, Red));
    const uint16_t button = b.add(disc(40, Slate));
    for (int f = 0; f < 30; f++) b.frameOf(f, icon, Anchor::BottomRight, 22, 0);
    b.frameOf(30, heart, Anchor::Centre);
    b.frameOf(31, segment);
    b.frameOf(32, empty);
    b.frameOf(33, fill);
    b.frameOf(34, fill);
    b.frameOf(35, heart, Anchor::Centre);
    for (int f = 36; f <= 53; f++) b.frameOf(f, icon, Anchor::BottomRight, 22, 0);
    b.padFrames(62, icon);
    b.frameOf(62, button);
    b.frameOf(63, button);
    b.frameOf(64, button);
    b.animations(4, 4);
    return b.finish(5);
}

// A picture of w x h in which pixel (x, y) takes the colour `at` gives.
template <class Colour>
Bank::Module picture(int w, int h, Colour at) {
    Bank::Module m;
    m.width = static_cast<uint8_t>(w);
    m.height = static_cast<uint8_t>(h);
    m.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) m.pixels[static_cast<size_t>(y) * w + x] = at(x, y);
    return m;
}

// A module of w x h transparent pixels with `text` written across it.
Bank::Module lettering(int w, int h, const std::string& text, int scale, uint8_t colour) {
    Bank::Module m;
    m.width = static_cast<uint8_t>(w);
    m.height = static_cast<uint8_t>(h);
    m.pixels.assign(static_cast<size_t>(w) * h, 0);
    letter(m, text, scale, colour);
    return m;
}

// A panel with `text` written across it.
Bank::Module labelled(int w, int h, Hue hue, const std::string& text, int scale, uint8_t colour) {
    Bank::Module m = panel(w, h, hue);
    letter(m, text, scale, colour);
    return m;
}

// A ring of outer diameter d, `band` pixels wide, in one shade.
Bank::Module plainRing(int d, int band, Hue hue) {
    Bank::Module m = ring(d, band, hue);
    for (uint8_t& p : m.pixels)
        if (p) p = ink(hue, 12);
    return m;
}

// A strip whose first column (or row) carries the given colours.
Bank::Module strip(int w, int h, const std::vector<uint8_t>& colours, bool alongRows) {
    Bank::Module m;
    m.width = static_cast<uint8_t>(w);
    m.height = static_cast<uint8_t>(h);
    m.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) m.pixels[static_cast<size_t>(y) * w + x] = colours[static_cast<size_t>(alongRows ? y : x) % colours.size()];
    return m;
}

// Where the sixteen unlock icons stand: page A's ten, then page B's six,
// left of the texts of the selected one.
struct Place {
    int x, y;
};
Place unlockPlace(int n, bool portrait) {
    const int i = n < 10 ? n : n - 10;
    const int columns = portrait ? 3 : n < 10 ? 5 : 3;
    const int pitch = portrait ? 42 : 45;
    return {(portrait ? 8 : 12) + (i % columns) * pitch, 60 + (i / columns) * pitch};
}

// Bank 61: the unlock pages (frames 0 and 1, portrait 26 and 27) with the
// sixteen unlocks' pictures at their places (the frame modules of frames 2
// and 28), the selection mark (8) and the lock (9); the shop's background
// (10, portrait 24), its row icons (15 coins, 16 health, 17 sword), the
// two swords on sale (18, 19) and the health level to buy (21); the soft
// keys' icons (6 and 7 back, 11 and 12 the left key); the box's border
// (modules 31 to 35), the corners of the message box (34) and of the
// purchase box (36), and the health cells (45 had, 46 not yet).
Bytes shopBank() {
    Builder b;
    // The backgrounds in halves, with no border where they meet.
    const uint16_t left = b.add(panel(200, 240, Brown, false, OpenRight));
    const uint16_t right = b.add(panel(200, 240, Brown, false, OpenLeft));
    const uint16_t top = b.add(panel(240, 200, Brown, false, OpenBottom));
    const uint16_t bottom = b.add(panel(240, 200, Brown, false, OpenTop));
    const uint16_t pageLeft = b.add(panel(200, 240, Slate, false, OpenRight));
    const uint16_t pageRight = b.add(panel(200, 240, Slate, false, OpenLeft));
    const uint16_t pageTop = b.add(panel(240, 200, Slate, false, OpenBottom));
    const uint16_t pageBottom = b.add(panel(240, 200, Slate, false, OpenTop));
    std::vector<uint16_t> cards;
    for (int n = 0; n < 16; n++) cards.push_back(b.add(labelled(30, 30, static_cast<Hue>(1 + n % 14), std::to_string(n + 1), 1, ink(Grey, 15))));
    // The mark: a gold square around the icon, its middle clear.
    const uint16_t mark = b.add(picture(30, 30, [](int x, int y) {
        const bool edge = x < 3 || y < 3 || x > 26 || y > 26;
        return edge ? ink(Gold, (x + y) % 4 < 2 ? 14 : 10) : uint8_t{0};
    }));
    Bank::Module lockPicture = panel(30, 30, Grey);
    for (int y = 6; y < 24; y++)
        for (int x = 6; x < 24; x++) {
            const bool shackle = y < 14 && (x == 10 || x == 19 || (y == 6 && x > 10 && x < 19));
            const bool body = y >= 14 && x >= 8 && x < 22;
            if (shackle || body) lockPicture.pixels[static_cast<size_t>(y) * 30 + x] = ink(Slate, body ? 4 : 2);
        }
    const uint16_t lock = b.add(std::move(lockPicture));
    const uint16_t coin = b.add(disc(28, Gold));
    const uint16_t heart = b.add(disc(28, Red));
    const uint16_t sword = b.add(labelled(28, 28, Sky, "/", 3, ink(Grey, 15)));
    const uint16_t firstSword = b.add(labelled(30, 30, Slate, "I", 3, ink(Grey, 14)));
    const uint16_t secondSword = b.add(labelled(30, 30, Gold, "II", 2, ink(Brown, 2)));
    // Modules 31 to 35: the border's strips (top, bottom, left, right) and
    // its corner; 34 is also the message box's corner piece.
    const std::vector<uint8_t> edge = {ink(Gold, 4), ink(Gold, 13), ink(Gold, 8)};
    b.add(strip(8, 3, edge, true));
    b.add(strip(8, 3, {edge[2], edge[1], edge[0]}, true));
    b.add(strip(3, 8, edge, false));
    Bank::Module corner34 = panel(12, 12, Gold, true);
    corner34.pixels[0] = edge[2];
    corner34.pixels[1] = edge[1];
    corner34.pixels[2] = edge[0];
    b.add(std::move(corner34));
    b.add(panel(8, 8, Gold));
    b.add(disc(16, Gold));
    while (b.bank.modules.size() < 45) b.add(panel(4, 4, Gold));
    b.add(strip(19, 9, {ink(Red, 4), ink(Red, 12), ink(Red, 14), ink(Red, 12), ink(Red, 10), ink(Red, 9), ink(Red, 8),
                        ink(Red, 6), ink(Red, 3)}, true));
    b.add(strip(19, 9, {ink(Grey, 2), ink(Grey, 5), ink(Grey, 5), ink(Grey, 5), ink(Grey, 5), ink(Grey, 5), ink(Grey, 5),
                        ink(Grey, 5), ink(Grey, 2)}, true));
    const uint16_t toBuy = b.add(panel(19, 9, Lime, true));
    const uint16_t backKey = b.add(labelled(30, 22, Slate, "<", 2, ink(Grey, 15)));
    const uint16_t backKeyLit = b.add(labelled(30, 22, Gold, "<", 2, ink(Brown, 2)));
    const uint16_t okKey = b.add(labelled(30, 22, Slate, "OK", 1, ink(Grey, 15)));
    const uint16_t okKeyLit = b.add(labelled(30, 22, Gold, "OK", 1, ink(Brown, 2)));

    for (int f = 0; f < 2; f++) {
        const bool pageB = f == 1;
        for (bool portrait : {false, true}) {
            std::vector<Bank::FrameModule> parts;
            if (portrait) {
                parts.push_back({pageTop, 0, 0, 0});
                parts.push_back({pageBottom, 0, 200, 0});
            } else {
                parts.push_back({pageLeft, 0, 0, 0});
                parts.push_back({pageRight, 200, 0, 0});
            }
            for (int n = pageB ? 10 : 0; n < (pageB ? 16 : 10); n++) {
                const Place at = unlockPlace(n, portrait);
                parts.push_back({cards[static_cast<size_t>(n)], static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 0});
            }
            b.setFrame(portrait ? 26 + f : f, parts, 0, 0, portrait ? 240 : 255, portrait ? 255 : 240);
        }
    }
    for (bool portrait : {false, true}) {
        std::vector<Bank::FrameModule> places;
        for (int n = 0; n < 16; n++) {
            const Place at = unlockPlace(n, portrait);
            places.push_back({cards[static_cast<size_t>(n)], static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 0});
        }
        b.setFrame(portrait ? 28 : 2, places, 0, 0, 220, 170);
    }
    b.frameOf(6, backKey);
    b.frameOf(7, backKeyLit);
    b.frameOf(8, mark);
    b.frameOf(9, lock);
    b.setFrame(10, {{left, 0, 0, 0}, {right, 200, 0, 0}}, 0, 0, 255, 240);
    b.frameOf(11, okKey);
    b.frameOf(12, okKeyLit);
    b.frameOf(15, coin);
    b.frameOf(16, heart);
    b.frameOf(17, sword);
    b.frameOf(18, firstSword);
    b.frameOf(19, secondSword);
    b.frameOf(21, toBuy);
    b.setFrame(24, {{top, 0, 0, 0}, {bottom, 0, 200, 0}}, 0, 0, 240, 255);
    b.padFrames(40, mark);
    return b.finish(5);
}

// The message box's close button: a red disc with a white cross, which
// reads as "close" at a glance. Pressed, its face darkens and the cross
// sinks a pixel, as a button pushed in.
Bank::Module closeButton(int d, bool pressed) {
    Bank::Module m;
    m.width = m.height = static_cast<uint8_t>(d);
    m.pixels.resize(static_cast<size_t>(d) * d);
    const int r2 = d * d, sink = pressed ? 1 : 0;
    for (int y = 0; y < d; y++)
        for (int x = 0; x < d; x++) {
            const int dx = 2 * x + 1 - d, dy = 2 * y + 1 - d;
            const int e = dx * dx + dy * dy;
            uint8_t v = 0;
            if (e < r2) v = ink(Red, 2);
            if (e < r2 * 3 / 4) v = ink(Red, pressed ? 6 : 10);
            // A light rim along the top, where the light falls; none pressed.
            if (!pressed && e < r2 * 3 / 4 && e >= r2 * 9 / 16 && dy < 0) v = ink(Red, 14);
            // The cross: two bars three pixels wide, inside the face.
            const int cx = 2 * x + 1 - d, cy = 2 * (y - sink) + 1 - d;
            const bool inside = std::abs(cx) < d / 2 && std::abs(cy) < d / 2;
            if (inside && (std::abs(cx - cy) <= 3 || std::abs(cx + cy) <= 3)) v = ink(Grey, pressed ? 12 : 15);
            m.pixels[static_cast<size_t>(y) * d + x] = v;
        }
    return m;
}

// Bank 63: the message box (frame 0 across the screen) and its close
// button, centred on the point it is drawn at: animation 1 shows it
// (frame 1), animation 3 pressed (frame 2).
Bytes messageBoxBank() {
    Builder b;
    // Two halves across the screen, with no border where they meet.
    const uint16_t box = b.add(panel(200, 60, Indigo, false, OpenRight));
    const uint16_t button = b.add(closeButton(26, false));
    const uint16_t pressed = b.add(closeButton(26, true));
    const uint16_t boxRight = b.add(panel(200, 60, Indigo, false, OpenLeft));
    b.setFrame(0, {{box, 0, 0, 0}, {boxRight, 200, 0, 0}}, 0, 0, 255, 60);
    b.frameOf(1, button, Anchor::Centre);
    b.frameOf(2, pressed, Anchor::Centre);
    for (uint16_t frame : {1, 1, 1, 2}) {
        b.bank.animations.push_back({2, static_cast<int16_t>(b.bank.animationFrames.size())});
        for (int k = 0; k < 2; k++) b.bank.animationFrames.push_back({frame, 0});
    }
    return b.finish(5);
}

// Bank 65: the heads-up icons, the shop button (24, 48, 49, 51) among them.
// The icons rise from the point they are drawn at to its right, over the
// touch zones the heads-up display and the gameplay screen keep for them;
// the coin sits in the shop button's lower right corner. Frame 48 is the
// shop button lit, gold, which it takes by turns with 24 to blink when
// something can be bought.
Bytes hudIconBank() {
    Builder b;
    constexpr int kIcon = 34, kCoin = 14;
    const uint16_t icon = b.add(panel(kIcon, kIcon, Teal, true));
    const uint16_t coin = b.add(disc(kCoin, Gold));
    const uint16_t lit = b.add(panel(kIcon, kIcon, Gold, true));
    b.padFrames(51, icon, Anchor::BottomLeft);
    b.frameOf(48, lit, Anchor::BottomLeft);
    b.frameOf(51, coin, Anchor::BottomLeft, kIcon - kCoin);
    b.padFrames(64, icon, Anchor::BottomLeft);
    return b.finish(5);
}

// Bank 17: the "saved" notice, measured as a font (frame 0 the glyphs) and
// framed by its tiles (frames 1 and 2, 14 wide, drawn upward from the point).
Bytes noticeBank() {
    Builder b = fontBuilder(1, Grey, 192);
    const uint16_t tile = b.add(panel(14, 16, Slate));
    b.frameOf(1, tile, Anchor::BottomRight, 14, 0);
    b.frameOf(2, tile, Anchor::BottomRight, 14, 0);
    return b.bytes();
}

// A bank of `frames` frames of one panel, each picture drawn from its top
// left, with `animationCount` animations of four steps.
Bytes plainBank(int frames, int w, int h, Hue hue, int palettes = 2, int animationCount = 4) {
    Builder b;
    const uint16_t m = b.add(panel(w, h, hue, true));
    b.padFrames(frames, m);
    b.animations(animationCount, 4);
    return b.finish(palettes);
}

// Half of the uncover board: the floor of a market hall in flagstones of
// 20 pixels, each a shade of its own, with dark joints.
Bank::Module flagstones(int half) {
    return picture(200, 240, [half](int x, int y) {
        if (x % 20 == 0 || y % 20 == 0) return ink(Brown, 2);
        const uint32_t stone = static_cast<uint32_t>((x / 20 + 10 * half) * 31 + (y / 20) * 17);
        return ink(stone % 3 == 0 ? Sand : Brown, 6 + static_cast<int>(stone % 5));
    });
}

// The uncover game's delivery corner, as isCellReserved knows it, in pixels.
bool inDeliveryArea(int x, int y) {
    const int cx = x / 4, cy = y / 4;
    return (cx <= 17 && cy < 13) || (cx <= 7 && cy < 21) || (cx <= 12 && cy > 9 && cy <= 15);
}

// Bank 22: the uncover board. Modules 0 to 5 the six objects (4 the
// purse to find), 6 the mark around the found purse, 7 and 8 the board's
// halves, 9 the time bar's end, 27 the cursor (its tip at the top left);
// frame 23 the outline of the delivery corner, drawn over the cover;
// animation 1 a pointer sliding along the time bar, twelve frames.
Bytes boardBank() {
    Builder b;
    b.add(panel(40, 32, Brown, true));   // 0: a market stall, which never moves
    b.add(disc(24, Orange));             // 1: a barrel
    b.add(panel(32, 20, Sand, true));    // 2: a crate
    b.add(panel(20, 28, Teal, true));    // 3: a sack
    Bank::Module purse = disc(28, Gold);  // 4: the purse
    letter(purse, "$", 2, ink(Brown, 2));
    b.add(std::move(purse));
    b.add(panel(28, 16, Violet, true));  // 5: a bench
    b.add(plainRing(32, 3, Lime));       // 6
    b.add(flagstones(0));                // 7
    b.add(flagstones(1));                // 8
    b.add(panel(43, 9, Red, true));      // 9
    while (b.bank.modules.size() < 27) b.add(panel(4, 4, Grey));
    b.add(picture(18, 24, [](int x, int y) {  // 27: an arrow pointing up and left
        const bool shaft = x >= y / 2 && x <= y && y < 18;
        const bool tail = y >= 12 && std::abs(x - y / 2 - 4) <= 1;
        const bool edge = shaft && (x == y / 2 || x == y || y == 17);
        return shaft ? (edge ? ink(Slate, 1) : ink(Grey, 15)) : tail ? ink(Slate, 2) : uint8_t{0};
    }));
    const uint16_t pointer = b.add(disc(10, Red));
    const uint16_t outline = b.add(picture(80, 90, [](int x, int y) {
        if (!inDeliveryArea(x, y)) return uint8_t{0};
        for (int k = 0; k < 9; k++)
            if (!inDeliveryArea(x + (k % 3 - 1) * 2, y + (k / 3 - 1) * 2) || x < 2 || y < 2)
                return (x + y) / 4 % 2 ? ink(Gold, 14) : ink(Gold, 6);
        return uint8_t{0};
    }));
    for (int f = 0; f < 12; f++) b.frameOf(f, pointer, Anchor::Centre, -132 + 24 * f, 18);
    b.padFrames(23, pointer, Anchor::Centre);
    b.frameOf(23, outline);
    // Animations 0 and 1: the pointer's twelve frames.
    for (int a = 0; a < 2; a++) {
        b.bank.animations.push_back({12, static_cast<int16_t>(b.bank.animationFrames.size())});
        for (uint16_t f = 0; f < 12; f++) b.bank.animationFrames.push_back({f, 0});
    }
    return b.finish(2);
}

// Where the interrogation's steps stand on its 240 x 240 picture: the ninth
// frame module of layout frames 0 to 13.
constexpr int kStepPlaces[14][2] = {{60, 70},  {180, 70},  {120, 110}, {60, 150}, {180, 150}, {120, 190}, {90, 90},
                                    {150, 90}, {90, 170},  {150, 170}, {40, 110}, {200, 110}, {120, 60},  {120, 160}};
// The countdown mark's place: the eleventh frame module of the backdrops.
constexpr int kMarkPlace[2] = {120, 125};

// Bank 21: the interrogation. Frames 0 to 13 place the steps; 14 is the
// backdrop of play and 24 to 35 those of a break, the hold meter filling
// up; 15 an open step, 16 a missed one, 17 a hit one, 18 to 20 the step
// symbols of kinds 1 to 3; 36 the time bar's end; 39 to 50 the tutorial's
// pulsing icon; 51 the mark while the button is held, 52 while it is not.
// Modules 2 and 5 are the two halves of the bottom bar.
Bytes interrogationBank() {
    Builder b;
    const uint16_t room = b.add(picture(240, 240, [](int x, int y) {
        const int cx = x - 120, cy = y - 95;
        if (cx * cx / 2 + cy * cy < 30 * 30) return ink(Slate, 3);  // the one being asked
        if (y > 170 && std::abs(cx) < 70) return ink(Slate, 2 + (y - 170) / 20);
        return ink(Indigo, 2 + (x / 40 + y / 40) % 2);
    }));
    const uint16_t none = b.add(solidModule(1, 1, 0));
    b.add(panel(200, 17, Slate, false, OpenRight));  // 2
    const uint16_t breakRoom = b.add(picture(240, 240, [](int x, int y) { return ink(Violet, 2 + (x / 40 + y / 40) % 2); }));
    const uint16_t piece = b.add(panel(16, 12, Gold, true));
    b.add(panel(200, 17, Slate, false, OpenLeft));  // 5
    const uint16_t open = b.add(plainRing(30, 4, Grey));
    const uint16_t missed = b.add(disc(30, Red));
    const uint16_t hit = b.add(disc(30, Lime));
    std::vector<uint16_t> symbols;
    for (Hue hue : {Sky, Orange, Magenta}) {
        Bank::Module symbol = disc(16, hue);
        letter(symbol, "5", 1, ink(Grey, 15));
        symbols.push_back(b.add(std::move(symbol)));
    }
    const uint16_t end = b.add(panel(43, 9, Red, true));
    std::vector<uint16_t> pulse;
    for (int k = 0; k < 12; k++) pulse.push_back(b.add(disc(12 + 2 * std::min(k, 11 - k), Gold)));
    const uint16_t held = b.add(disc(40, Lime));
    const uint16_t letGo = b.add(disc(40, Red));

    for (int f = 0; f < 14; f++) {
        std::vector<Bank::FrameModule> parts(8, {none, 0, 0, 0});
        parts.push_back({none, static_cast<int16_t>(kStepPlaces[f][0]), static_cast<int16_t>(kStepPlaces[f][1]), 0});
        b.setFrame(f, parts, 0, 0, 1, 1);
    }
    // A backdrop: the picture, nine more parts, the mark's place, the rest.
    auto backdrop = [&](int f, uint16_t picture, int pieces) {
        std::vector<Bank::FrameModule> parts = {{picture, 0, 0, 0}};
        std::vector<Bank::FrameModule> meter;
        for (int k = 0; k < pieces; k++) meter.push_back({piece, static_cast<int16_t>(24 + 16 * k), 214, 0});
        for (int k = 0; k < 9; k++) parts.push_back(k < pieces ? meter[static_cast<size_t>(k)] : Bank::FrameModule{none, 0, 0, 0});
        parts.push_back({none, static_cast<int16_t>(kMarkPlace[0]), static_cast<int16_t>(kMarkPlace[1]), 0});
        for (int k = 9; k < pieces; k++) parts.push_back(meter[static_cast<size_t>(k)]);
        b.setFrame(f, parts, 0, 0, 240, 240);
    };
    backdrop(14, room, 0);
    b.frameOf(15, open, Anchor::Centre);
    b.frameOf(16, missed, Anchor::Centre);
    b.frameOf(17, hit, Anchor::Centre);
    for (int k = 0; k < 3; k++) b.frameOf(18 + k, symbols[static_cast<size_t>(k)], Anchor::Centre);
    b.padFrames(24, none);
    for (int f = 24; f <= 35; f++) backdrop(f, breakRoom, f - 23);
    b.frameOf(36, end);
    b.padFrames(39, none);
    for (int k = 0; k < 12; k++) b.frameOf(39 + k, pulse[static_cast<size_t>(k)], Anchor::Centre);
    b.frameOf(51, held, Anchor::Centre);
    b.frameOf(52, letGo, Anchor::Centre);
    return b.finish(2);
}

// Bank 23: the mini-games' own pictures: the plates behind the result
// (frame 0 won, 1 lost) and the opening countdown (frames 2 to 10: three,
// two, one), each centred on its point.
Bytes miniGamePicturesBank() {
    Builder b;
    const uint16_t won = b.add(panel(200, 40, Green, false));
    const uint16_t lost = b.add(panel(200, 40, Red, false));
    b.frameOf(0, won, Anchor::Centre);
    b.frameOf(1, lost, Anchor::Centre);
    for (int f = 2; f <= 10; f++) {
        Bank::Module digit = disc(60, Indigo);
        letter(digit, std::to_string(3 - (f - 2) / 3), 5, ink(Gold, 14));
        b.frameOf(f, b.add(std::move(digit)), Anchor::Centre);
    }
    return b.finish(1);
}

// Banks 24 to 29: each language's own words over those pictures: frame 0
// the win, 1 the time running out, 2 the start.
Bytes languagePicturesBank() {
    Builder b;
    const char* const words[3] = {"WELL DONE!", "TIME UP!", "GO!"};
    for (int f = 0; f < 3; f++) b.frameOf(f, b.add(lettering(196, 36, words[f], 3, ink(Grey, 15))), Anchor::Centre);
    return b.finish(1);
}

// What each bank is; fonts take the ink colour that suits their screen.
Bytes bankBytes(int i) {
    switch (i) {
        case 0: return fontBank(1, Grey, 192);
        case 1: return fontBank(1, Sand, 192, GlyphEdge::Shadow);  // the legal text's, a pixel closer
        case 2: return fontBank(1, Grey, 192);
        case 3: return fontBank(1, Grey, 192);
        case 4: return fontBank(1, Sand, 192);
        case 5: return flagsBank();
        case 6: return menuBank();
        case 7: return overlayBank();
        case 8: return titleHalf(false);
        case 9: return titleHalf(true);
        case 10:
        case 11: return picturesBank();
        case 13: return logoBank(Teal, "SAMPLE DATA");
        case 14: return logoBank(Blue, "MORVANE");
        case 15: return plainBank(8, 40, 36, Sky);
        case 16: return plainBank(8, 16, 16, Grey, 6);
        case 17: return noticeBank();
        case 18: return gaugeBank();
        case 20: return fontBank(2, Gold, kGlyphMaskBits);
        case 21: return interrogationBank();
        case 22: return boardBank();
        case 23: return miniGamePicturesBank();
        case 61: return shopBank();
        case 62: return fontBank(1, Gold, 192);
        case 63: return messageBoxBank();
        case 64: return fontBank(1, Grey, 192);
        case 65: return hudIconBank();
        case 66: return touchPadBank();
        default: break;
    }
    // 24 to 29: each language's own pictures; 30 to 60 the speakers'
    // portraits (frame 0, 60 wide); 12 and 19 spare.
    if (i >= 24 && i <= 29) return languagePicturesBank();
    if (i >= 30 && i <= 60) return plainBank(4, 60, 80, static_cast<Hue>(1 + (i - 30) % 15), 1, 1);
    return plainBank(16, 48, 32, static_cast<Hue>(1 + i % 15));
}

}  // namespace

Bytes sampleSpritesBar() {
    std::vector<Bytes> banks;
    for (int i = 0; i < kSpriteBankCount; i++) banks.push_back(bankBytes(i));
    return spritesBarFile(banks);
}

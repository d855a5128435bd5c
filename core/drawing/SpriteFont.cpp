// Bitmap fonts: measuring, drawing, wrapping and glyph marking of 8-bit texts.
#include "core/Game.h"
#include "core/text/LanguagePack.h"
#include "core/Shell.h"
#include "core/drawing/SpriteBank.h"
#include "core/drawing/Surface.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Printable ASCII maps to c - 32, so 'A' (65) is glyph 33. Bytes that get no entry stay at glyph
// 0.
constexpr std::array<int16_t, 256> makeGlyphTable() {
    std::array<int16_t, 256> t{};
    for (int c = 33; c <= 126; c++) t[c] = static_cast<int16_t>(c - 32);
    // Replaces the 62 the loop gave '^', so it has to follow the loop.
    t[94] = 95;
    t[127] = 95;
    const int16_t high[][2] = {
        {141, 3},   {142, 156}, {146, 7},   {161, 99},  {162, 158}, {165, 159}, {169, 95},  {172, 156}, {176, 151},
        {191, 100}, {192, 101}, {193, 102}, {194, 103}, {195, 104}, {196, 105}, {197, 106}, {198, 157}, {199, 149},
        {200, 108}, {201, 109}, {202, 110}, {203, 111}, {204, 112}, {205, 113}, {206, 152}, {207, 114}, {209, 115},
        {210, 116}, {211, 117}, {212, 145}, {213, 118}, {214, 119}, {217, 120}, {218, 121}, {219, 146}, {220, 122},
        {223, 129}, {224, 123}, {225, 124}, {226, 125}, {227, 126}, {228, 127}, {229, 128}, {230, 154}, {231, 150},
        {232, 130}, {233, 131}, {234, 132}, {235, 133}, {236, 134}, {237, 135}, {238, 153}, {239, 136}, {241, 137},
        {242, 138}, {243, 139}, {244, 147}, {245, 140}, {246, 141}, {249, 142}, {250, 143}, {251, 148}, {252, 144},
    };
    for (const auto& e : high) t[e[0]] = e[1];
    return t;
}

// The glyph of '?' (63 - 32).
constexpr int32_t kMissingGlyph = 31;
// One count plus two entries per line: 40 entries hold 19 lines.
constexpr int32_t kWrapTableSize = 40;

int32_t textLength(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Without the cast, bytes above 127 could turn negative where char is signed and index before the
// glyph table.
uint8_t byteAt(const char* text, int32_t p) { return static_cast<uint8_t>(text[p]); }

// The byte after the escape at p: an escape that ends the text takes its
// terminator, 0, as its value.
uint8_t escapeValue(const char* text, int32_t p, int32_t length) { return p + 1 < length ? byteAt(text, p + 1) : 0; }

}  // namespace

// Stands between the two unnamed namespaces because the header declares it extern and other
// sources may link to it.
const std::array<int16_t, 256> CharacterGlyphTable = makeGlyphTable();

namespace {

// Font metrics over a bank; glyph g is frame module g of frame 0.
struct Font {
    const SpriteBank& bank;

    const SpriteFrameModule* record(int32_t g) const { return bank.frameModule(0, g); }
    int32_t dx(int32_t g) const {
        const SpriteFrameModule* fm = record(g);
        return fm ? fm->x : 0;
    }
    // A line is as high as module 0, whatever glyphs it holds.
    int32_t lineHeight() const { return bank.moduleHeight(0); }
    int32_t lineStep() const { return lineHeight() + bank.lineSpacing; }
    // The glyph drawn for g: `missing` when the font lacks g's picture.
    int32_t resolve(int32_t g, int32_t missing) const {
        // Two steps: a number outside the bank's range first becomes glyph 31, and only a glyph
        // without a record or a valid module becomes `missing`. The replacement itself is not
        // checked, so users of the result must still cope with a null record.
        if (g < 0 || g >= bank.frameModuleCount) g = kMissingGlyph;
        const SpriteFrameModule* fm = record(g);
        if (!fm || fm->index >= bank.moduleCount) g = missing;
        return g;
    }
    int32_t advance(int32_t g) const {
        const SpriteFrameModule* fm = record(g);
        int32_t w = fm ? bank.moduleWidth(fm->index) : 0;
        // Takes the glyph's own x offset back out relative to glyph 0. With dx(0) = 0, dx(g) = -1,
        // width 6 and charSpacing 1, the pen moves 0 + 1 + 6 + 1 = 8.
        return dx(0) - dx(g) + w + bank.charSpacing;
    }
    // A space draws nothing; it only moves the pen by the width of module 0 plus the offset and
    // spacing.
    int32_t space() const { return dx(0) + bank.moduleWidth(0) + bank.charSpacing; }
};

// The five routines that read a text, each with its own rules for the
// control bytes and special characters.
enum class TextReader : uint8_t { Measure, Draw, DrawLine, Wrap, Mark };

// One step through a text as a routine reads it.
struct TextToken {
    enum Kind : uint8_t { Nothing, Glyph, Space, LineEnd, Palette, DeleteMark };
    Kind kind;
    int32_t value;  // glyph number (not yet resolved) or palette byte
    int32_t size;   // bytes the step takes
};

// The rules of the control bytes, written once: byte p of the text as
// `reader` reads it.
TextToken readTextToken(const char* text, int32_t p, int32_t length, TextReader reader) {
    // Needs p < length. Each token takes at least one byte, so the callers' loops always advance;
    // an escape on the last byte reports 2 and simply ends them.
    const uint8_t c = byteAt(text, p);
    switch (c) {
        case 1: {
            // Palette byte: changes the palette when drawing, else skipped with it.
            const bool drawing = reader == TextReader::Draw || reader == TextReader::DrawLine;
            return {drawing ? TextToken::Palette : TextToken::Nothing, escapeValue(text, p, length), 2};
        }
        // The next byte is a glyph number as it stands and does not go through
        // CharacterGlyphTable.
        case 2: return {TextToken::Glyph, escapeValue(text, p, length), 2};
        case 8:
            // Only Draw shows this byte specially; for the other readers it falls through to the
            // control byte rules at the end.
            if (reader == TextReader::Draw) return {TextToken::DeleteMark, 0, 1};
            break;
        case 10: return {reader == TextReader::Mark ? TextToken::Nothing : TextToken::LineEnd, 0, 1};
        case 13: return {TextToken::Nothing, 0, 1};
        case 32: return {reader == TextReader::Mark ? TextToken::Nothing : TextToken::Space, 0, 1};
        case '$':
            // Drawing takes the next byte as a digit glyph; the others read
            // '$' as a character and the next byte on its own.
            if (reader == TextReader::Draw) {
                const uint8_t v = escapeValue(text, p, length);
                // Values 0 to 52 give glyphs 48 to 100, so 5 gives 53. Above 52 both bytes are
                // skipped.
                return {v <= 52 ? TextToken::Glyph : TextToken::Nothing, v + 48, 2};
            }
            break;
        default: break;
    }
    // Wrapping gives the remaining control bytes no width and takes a backslash as its own glyph,
    // 92 - 32 = 60, so it must come before the test below.
    if (reader == TextReader::Wrap)
        return {c < 32 ? TextToken::Nothing : TextToken::Glyph, CharacterGlyphTable[c] & 0xFF, 1};
    // Measure, Draw and Mark show these bytes as glyph 31, while DrawLine leaves them out.
    if (c < 32 || c == '\\')
        return {reader == TextReader::DrawLine ? TextToken::Nothing : TextToken::Glyph, kMissingGlyph, 1};
    return {TextToken::Glyph, CharacterGlyphTable[c], 1};
}

// Needs length > 0, since clamp is undefined when its upper bound is below its lower one. The
// result is inclusive and holds at least one byte: with length 5, a range of 2 to 0x7fffffff
// becomes 2 to 4, and a reversed range shrinks to its last byte.
void clampRange(int32_t length, int32_t& first, int32_t& last) {
    first = std::clamp(first, 0, length - 1);
    last = std::clamp(last, 0, length - 1);
    first = std::min(first, last);
}

}  // namespace

int32_t SpriteBank::glyphAdvance(int32_t glyph) const {
    Font f{*this};
    // Resolving first gives an unknown glyph the advance of the replacement that is drawn for it.
    return f.advance(f.resolve(glyph, kMissingGlyph));
}

int32_t SpriteBank::spaceAdvance() const { return Font{*this}.space(); }

// Measures the inclusive range first..last: the width is that of its widest line, the height grows
// by one line step per line end. An empty or null text gives width 0 and the height of one line.
// Either output pointer may be null.
void SpriteBank::measureText(const char* text, int32_t* width, int32_t* height, int32_t first, int32_t last) {
    Font f{*this};
    const int32_t h0 = f.lineHeight();
    const int32_t length = textLength(text);
    int32_t w = 0, h = h0, line = 0;
    if (length > 0) {
        clampRange(length, first, last);
        for (int32_t p = first, size = 1; p <= last; p += size) {
            // The reader is bounded by the whole text, not by `last`, so an escape on the final
            // byte of the range still finds its value.
            const TextToken t = readTextToken(text, p, length, TextReader::Measure);
            size = t.size;
            if (t.kind == TextToken::Glyph) {
                line += f.advance(f.resolve(t.value, kMissingGlyph));
            } else if (t.kind == TextToken::LineEnd) {
                w = std::max(w, line);
                line = 0;
                h += h0 + lineSpacing;
            } else if (t.kind == TextToken::Space) {
                line += f.space();
            }
        }
    }
    // The last line has no line end to record it, so it is compared here.
    w = std::max(w, line);
    // Every advance includes dx(0); one of them is taken off the total. Lines of 30 and 42 with
    // dx(0) = 1 measure 41.
    if (w > 0) w -= f.dx(0);
    if (width) *width = w;
    if (height) *height = h;
}

void SpriteBank::measureTextId(int32_t textId, int32_t* width, int32_t* height) {
    // The huge end position is clamped to the last byte, so the whole text is measured.
    measureText(getText(textId), width, height, 0, 0x7fffffff);
}

// Sets one bit per module, not per glyph, in the layout of SpriteBank::moduleMask. The glyphs are
// looked up through frame 0, so the bank's frames and module count have to be in place first.
// `mask` must hold at least maskBits bits; modules past that are ignored.
void SpriteBank::markUsedGlyphs(uint8_t* mask, int32_t maskBits, const char* text) {
    if (!mask || maskBits <= 0) return;
    // Module 0 is kept for any text, even an empty one.
    mask[0] |= 1;
    Font f{*this};
    const int32_t length = textLength(text);
    for (int32_t p = 0, size = 1; p < length; p += size) {
        const TextToken t = readTextToken(text, p, length, TextReader::Mark);
        size = t.size;
        if (t.kind != TextToken::Glyph) continue;
        const SpriteFrameModule* fm = f.record(f.resolve(t.value, kMissingGlyph));
        // Module 19 sets bit 3 of byte 2.
        if (fm && fm->index < maskBits) mask[fm->index >> 3] |= static_cast<uint8_t>(1u << (fm->index & 7));
    }
}

// Draws the inclusive range first..last, aligning each line separately around x. The pen starts
// where the line's measured width puts it, so measuring and drawing share the glyph lookup of
// Font. Palette escapes act within this call only.
void SpriteBank::drawTextRange(const char* text, int32_t x, int32_t y, uint32_t flags, int32_t first, int32_t last,
                               uint32_t glyphFlags) {
    if (!loaded) return;
    const int32_t length = textLength(text);
    if (length == 0) return;
    clampRange(length, first, last);
    Font f{*this};

    // The position returned includes the line feed, which adds nothing to the measured width.
    auto lineEndFrom = [&](int32_t from) {
        for (int32_t p = from; p <= last; p++)
            if (text[p] == '\n') return p;
        return last;
    };
    auto aligned = [&](int32_t w) {
        // Right wins when both bits are set. With x = 100 and w = 31, Right starts at 69 and
        // Centre at 85.
        if (flags & TextAlign::Right) return x - w;
        if (flags & TextAlign::Centre) return x - (w >> 1);
        return x;
    };
    int32_t w = 0, h = 0;
    measureText(text, &w, &h, first, lineEndFrom(first));
    int32_t pen = aligned(w);
    if (flags & TextAlign::Bottom)
        y -= h;
    else if (flags & TextAlign::Middle)
        y -= h >> 1;

    // Palette escapes below overwrite currentPalette. There is no return between here and the
    // restore at the end, and a new one would leak the text's colour into later draws.
    uint16_t* savedPalette = currentPalette;
    auto glyph = [&](int32_t g) {
        // Resolved once, so the picture drawn and the advance belong to the same glyph.
        g = f.resolve(g, kMissingGlyph);
        drawFrameModule(0, g, pen, y, glyphFlags);
        pen += f.advance(g);
    };
    for (int32_t p = first, size = 1; p <= last; p += size) {
        const TextToken t = readTextToken(text, p, length, TextReader::Draw);
        size = t.size;
        switch (t.kind) {
            case TextToken::Glyph: glyph(t.value); break;
            case TextToken::Palette: selectEscapePalette(static_cast<uint8_t>(t.value)); break;
            case TextToken::DeleteMark:
                // Byte 8 appears as the three letters DEL.
                glyph(CharacterGlyphTable['D']);
                glyph(CharacterGlyphTable['E']);
                glyph(CharacterGlyphTable['L']);
                break;
            case TextToken::LineEnd: {
                y += f.lineStep();
                int32_t next = 0;
                // Each new line needs its own width before its first glyph. After a line feed at
                // the very end nothing follows, and the width stays 0.
                if (p + 1 <= last) measureText(text, &next, nullptr, p + 1, lineEndFrom(p + 1));
                pen = aligned(next);
                break;
            }
            case TextToken::Space: pen += f.space(); break;
            default: break;
        }
    }
    currentPalette = savedPalette;
}

void SpriteBank::drawText(const char* text, int32_t x, int32_t y, uint32_t flags, uint32_t glyphFlags) {
    int32_t length = textLength(text);
    if (length == 0) return;
    drawTextRange(text, x, y, flags, 0, length - 1, glyphFlags);
}

void SpriteBank::drawMultilineText(const char* text, int32_t x, int32_t y, uint32_t flags) {
    if (!loaded) return;
    const int32_t length = textLength(text);
    const int32_t step = Font{*this}.lineStep();
    int32_t n = 0;
    // n line feeds make n + 1 lines. The shift below covers the n steps, and drawTextRange takes
    // off the remaining line height for each line: with height 10, spacing 2 and two feeds, Bottom
    // moves up 24 + 10 = 34, the full height of three lines.
    for (int32_t p = 0; p < length; p++) n += text[p] == '\n';
    if (flags & TextAlign::Bottom)
        y -= n * step;
    else if (flags & TextAlign::Middle)
        y -= (n * step) / 2;
    int32_t start = 0;
    // Runs on to the terminator, so a last line without a line feed is drawn too.
    for (int32_t p = 0; p <= length; p++) {
        if (p < length && text[p] != '\n') continue;
        // Empty lines must not reach drawTextRange, whose clamping would widen them to one byte.
        // They still move y down. Since that call restores the palette, an escape colours only its
        // own line.
        if (p > start) drawTextRange(text, x, y, flags, start, p - 1, 0);
        y += step;
        start = p + 1;
    }
}

// Breaks greedily at spaces and line feeds. Each recorded end is where the next line begins,
// except that a line ended by a line feed records the feed's own position. A word wider than
// maxWidth is not split; its line simply runs over.
int32_t SpriteBank::wrapText(const char* text, int16_t* table, int32_t capacity, int32_t maxWidth) {
    if (!table || capacity < 1) return 0;
    Font f{*this};
    const int32_t length = textLength(text);
    const int16_t space = static_cast<int16_t>(f.space());
    // `line` is the width since the line began, `word` the width since the last space.
    int16_t line = 0, word = 0;
    int32_t lastSpace = 0, n = 0;
    // Whether the current line holds a space it can still be broken at.
    bool breakable = false;
    // Lines past the table's end are dropped.
    auto record = [&](int32_t end, int32_t width) {
        // With capacity 40 the line with n = 18 fills entries 37 and 38, and a twentieth is
        // refused.
        if (2 * n + 2 >= capacity) return;
        table[2 * n + 1] = static_cast<int16_t>(end);
        table[2 * n + 2] = static_cast<int16_t>(width);
        n++;
    };
    const int32_t parts = frameCount > 0 ? framePartCounts[0] : 0;
    int32_t p = 0;
    while (p < length) {
        const TextToken t = readTextToken(text, p, length, TextReader::Wrap);
        if (t.kind == TextToken::Space) {
            lastSpace = p;
            line = static_cast<int16_t>(line + space);
            breakable = true;
            word = 0;
            // The space itself no longer fits, so the line ends here.
            if (line > maxWidth) {
                breakable = false;
                // Trailing spaces do not count towards the width used for alignment.
                for (int32_t q = lastSpace; q >= 0 && text[q] == ' '; q--) line = static_cast<int16_t>(line - space);
                // The whole run of spaces goes to the ended line, so the next one starts on a
                // visible character.
                int32_t k = lastSpace + 1;
                while (k < length && text[k] == ' ') k++;
                record(k, line);
                line = 0;
                p = k;
                continue;
            }
            p++;
            continue;
        }
        if (t.kind == TextToken::LineEnd) {
            // The feed stays outside the line; drawWrappedText steps over it. Two feeds in a row
            // record an empty line of width 0.
            record(p, line);
            line = 0;
            word = 0;
            breakable = false;
            p++;
            continue;
        }
        if (t.kind != TextToken::Glyph) {
            p += t.size;
            continue;
        }
        // The glyph step.
        int32_t g = t.value;
        // Here a glyph that frame 0 lacks counts as glyph 0, not as glyph 31.
        if (g >= parts) g = 0;
        const SpriteFrameModule* fm = f.record(g);
        if (!fm || fm->index >= moduleCount) g = 0;
        int16_t a = static_cast<int16_t>(f.advance(g));
        line = static_cast<int16_t>(line + a);
        word = static_cast<int16_t>(word + a);
        if (line > maxWidth && breakable) {
            // Cleared before going back, so the same word cannot break at the same space again and
            // loop forever.
            breakable = false;
            // Drops the last space and the unfinished word: a line of 103 with a space of 5 and a
            // word of 20 is recorded as 78.
            record(lastSpace + 1, line - space - word);
            // `word` keeps its old value, which does no harm: it is read only while breakable is
            // set, and the space that sets it also zeroes `word`.
            line = 0;
            // The word is measured again on the new line.
            p = lastSpace + 1;
            continue;
        }
        p += t.size;
    }
    // Text after the last break forms the final line; a text that ends in a line feed gets no
    // extra line.
    if (line != 0) record(length, line);
    table[0] = static_cast<int16_t>(n);
    return n;
}

// Palette byte of a text: 255 is the first palette, past the count keeps the current one.
void SpriteBank::selectEscapePalette(uint8_t v) {
    // Without palettes both tests fail, so the table is not read.
    if (v == 255 && paletteCount > 0)
        currentPalette = palettes[0];
    else if (v < paletteCount)
        currentPalette = palettes[v];
}

// Draws start up to but not including end, unlike the inclusive range of drawTextRange. A palette
// chosen by an escape stays current afterwards, so in wrapped text the colour carries on to the
// following lines.
void SpriteBank::drawLineRange(const char* text, int32_t x, int32_t y, int32_t start, int32_t end) {
    if (!loaded) return;
    const int32_t length = textLength(text);
    start = std::max(start, 0);
    end = std::min(end, length);
    Font f{*this};
    int32_t pen = x;
    auto glyph = [&](int32_t g) {
        // A glyph without a picture falls back to glyph 0 here instead of glyph 31.
        g = f.resolve(g, 0);
        drawFrameModule(0, g, pen, y, 0);
        pen += f.advance(g);
    };
    for (int32_t p = start, size = 1; p < end; p += size) {
        const TextToken t = readTextToken(text, p, length, TextReader::DrawLine);
        size = t.size;
        switch (t.kind) {
            case TextToken::Glyph: glyph(t.value); break;
            case TextToken::Palette: selectEscapePalette(static_cast<uint8_t>(t.value)); break;
            case TextToken::LineEnd:
                y += f.lineStep();
                pen = x;
                break;
            case TextToken::Space: pen += f.space(); break;
            default: break;
        }
    }
}

// Needs the table that wrapText filled for this same text, since it holds only positions and
// widths.
void SpriteBank::drawWrappedText(const char* text, const int16_t* table, int32_t x, int32_t y, uint32_t flags) {
    if (!loaded || !table) return;
    const int32_t n = table[0];
    if (n < 1) return;
    const int32_t length = textLength(text);
    const int32_t step = Font{*this}.lineStep();
    if (flags & TextAlign::Bottom)
        y -= n * step;
    else if (flags & TextAlign::Middle)
        y -= (n * step - lineSpacing) / 2;
    int32_t previousEnd = 0;
    for (int32_t k = 0; k < n; k++) {
        int32_t start = 0;
        // Steps over the line feed that ended the previous line: "ab\ncd" has ends 2 and 5, so the
        // second line starts at 3. After a break at a space the end is already the next word's
        // first byte.
        if (k > 0) start = previousEnd + (previousEnd < length && text[previousEnd] == '\n' ? 1 : 0);
        // The low 12 bits hold the position, so ends up to 4095 come through unchanged.
        int32_t end = table[2 * k + 1] & 0xFFF;
        int32_t width = table[2 * k + 2];
        int32_t lineX = x;
        if (flags & TextAlign::Right)
            lineX = x - width;
        else if (flags & TextAlign::Centre)
            lineX = x - width / 2;
        drawLineRange(text, lineX, y, start, end);
        y += step;
        previousEnd = end;
    }
}

void SpriteBank::wrapAndDrawText(const char* text, int32_t x, int32_t y, int32_t maxWidth, uint32_t flags) {
    // Room for 19 lines; any further ones are not drawn.
    int16_t table[kWrapTableSize] = {};
    wrapText(text, table, kWrapTableSize, maxWidth);
    drawWrappedText(text, table, x, y, flags);
}

// Draws a wrapped text over a filled band as wide as the screen. The text is wrapped and its lines
// measured first, because the band's height must be known before it is filled.
void Game::drawTextPanel(int32_t textId, int32_t x, int32_t y, int32_t flags) {
    const char* text = getText(textId);
    SpriteBank* font = loadedSpriteBank(this, 64);
    if (!font) return;
    const int32_t margin = layoutMode == 1 ? 0 : 20;
    int16_t table[kWrapTableSize] = {};
    font->wrapText(text, table, kWrapTableSize, gLogicalWidth - margin - 14);

    // Each line is measured from the end of the one before, so a line that
    // follows a line end counts that line end as well.
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    char piece[512];
    int32_t n = 0, from = 0;
    for (int32_t k = 0; k < table[0]; k++) {
        int32_t end = std::min<int32_t>(table[2 * k + 1] & 0xFFF, length);
        // A line beyond 511 bytes is cut for measuring only; the drawing works on the full text.
        int32_t count = std::clamp<int32_t>(end - from, 0, static_cast<int32_t>(sizeof piece) - 1);
        std::memcpy(piece, text + std::min(from, length), static_cast<size_t>(count));
        piece[count] = 0;
        int32_t h = 0;
        // An empty piece still counts as one line height.
        font->measureText(piece, nullptr, &h, 0, count - 1);
        n += h;
        from = end;
    }
    if (y + n > gLogicalHeight) n = gLogicalHeight - y;

    int32_t top = y;
    // The same bits as TextAlign::Middle and TextAlign::Bottom, so the band moves in the direction
    // the text does.
    if (flags & 0x10)
        top = y - n / 2;
    else if (flags & 0x20)
        top = y - n;

    Surface& s = frameSurface;
    s.colour = 0;
    s.pixelColour = 0x8000;
    // Ten rows above the text and nine below, kept on the screen: top = 50 and n = 30 give rows 40
    // to 89, a height of 50.
    int32_t bandTop = std::max(top - 10, 0), bandBottom = std::min(top + n + 9, gLogicalHeight - 1);
    if (bandBottom >= bandTop) s.fillRect(0, bandTop, gLogicalWidth, bandBottom - bandTop + 1);

    font->wrapText(text, table, kWrapTableSize, gLogicalWidth - margin - 14);
    // Has to follow the fill, which would otherwise cover the text.
    font->drawWrappedText(text, table, x, y, static_cast<uint32_t>(flags));
}

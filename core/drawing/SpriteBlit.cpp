/*
 * Copies 8-bit palettised module pixels into the shared runtime's blit target as 16-bit colours.
 * SpriteBlit::select picks a routine from the draw flags and leaves the translucency level in the
 * runtime; the translucent routine reads it back only when it draws. All blits share that one
 * level, so a select must come directly before its own draw. The drawing routines check blit,
 * palette and target through prepare, then let walk clip, mirror or turn, and differ mainly in
 * what they do with a single pixel.
 */
#include "core/drawing/SpriteBlit.h"

#include "core/Game.h"
#include "core/SharedRuntime.h"
#include "core/Shell.h"
#include "core/drawing/Surface.h"

#include <algorithm>
#include <cstddef>

namespace {

SharedRuntime* runtime() { return gGame ? gGame->sharedRuntime : nullptr; }

// Half-open: right and bottom are the first column and row outside.
struct Rect {
    int32_t left, top, right, bottom;
};

// The target's clip rectangle, never outside its buffer.
Rect clipOf(const Surface& s) {
    return {std::max(s.clipLeft, 0), std::max(s.clipTop, 0), std::min(s.clipRight, s.width),
            std::min(s.clipBottom, s.height)};
}

// The logical screen as far as the target holds it.
Rect screenOf(const Surface& s) { return {0, 0, std::min(gLogicalWidth, s.width), std::min(gLogicalHeight, s.height)}; }

// Walks the destination pixels of one draw. Each destination row reads the
// source along a fixed step (one byte, or a whole module row when turned),
// so the four mirrors and the four turns share one loop.
template <class Put>
void walk(const SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
          uint32_t flags, bool allowTurn, const Rect& clip, Surface& target, Put put) {
    const int32_t W = blit->width, H = blit->height;
    // A start outside the module draws nothing; it is not shifted back in.
    if (sx < 0 || sy < 0 || sx >= W || sy >= H) return;
    // The source part stays inside the module whatever the caller asked.
    w = std::min(w, W - sx);
    h = std::min(h, H - sy);
    if (w <= 0 || h <= 0) return;

    // When turned, only MirrorX counts. With both turn bits set, clockwise wins.
    const bool turned = allowTurn && (flags & (DrawFlag::TurnClockwise | DrawFlag::TurnCounterClockwise));
    const int32_t destW = turned ? h : w, destH = turned ? w : h;
    // 64-bit sums, so a far-off dx or dy cannot overflow when the size is added.
    const int64_t x0 = std::max<int64_t>(dx, clip.left), y0 = std::max<int64_t>(dy, clip.top);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(dx) + destW, clip.right);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(dy) + destH, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;

    // Source position (column u, row v) of destination (i, j) = o + i * di + j * dj.
    int64_t u0, v0, ui, vi, uj, vj;
    if (!turned) {
        // MirrorX with w = 4 gives u0 = 3 and ui = -1, so destination columns 0 to 3 read source
        // columns 3, 2, 1, 0.
        const bool mx = flags & DrawFlag::MirrorX, my = flags & DrawFlag::MirrorY;
        u0 = mx ? w - 1 : 0;
        ui = mx ? -1 : 1;
        uj = 0;
        v0 = my ? h - 1 : 0;
        vi = 0;
        vj = my ? -1 : 1;
    } else {
        const bool mirror = flags & DrawFlag::MirrorX;
        ui = 0;
        vj = 0;
        // A 2 x 3 part turned clockwise fills 3 x 2 pixels: going right along the first row reads
        // column 0 from row 2 up to row 0.
        if (flags & DrawFlag::TurnClockwise) {
            u0 = 0;
            uj = 1;
            v0 = mirror ? 0 : h - 1;
            vi = mirror ? 1 : -1;
        } else {
            u0 = w - 1;
            uj = -1;
            v0 = mirror ? h - 1 : 0;
            vi = mirror ? -1 : 1;
        }
    }
    // Bytes between the source pixels of two neighbouring destination pixels: 1 or -1 along a row,
    // W or -W when turned.
    const ptrdiff_t step = static_cast<ptrdiff_t>(ui + vi * W);
    uint16_t* rowStart = target.pixels + y0 * target.width;
    for (int64_t y = y0; y < y1; y++, rowStart += target.width) {
        // Pixels cut off by the clip are skipped in the source too: with dx = -3 and a clip
        // starting at 0, i starts at 3.
        const int64_t i = x0 - dx, j = y - dy;
        const int64_t u = sx + u0 + i * ui + j * uj, v = sy + v0 + i * vi + j * vj;
        const uint8_t* src = blit->pixels;
        ptrdiff_t s = static_cast<ptrdiff_t>(v * W + u);
        uint16_t* d = rowStart + x0;
        const ptrdiff_t n = static_cast<ptrdiff_t>(x1 - x0);
        if (step == 1) {
            // The common unmirrored row: both sides run forward.
            const uint8_t* from = src + s;
            for (ptrdiff_t k = 0; k < n; k++) put(d[k], from[k]);
        } else {
            // s moves once more after the last pixel and may then lie outside the module, so it
            // stays an index and is not turned into a pointer.
            for (ptrdiff_t k = 0; k < n; k++, s += step) put(d[k], src[s]);
        }
    }
}

struct Target {
    Surface* surface;
    const uint16_t* palette;
};

// The target of the current draw, or null when there is nothing to draw with.
bool prepare(const SpriteBlit* blit, Target& t) {
    SharedRuntime* rt = runtime();
    // Checked before every draw, because the target can change between select and the draw.
    if (!blit || !blit->pixels || !blit->palette || !rt || !rt->blitTarget || !rt->blitTarget->pixels) return false;
    t.surface = rt->blitTarget;
    t.palette = blit->palette;
    rt->blitPixels = t.surface->pixels;
    return true;
}

void keyed(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy, uint32_t flags) {
    Target t;
    if (!prepare(blit, t)) return;
    const uint16_t* pal = t.palette;
    walk(blit, sx, sy, w, h, dx, dy, flags, true, clipOf(*t.surface), *t.surface, [pal](uint16_t& d, uint8_t s) {
        // Index 0 leaves the destination as it is, so palette entry 0 is not used here.
        if (s) d = pal[s];
    });
}

void opaque(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy, uint32_t flags) {
    Target t;
    if (!prepare(blit, t)) return;
    const uint16_t* pal = t.palette;
    walk(blit, sx, sy, w, h, dx, dy, flags, true, clipOf(*t.surface), *t.surface,
         [pal](uint16_t& d, uint8_t s) { d = pal[s]; });
}

// The 15-bit colour spread so that green lies in the upper half-word: three
// channels then blend with two multiplications.
inline uint32_t spread(uint32_t c) { return (c & 0x7C1F) | (c & 0x03E0) << 16; }
// The masks also drop the fraction bits that the blend's shift leaves between the channels.
inline uint16_t unspread(uint32_t c) { return static_cast<uint16_t>((c & 0x7C1F) | (c >> 16 & 0x03E0)); }

}  // namespace

void blitSpriteKeyed(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                     uint32_t flags) {
    keyed(blit, sx, sy, w, h, dx, dy, flags);
}

void blitSpriteOpaque(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                      uint32_t flags) {
    opaque(blit, sx, sy, w, h, dx, dy, flags);
}

void blitSpriteKeyedAlt(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                        uint32_t flags) {
    keyed(blit, sx, sy, w, h, dx, dy, flags);
}

void blitSpriteTranslucent(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                           uint32_t flags) {
    SharedRuntime* rt = runtime();
    if (!rt) return;
    const int32_t level = std::clamp(rt->blitLevel, 0, 32);
    // Level 0 would leave every pixel's colour unchanged, so nothing is drawn.
    if (level == 0) return;
    if (level == 32) {
        keyed(blit, sx, sy, w, h, dx, dy, flags);
        return;
    }
    Target t;
    if (!prepare(blit, t)) return;
    const uint16_t* pal = t.palette;
    const uint32_t L = static_cast<uint32_t>(level), IL = 32 - L;
    // The blend honours the mirrors only, and its bounds are the logical screen, not the target's
    // clip rectangle.
    walk(blit, sx, sy, w, h, dx, dy, flags & (DrawFlag::MirrorX | DrawFlag::MirrorY), false, screenOf(*t.surface),
         *t.surface, [pal, L, IL](uint16_t& d, uint8_t s) {
             if (!s) return;
             // The weights add up to 32, so no channel spills into the next: at level 16, channel
             // values 10 and 20 give (160 + 320) >> 5 = 15.
             uint32_t mix = (spread(d) * IL + spread(pal[s]) * L) >> 5;
             // unspread keeps 15 bits, so bit 15 is set again here.
             d = static_cast<uint16_t>(unspread(mix) | 0x8000);
         });
}

void blitSpriteByKind(SpriteBlit* blit, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                      uint32_t flags) {
    if (!blit) return;
    if (blit->hasTransparent)
        blitSpriteKeyedAlt(blit, sx, sy, w, h, dx, dy, flags);
    else
        blitSpriteOpaque(blit, sx, sy, w, h, dx, dy, flags);
}

void SpriteBlit::select(uint32_t flags) {
    SharedRuntime* rt = runtime();
    if (rt) {
        rt->blitLevel = 15;
        rt->blitInverseLevel = 32 - 15;
        rt->blitPitch = gLogicalWidth * 2;
    }
    // The level sits in bits 16 to 21: translucency(16) is 0x900000, which shifts to 0x90 and
    // masks to 16.
    if (flags & DrawFlag::Translucent) {
        // Levels above 32 would push the blend past full strength.
        int32_t level = std::min<int32_t>((flags >> 16) & 63, 32);
        if (rt) {
            rt->blitLevel = level;
            rt->blitInverseLevel = 32 - level;
        }
        routine = (flags & DrawFlag::OwnTransparency) ? blitSpriteByKind : blitSpriteTranslucent;
    } else if (flags & DrawFlag::OwnTransparency) {
        // hasTransparent is read now, not at draw time, so it must be set before select.
        routine = hasTransparent ? blitSpriteKeyedAlt : blitSpriteOpaque;
    } else {
        routine = blitSpriteKeyed;
    }
}

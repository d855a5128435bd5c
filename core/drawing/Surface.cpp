/*
 * Draws filled, blended and outlined shapes into a caller-supplied buffer of 16-bit pixels whose
 * row pitch is its width. setBuffer has to come first, since without a buffer the drawing methods
 * return, and setColour decides what later fills, lines and circles write. Three bounds apply:
 * plain and blended rectangles are cut to the whole buffer, strip fills to the clip rectangle, and
 * lines, outlines, circles and the mask to the part of the logical screen that the buffer holds.
 */
#include "core/drawing/Surface.h"

#include "core/Shell.h"
#include "core/drawing/SpriteBlit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The part of the logical screen that the surface really holds.
int32_t screenWidth(const Surface& s) { return std::min(gLogicalWidth, s.width); }
int32_t screenHeight(const Surface& s) { return std::min(gLogicalHeight, s.height); }

// A rectangle cut to [left, right) x [top, bottom); false when empty.
bool cutRect(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1, int32_t left, int32_t top, int32_t right,
             int32_t bottom) {
    x0 = std::max(x0, left);
    y0 = std::max(y0, top);
    x1 = std::min(x1, right);
    y1 = std::min(y1, bottom);
    // The corners have been rewritten even when the answer is false, so a caller must not use them
    // after an empty result; setClip replaces them with zeros.
    return x0 < x1 && y0 < y1;
}

// The rectangle (x, y, w, h) as corners, in 64 bits so that a huge size
// cannot wrap around.
void corners(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    x0 = x;
    y0 = y;
    // For x = 2147483000 and w = 1000 the sum 2147484000 is held at 2147483647. A negative w puts
    // x1 left of x0, which the later cut reports as empty.
    x1 = clamp(static_cast<int64_t>(x) + w);
    y1 = clamp(static_cast<int64_t>(y) + h);
}

// The clip rectangle of a surface, never reaching outside its buffer.
bool cutToClip(const Surface& s, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
    if (!s.pixels) return false;
    // The clip fields are public and can be set without setClip, so they are cut to the buffer
    // again before anything is drawn with them.
    int32_t left = std::max(s.clipLeft, 0), top = std::max(s.clipTop, 0);
    int32_t right = std::min(s.clipRight, s.width), bottom = std::min(s.clipBottom, s.height);
    return cutRect(x0, y0, x1, y1, left, top, right, bottom);
}

}  // namespace

// The buffer stays the caller's: it is neither copied nor freed here, so it must outlive the
// drawing. A new buffer also drops the earlier clip rectangle.
void Surface::setBuffer(uint16_t* buffer, int32_t w, int32_t h) {
    pixels = buffer;
    width = w;
    height = h;
    if (w > 0 && h > 0) {
        clipLeft = 0;
        clipTop = 0;
        clipRight = w;
        clipBottom = h;
        fullWidth = w;
        fullHeight = h;
    } else {
        clipLeft = clipTop = clipRight = clipBottom = 0;
        fullWidth = fullHeight = 0;
    }
}

void Surface::setClip(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t x0, y0, x1, y1;
    corners(x, y, w, h, x0, y0, x1, y1);
    // On a surface 400 wide, x = -10 and w = 50 leave columns 0 to 39. A rectangle that misses the
    // surface becomes all zeros, an empty clip rather than a reversed one.
    if (!cutRect(x0, y0, x1, y1, 0, 0, width, height)) x0 = y0 = x1 = y1 = 0;
    clipLeft = x0;
    clipTop = y0;
    clipRight = x1;
    clipBottom = y1;
}

void Surface::resetClip() {
    clipLeft = 0;
    clipTop = 0;
    clipRight = width > 0 && height > 0 ? width : 0;
    clipBottom = width > 0 && height > 0 ? height : 0;
}

void Surface::setColour(uint32_t argb) {
    colour = argb;
    pixelColour = pixelFromArgb(argb);
}

void Surface::fillRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!pixels) return;
    int32_t x0, y0, x1, y1;
    corners(x, y, w, h, x0, y0, x1, y1);
    if (!cutRect(x0, y0, x1, y1, 0, 0, width, height)) return;
    uint16_t c = pixelColour;
    for (int32_t row = y0; row < y1; row++) {
        // Widening row before the multiplication keeps the offset from overflowing 32 bits on a
        // large surface.
        uint16_t* p = pixels + static_cast<ptrdiff_t>(row) * width + x0;
        std::fill(p, p + (x1 - x0), c);
    }
}

void Surface::blendRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!pixels) return;
    int32_t x0, y0, x1, y1;
    corners(x, y, w, h, x0, y0, x1, y1);
    if (!cutRect(x0, y0, x1, y1, 0, 0, width, height)) return;
    uint32_t a = colour >> 24, ia = 255 - a;
    uint32_t r = ((colour >> 16) & 0xFF) * a, g = ((colour >> 8) & 0xFF) * a, b = (colour & 0xFF) * a;
    for (int32_t row = y0; row < y1; row++) {
        uint16_t* p = pixels + static_cast<ptrdiff_t>(row) * width + x0;
        for (int32_t i = x0; i < x1; i++, p++) {
            uint32_t v = *p;
            // A 5-bit channel times 8 is on the 8-bit scale and the two weights add up to 255, so
            // the sum is at most 65025 and the shift leaves at most 31, which cannot spill into
            // the next channel. Red 255 at alpha 128 over a channel of 0 gives 32640 >> 11 = 15.
            uint32_t nr = (r + 8 * (v & 31) * ia) >> 11;
            uint32_t ng = (g + 8 * ((v >> 5) & 31) * ia) >> 11;
            uint32_t nb = (b + 8 * ((v >> 10) & 31) * ia) >> 11;
            *p = static_cast<uint16_t>(nr | ng << 5 | nb << 10);
        }
    }
}

// Works on copies that only accept writes back, so the caller's ends are unchanged when 0 is
// returned. Ends off the screen are moved along the line to an edge until both are inside or both
// lie beyond the same edge.
int32_t Surface::clipLine(int32_t& ax0, int32_t& ay0, int32_t& ax1, int32_t& ay1) {
    // 64 bits throughout: the slopes and the moves along them leave 32 bits
    // for long lines.
    const int64_t xmax = gLogicalWidth - 1, ymax = gLogicalHeight - 1;
    int64_t x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
    auto code = [&](int64_t x, int64_t y) {
        // A point left of and above the screen gets 8 | 2 = 10. A bit set in both ends' codes
        // means that the whole line lies beyond that edge.
        return (x < 0 ? 8 : 0) | (x > xmax ? 4 : 0) | (y < 0 ? 2 : 0) | (y > ymax ? 1 : 0);
    };
    auto accept = [&]() {
        ax0 = static_cast<int32_t>(x0);
        ay0 = static_cast<int32_t>(y0);
        ax1 = static_cast<int32_t>(x1);
        ay1 = static_cast<int32_t>(y1);
        return 1;
    };
    // A vertical or horizontal line only needs its ends clamped.
    auto straight = [&]() {
        if (x0 == x1) {
            y0 = std::clamp<int64_t>(y0, 0, ymax);
            y1 = std::clamp<int64_t>(y1, 0, ymax);
            return true;
        }
        if (y0 == y1) {
            x0 = std::clamp<int64_t>(x0, 0, xmax);
            x1 = std::clamp<int64_t>(x1, 0, xmax);
            return true;
        }
        return false;
    };

    int32_t c0 = code(x0, y0), c1 = code(x1, y1);
    if (c0 & c1) return 0;
    // This has to follow the shared-bit test, because straight clamps one coordinate and takes the
    // other to be on the screen. It also keeps zero divisors away from the slopes below.
    if (straight()) return accept();

    // Slopes in 16.16 fixed point. From (-10, 0) to (10, 20) m is 65536, so moving the first end
    // to x = 0 adds (65536 * 10) >> 16 = 10 to y.
    const int64_t m = ((y1 - y0) * 65536) / (x1 - x0);
    const int64_t n = ((x1 - x0) * 65536) / (y1 - y0);
    auto move = [&](int64_t& x, int64_t& y, int32_t c) {
        if (c & 8) {
            y += (m * (0 - x)) >> 16;
            x = 0;
        } else if (c & 4) {
            y += (m * (xmax - x)) >> 16;
            x = xmax;
        } else if (c & 2) {
            x += (n * (0 - y)) >> 16;
            y = 0;
        } else if (c & 1) {
            x += (n * (ymax - y)) >> 16;
            y = ymax;
        }
    };
    // Each pass puts an end on an edge; rounding can move it off another
    // edge, so the passes are bounded rather than trusted to converge.
    for (int pass = 0; pass < 16; pass++) {
        c0 = code(x0, y0);
        c1 = code(x1, y1);
        if (c0 & c1) return 0;
        if (!(c0 | c1)) return accept();
        if (straight()) return accept();
        if (c0) {
            move(x0, y0, c0);
            c0 = code(x0, y0);
            if (c0 & c1) return 0;
        }
        if (c1) {
            move(x1, y1, c1);
            c1 = code(x1, y1);
            if (c0 & c1) return 0;
        }
    }
    return 0;
}

void Surface::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!pixels) return;
    if (!clipLine(x0, y0, x1, y1)) return;
    if (x0 == x1 && y0 == y1) return;
    const int32_t W = screenWidth(*this), H = screenHeight(*this);
    // clipLine has put both ends on the logical screen, so a surface that holds all of it needs no
    // test per pixel.
    const bool inside = W == gLogicalWidth && H == gLogicalHeight;
    const uint16_t c = pixelColour;
    int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int32_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int32_t x = x0, y = y0, err = 0;
    auto plot = [&]() {
        if (inside || (x >= 0 && y >= 0 && x < W && y < H)) pixels[static_cast<ptrdiff_t>(y) * width + x] = c;
    };
    // The longer axis steps every time and the other one when the error passes half a step. From
    // (0, 0) to (4, 2) this plots (0, 0), (1, 0), (2, 1) and (3, 1).
    if (dy < dx) {
        for (int32_t i = 0; i < dx; i++) {
            plot();
            x += sx;
            err += 2 * dy;
            if (err > dx) {
                y += sy;
                err -= 2 * dx;
            }
        }
    } else {
        for (int32_t i = 0; i < dy; i++) {
            plot();
            y += sy;
            err += 2 * dx;
            if (err > dy) {
                x += sx;
                err -= 2 * dy;
            }
        }
    }
}

void Surface::drawRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!pixels) return;
    const int32_t W = screenWidth(*this), H = screenHeight(*this);
    const uint16_t c = pixelColour;
    const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
    auto row = [&](int64_t ry) {
        if (ry < 0 || ry >= H) return;
        // The right edge is inclusive: x = 5 and w = 3 cover columns 5 to 8.
        int64_t from = std::max<int64_t>(x, 0), to = std::min<int64_t>(right, W - 1);
        uint16_t* p = pixels + ry * width;
        for (int64_t i = from; i <= to; i++) p[i] = c;
    };
    auto column = [&](int64_t cx) {
        if (cx < 0 || cx >= W) return;
        int64_t from = std::max<int64_t>(y, 0), to = std::min<int64_t>(bottom, H - 1);
        for (int64_t j = from; j <= to; j++) pixels[j * width + cx] = c;
    };
    row(y);
    row(bottom);
    column(x);
    column(right);
}

void Surface::drawCircle(int32_t cx, int32_t cy, int32_t diameter) {
    if (!pixels) return;
    int32_t r = diameter >> 1, odd = diameter & 1;
    // Midpoint circle: p tells whether the next point stays on row y or moves one in, and dE and
    // dSE are its running increments, so no squares are needed. Radius 3 yields (0, 3), (1, 3) and
    // (2, 2), each mirrored into eight octants.
    int32_t x = 0, y = r, p = 1 - r, dE = 3, dSE = 5 - 2 * r;
    plotCircleOctants(cx, cy, x, y, odd);
    while (y > x) {
        if (p < 0) {
            p += dE;
            dSE += 2;
        } else {
            p += dSE;
            dSE += 4;
            y -= 1;
        }
        x += 1;
        dE += 2;
        if (y < x) break;
        plotCircleOctants(cx, cy, x, y, odd);
    }
}

void Surface::plotCircleOctants(int32_t cx, int32_t cy, int32_t x, int32_t y, int32_t odd) {
    if (!pixels) return;
    const int32_t W = screenWidth(*this), H = screenHeight(*this);
    // An even diameter has no centre pixel, so one side is pulled in by k. Diameter 8 spans cx - 4
    // to cx + 3, diameter 7 spans cx - 3 to cx + 3.
    const int32_t k = odd ? 0 : 1;
    const uint16_t c = pixelColour;
    auto plot = [&](int64_t px, int64_t py) {
        if (px >= 0 && py >= 0 && px < W && py < H) pixels[py * width + px] = c;
    };
    const int64_t X = cx, Y = cy;
    plot(X + x, Y + y - k);
    plot(X + x, Y - y);
    plot(X - k - x, Y + y - k);
    plot(X - k - x, Y - y);
    plot(X - k + y, Y + x);
    plot(X - k + y, Y - k - x);
    plot(X - y, Y + x);
    plot(X - y, Y - k - x);
}

void Surface::drawMask(const uint8_t* const* rows, int32_t y) {
    if (!pixels || !rows) return;
    const int32_t W = screenWidth(*this), H = screenHeight(*this);
    // Centres the mask: a logical width of 480 puts it at columns 40 to 439. On a narrower screen
    // its right part is cut off.
    const int32_t o = gLogicalWidth > 400 ? (gLogicalWidth - 400) / 2 : 0;
    const int32_t count = std::min(400, W - o);
    for (int32_t r = 0; r < 240; r++) {
        int64_t dy = static_cast<int64_t>(y) + r;
        if (dy < 0 || dy >= H || !rows[r]) continue;
        const uint8_t* bits = rows[r];
        uint16_t* p = pixels + dy * width + o;
        // Column 10 is bit 2 of byte 1. Clear bits leave the pixel as it was.
        for (int32_t i = 0; i < count; i++)
            if (bits[i >> 3] >> (i & 7) & 1) p[i] = 0;
    }
}

void Surface::fillRowsFromStrip(int32_t x, int32_t y, int32_t w, int32_t h, const SpriteBlit* blit) {
    if (!blit || !blit->pixels || !blit->palette) return;
    int32_t x0, y0, x1, y1;
    corners(x, y, w, h, x0, y0, x1, y1);
    // The strip has one row per filled row: rows past its end stay as they are.
    y1 = std::min<int64_t>(y1, static_cast<int64_t>(y) + blit->height);
    if (!cutToClip(*this, x0, y0, x1, y1)) return;
    for (int32_t row = y0; row < y1; row++) {
        // Counting from y rather than y0 keeps the strip aligned when the clip cuts the top: with
        // y = 10 and the clip starting at 14, the first row drawn uses strip row 4.
        uint16_t c = blit->palette[blit->pixels[static_cast<ptrdiff_t>(row - y) * blit->width]];
        uint16_t* p = pixels + static_cast<ptrdiff_t>(row) * width + x0;
        std::fill(p, p + (x1 - x0), c);
    }
}

void Surface::fillCellFromStrip(int32_t x, int32_t y, const SpriteBlit* blit) { fillRowsFromStrip(x, y, 19, 9, blit); }

void Surface::fillColumnsFromStrip(int32_t x, int32_t y, int32_t w, int32_t h, const SpriteBlit* blit) {
    if (!blit || !blit->pixels || !blit->palette) return;
    int32_t x0, y0, x1, y1;
    corners(x, y, w, h, x0, y0, x1, y1);
    x1 = std::min<int64_t>(x1, static_cast<int64_t>(x) + blit->width);
    if (!cutToClip(*this, x0, y0, x1, y1)) return;
    // Skips as many strip columns as the clip cut off on the left; the limit on x1 above keeps the
    // index within the strip's row.
    const uint8_t* strip = blit->pixels + (x0 - x);
    for (int32_t row = y0; row < y1; row++) {
        uint16_t* p = pixels + static_cast<ptrdiff_t>(row) * width + x0;
        for (int32_t i = 0; i < x1 - x0; i++) p[i] = blit->palette[strip[i]];
    }
}

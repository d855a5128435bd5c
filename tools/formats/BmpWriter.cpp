/*
 * Turns 16-bit pixels into a complete bitmap file in memory: 54 bytes of headers, then the rows
 * padded to a multiple of four bytes. The source rows must be packed with no gap between them, top
 * row first.
 */
#include "tools/formats/BmpWriter.h"

Bytes bmpFromRgb565(const uint16_t* pixels, int width, int height) {
    // Rounds up to a multiple of four: a width of 5 needs 15 bytes and takes 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32(54 + imageBytes);
    w.u32(0);
    w.u32(54);
    w.u32(40);
    w.u32(static_cast<uint32_t>(width));
    w.u32(static_cast<uint32_t>(height));
    w.u16(1);
    w.u16(24);
    w.u32(0);
    w.u32(imageBytes);
    w.u32(2835);
    w.u32(2835);
    w.u32(0);
    w.u32(0);
    // Rows bottom up, blue, green, red, each widened from 5 or 6 bits.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            const uint16_t p = pixels[y * width + x];
            const uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
            // The top bits are repeated at the bottom so that full intensity stays full: 31
            // becomes 248 | 7 = 255.
            w.u8(b << 3 | b >> 2);
            w.u8(g << 2 | g >> 4);
            w.u8(r << 3 | r >> 2);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; pad++) w.u8(0);
    }
    return w.take();
}

// The span fillers: one trapezoid row by row into the frame and depth
// buffers. Each family member is one instantiation of a row kernel, so the
// inner loops carry only what the member needs.
#include "graphics/PixelBlend.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"

#include <cstddef>

namespace {

enum class Map { Affine, Perspective };
// How an alpha filler splits a texel byte: format 6, format 1, or opaque.
enum class AlphaSplit { Six, One, Opaque };

inline int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t addTimes(int32_t a, int32_t b, int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) * static_cast<uint32_t>(n));
}

// The palette colour lit by the running colours (each clamped at 0 and
// continuing from there): full light, 255, gives 30 of 31.
inline uint32_t light(uint32_t s, int32_t& r, int32_t& g, int32_t& b) {
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    const uint32_t red = ((static_cast<uint32_t>(r >> 14) * (s & 31)) >> 10) & 31;
    const uint32_t green = ((static_cast<uint32_t>(g >> 14) * ((s >> 5) & 31)) >> 10) & 31;
    const uint32_t blue = ((static_cast<uint32_t>(b >> 14) * ((s >> 10) & 31)) >> 10) & 31;
    return red | green << 5 | blue << 10;
}

// Row loop shared by every filler: the row's pixels left .. right - 1 go to
// fillRow with the left edge's values; both edges then step one row.
template <class FillRow>
inline void forEachRow(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                       int32_t& rightX, int32_t rightStep, FillRow&& fillRow) {
    const int32_t width = r.viewWidth;
    const int32_t stride = r.screenWidth;
    for (; count > 0; count--, row++) {
        int32_t l = left.x >> 16;
        int32_t rr = rightX >> 16;
        if (rr >= 0 && l < width && l < rr) {
            // The corners are clamped to the viewport; these only guard the
            // buffers against rounding at the ends.
            if (rr > width) rr = width;
            int32_t skip = 0;
            if (l < 0) {
                skip = -l;
                l = 0;
            }
            const ptrdiff_t at = static_cast<ptrdiff_t>(row) * stride + l;
            fillRow(r.pixels + at, r.depthBuffer + at, rr - l, left, skip);
        }
        left.x = add(left.x, step.x);
        left.z = add(left.z, step.z);
        left.u = add(left.u, step.u);
        left.v = add(left.v, step.v);
        left.r = add(left.r, step.r);
        left.g = add(left.g, step.g);
        left.b = add(left.b, step.b);
        rightX = add(rightX, rightStep);
    }
}

inline void skipRows(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                     int32_t& rightX, int32_t rightStep) {
    forEachRow(r, left, step, row, count, rightX, rightStep, [](uint16_t*, uint32_t*, int32_t, const EdgeRecord&, int32_t) {});
}

template <bool kTranslucent>
void gouraudSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                 int32_t rightStep) {
    if (!r.pixels || !r.depthBuffer) return skipRows(r, left, step, row, count, rightX, rightStep);
    const SpanSteps ps = r.spanSteps;
    forEachRow(r, left, step, row, count, rightX, rightStep,
               [&](uint16_t* px, uint32_t* zb, int32_t n, const EdgeRecord& e, int32_t skip) {
                   uint32_t z = static_cast<uint32_t>(addTimes(e.z, ps.z, skip));
                   int32_t cr = addTimes(e.r, ps.r, skip), cg = addTimes(e.g, ps.g, skip), cb = addTimes(e.b, ps.b, skip);
                   for (int32_t i = 0; i < n; i++, z += static_cast<uint32_t>(ps.z), cr = add(cr, ps.r), cg = add(cg, ps.g),
                                cb = add(cb, ps.b)) {
                       if (z <= zb[i]) continue;
                       if (cr < 0) cr = 0;
                       if (cg < 0) cg = 0;
                       if (cb < 0) cb = 0;
                       if constexpr (kTranslucent) {
                           const uint32_t o = px[i];
                           const uint32_t red = ((24 * (o & 31) + static_cast<uint32_t>(cr >> 16)) >> 5) & 31;
                           const uint32_t green = ((24 * ((o >> 5) & 31) + static_cast<uint32_t>(cg >> 16)) >> 5) & 31;
                           const uint32_t blue = ((24 * ((o >> 10) & 31) + static_cast<uint32_t>(cb >> 16)) >> 5) & 31;
                           px[i] = static_cast<uint16_t>(red | green << 5 | blue << 10);
                       } else {
                           px[i] = static_cast<uint16_t>((((cb >> 19) & 31) << 10) | (((cg >> 19) & 31) << 5) | ((cr >> 19) & 31));
                           zb[i] = z;
                       }
                   }
               });
}

template <Map kMap, bool kLit, bool kKeyed, bool kAlpha, AlphaSplit kSplit>
void texturedRows(Renderer& r, const Texture& t, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,
                  int32_t& rightX, int32_t rightStep) {
    const SpanSteps ps = r.spanSteps;
    const uint32_t lw = t.log2Width;
    const uint32_t shiftU = 32 - lw, shiftV = 32 - t.log2Height;
    const uint8_t* texels = t.texels;
    const uint16_t* palette = t.currentPalette;
    const uint32_t* recip = r.reciprocalTable;
    const uint32_t polygon = static_cast<uint32_t>(r.polygonAlpha);
    // Affine coordinates run so that one repeat spans 32 bits.
    const uint32_t du = kMap == Map::Affine ? static_cast<uint32_t>(ps.u) << 16 : static_cast<uint32_t>(ps.u);
    const uint32_t dv = kMap == Map::Affine ? static_cast<uint32_t>(ps.v) << 16 : static_cast<uint32_t>(ps.v);
    forEachRow(r, left, step, row, count, rightX, rightStep,
               [&](uint16_t* px, uint32_t* zb, int32_t n, const EdgeRecord& e, int32_t skip) {
                   uint32_t z = static_cast<uint32_t>(addTimes(e.z, ps.z, skip));
                   uint32_t u = kMap == Map::Affine ? static_cast<uint32_t>(e.u) << 16 : static_cast<uint32_t>(e.u);
                   uint32_t v = kMap == Map::Affine ? static_cast<uint32_t>(e.v) << 16 : static_cast<uint32_t>(e.v);
                   u += du * static_cast<uint32_t>(skip);
                   v += dv * static_cast<uint32_t>(skip);
                   int32_t cr = 0, cg = 0, cb = 0;
                   if constexpr (kLit) {
                       cr = addTimes(e.r, ps.r, skip);
                       cg = addTimes(e.g, ps.g, skip);
                       cb = addTimes(e.b, ps.b, skip);
                   }
                   uint32_t lastAlpha = ~0u, a = 0;
                   if constexpr (kSplit == AlphaSplit::Opaque) a = (31 * polygon) >> 5;
                   for (int32_t i = 0; i < n; i++, z += static_cast<uint32_t>(ps.z), u += du, v += dv) {
                       do {
                       if (z <= zb[i]) break;
                       uint32_t column, line;
                       if constexpr (kMap == Map::Affine) {
                           column = u >> shiftU;
                           line = v >> shiftV;
                       } else {
                           const uint32_t index = z >> 12;
                           const uint32_t q = recip[index < kReciprocalCount ? index : kReciprocalCount - 1];
                           column = (u * q) >> shiftU;
                           line = (v * q) >> shiftV;
                       }
                       uint32_t texel = texels[(line << lw) | column];
                       if constexpr (kKeyed) {
                           if (texel == 0) break;
                       }
                       if constexpr (kAlpha) {
                           uint32_t alpha;
                           if constexpr (kSplit == AlphaSplit::Six) {
                               alpha = (texel & 0xF8) >> 3;
                               texel &= 7;
                           } else if constexpr (kSplit == AlphaSplit::One) {
                               alpha = (texel & 0xE0) >> 3;
                               texel &= 31;
                           } else {
                               alpha = 31;
                           }
                           if constexpr (kSplit != AlphaSplit::Opaque) {
                               if (alpha != lastAlpha) {
                                   lastAlpha = alpha;
                                   a = (alpha * polygon) >> 5;
                               }
                           }
                           if (a <= 2) break;
                       }
                       uint32_t colour = palette[texel];
                       if constexpr (kLit) colour = light(colour, cr, cg, cb);
                       if constexpr (kAlpha) {
                           px[i] = blendPixel(px[i], colour, a);
                       } else {
                           px[i] = static_cast<uint16_t>(colour);
                           zb[i] = z;
                       }
                       } while (false);
                       // The colours step whether the pixel was drawn or not.
                       if constexpr (kLit) {
                           cr = add(cr, ps.r);
                           cg = add(cg, ps.g);
                           cb = add(cb, ps.b);
                       }
                   }
               });
}

template <Map kMap, bool kLit, bool kKeyed, bool kAlpha>
void texturedSpan(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count, int32_t& rightX,
                  int32_t rightStep) {
    const Texture* t = r.currentTexture;
    // A draw with no usable texture is skipped; the edges still advance.
    if (!t || !t->texels || !t->currentPalette || !r.pixels || !r.depthBuffer)
        return skipRows(r, left, step, row, count, rightX, rightStep);
    if constexpr (kAlpha) {
        if (t->format == 6) return texturedRows<kMap, kLit, kKeyed, true, AlphaSplit::Six>(r, *t, left, step, row, count, rightX, rightStep);
        if (t->format == 1) return texturedRows<kMap, kLit, kKeyed, true, AlphaSplit::One>(r, *t, left, step, row, count, rightX, rightStep);
    }
    // Here the whole texel byte indexes the palette.
    texturedRows<kMap, kLit, kKeyed, kAlpha, AlphaSplit::Opaque>(r, *t, left, step, row, count, rightX, rightStep);
}

}  // namespace

#define MORVANE_SPAN(name, ...)                                                                                   \
    void Renderer::name(Renderer& r, EdgeRecord& left, const EdgeRecord& step, int32_t row, int32_t count,      \
                        int32_t& rightX, int32_t rightStep) {                                                     \
        __VA_ARGS__(r, left, step, row, count, rightX, rightStep);                                                \
    }

MORVANE_SPAN(spanNothing, skipRows)
MORVANE_SPAN(spanGouraudTranslucent, gouraudSpan<true>)
MORVANE_SPAN(spanGouraud, gouraudSpan<false>)
MORVANE_SPAN(spanTexturedAffineLit, texturedSpan<Map::Affine, true, false, false>)
MORVANE_SPAN(spanTexturedAffine, texturedSpan<Map::Affine, false, false, false>)
MORVANE_SPAN(spanTexturedPerspectiveLit, texturedSpan<Map::Perspective, true, false, false>)
MORVANE_SPAN(spanTexturedPerspective, texturedSpan<Map::Perspective, false, false, false>)
MORVANE_SPAN(spanTexturedAffineLitKeyed, texturedSpan<Map::Affine, true, true, false>)
MORVANE_SPAN(spanTexturedAffineKeyed, texturedSpan<Map::Affine, false, true, false>)
MORVANE_SPAN(spanTexturedPerspectiveLitKeyed, texturedSpan<Map::Perspective, true, true, false>)
MORVANE_SPAN(spanTexturedPerspectiveKeyed, texturedSpan<Map::Perspective, false, true, false>)
MORVANE_SPAN(spanAlphaAffineLit, texturedSpan<Map::Affine, true, false, true>)
MORVANE_SPAN(spanAlphaPerspectiveLit, texturedSpan<Map::Perspective, true, false, true>)
MORVANE_SPAN(spanAlphaAffineLitKeyed, texturedSpan<Map::Affine, true, true, true>)
MORVANE_SPAN(spanAlphaPerspectiveLitKeyed, texturedSpan<Map::Perspective, true, true, true>)
MORVANE_SPAN(spanAlphaAffine, texturedSpan<Map::Affine, false, false, true>)
MORVANE_SPAN(spanAlphaPerspective, texturedSpan<Map::Perspective, false, false, true>)
MORVANE_SPAN(spanAlphaAffineKeyed, texturedSpan<Map::Affine, false, true, true>)
MORVANE_SPAN(spanAlphaPerspectiveKeyed, texturedSpan<Map::Perspective, false, true, true>)

#undef MORVANE_SPAN

void Renderer::installSpanFunctions() {
    const SpanFunction named[22] = {spanNothing,
                                    spanNothing,  // no mode word names entry 1
                                    spanGouraudTranslucent,
                                    spanGouraudTranslucent,
                                    spanGouraud,
                                    spanGouraud,
                                    spanTexturedAffineLit,
                                    spanTexturedAffine,
                                    spanTexturedPerspectiveLit,
                                    spanTexturedPerspective,
                                    spanTexturedAffineLitKeyed,
                                    spanTexturedAffineKeyed,
                                    spanTexturedPerspectiveLitKeyed,
                                    spanTexturedPerspectiveKeyed,
                                    spanAlphaAffineLit,
                                    spanAlphaPerspectiveLit,
                                    spanAlphaAffineLitKeyed,
                                    spanAlphaPerspectiveLitKeyed,
                                    spanAlphaAffine,
                                    spanAlphaPerspective,
                                    spanAlphaAffineKeyed,
                                    spanAlphaPerspectiveKeyed};
    for (int i = 0; i < kSpanTableSize; i++) spanTable[i] = i < 22 ? named[i] : spanNothing;
    primitiveTable[0] = drawPolygon;
    primitiveTable[1] = drawBillboard;
    primitiveTable[2] = drawNoPrimitive;
    primitiveTable[3] = drawNoPrimitive;
    setupTable[0] = setupGouraud;
    setupTable[1] = setupTexturedGouraudPerspective;
    setupTable[2] = setupTexturedGouraudAffine;
    setupTable[3] = drawSpriteRect;
    setupTable[4] = drawSpriteRectAlpha;
    setupTable[5] = setupTexturedPerspective;
    setupTable[6] = setupTexturedAffine;
}

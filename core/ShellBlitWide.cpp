// The blit's eight-lane rows. Everything past the target switch runs only
// where the processor has AVX2 (wideLanes).
#include "core/ShellBlitWide.h"

#include "core/VectorLanes.h"

#include <cstddef>

#if MORVANE_WIDE_CODE
#include <immintrin.h>
#endif

bool planColumnWindows(const uint16_t* columns, int32_t bitmapWidth, ColumnWindows& windows) {
    const int32_t steps = bitmapWidth / 16;
    // The count stays 0 until the whole plan holds, so after a false return takeColumnWindows
    // writes nothing.
    windows.steps = 0;
    if (steps > ColumnWindows::kMaxSteps) return false;
    for (int32_t s = 0; s < steps; s++)
        for (int32_t half = 0; half < 2; half++) {
            // The half's first entry starts its window, so no later entry may lie left of it.
            // Columns 40, 40, 41, 41, 42, 42, 43, 43 give offsets 0, 0, 1, 1, 2, 2, 3, 3.
            const uint16_t* c = columns + 16 * s + 8 * half;
            windows.first[s][half] = c[0];
            for (int32_t k = 0; k < 8; k++) {
                const int32_t at = c[k] - c[0];
                if (at < 0 || at > 7) return false;
                // A pixel is a pair of bytes. The offset is at most 7, so the indexes stay within
                // 0 to 15, the sixteen bytes the shuffle can reach inside its 128-bit half; an
                // offset of 3 picks bytes 6 and 7.
                windows.pick[s][16 * half + 2 * k] = static_cast<uint8_t>(2 * at);
                windows.pick[s][16 * half + 2 * k + 1] = static_cast<uint8_t>(2 * at + 1);
            }
        }
    windows.steps = steps;
    return true;
}

#if MORVANE_WIDE_CODE
MORVANE_WIDE_BEGIN

namespace {

inline __m256i halfwords(int32_t value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }

// 5-5-5 with red low to 5-6-5 with red high; green's low bit stays 0.
inline __m256i displayPixels(__m256i s) {
    const __m256i blue = _mm256_and_si256(_mm256_srli_epi16(s, 10), halfwords(0x001F));
    const __m256i green = _mm256_and_si256(_mm256_slli_epi16(s, 1), halfwords(0x07C0));
    // Red needs no mask, as the shift pushes the higher bits out of the 16-bit lane: 0x001F
    // becomes 0xF800, and 0x7C00 becomes 0x001F.
    return _mm256_or_si256(_mm256_or_si256(blue, green), _mm256_slli_epi16(s, 11));
}

// kBelow settles at compile time whether a second row is written, which keeps the test out of the
// loop. A line of 100 pixels returns 96, with 192 written to a row.
template <bool kBelow>
int32_t doubledRow(const uint16_t* line, uint16_t* out, uint16_t* below, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // Quarters 0, 2, 1, 3: each 128-bit half then unpacks into eight
        // output pixels in order.
        const __m256i c = displayPixels(
            _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i)), 0xD8));
        // The unpacks work inside each 128-bit half; after the reordering, first holds pixels 0 to
        // 7 doubled and second pixels 8 to 15.
        const __m256i first = _mm256_unpacklo_epi16(c, c), second = _mm256_unpackhi_epi16(c, c);
        __m256i* to = reinterpret_cast<__m256i*>(out + 2 * i);
        _mm256_storeu_si256(to, first);
        _mm256_storeu_si256(to + 1, second);
        if constexpr (kBelow) {
            __m256i* under = reinterpret_cast<__m256i*>(below + 2 * i);
            _mm256_storeu_si256(under, first);
            _mm256_storeu_si256(under + 1, second);
        }
    }
    return i;
}

int32_t plainRow(const uint16_t* line, uint16_t* out, int32_t n) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            displayPixels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i))));
    return i;
}

// Each load reads eight full pixels even when the picks use fewer, hence the room needed past the
// last window start. It writes 16 * steps columns; the bitmapWidth % 16 left over are the
// caller's.
void windowRow(const uint16_t* converted, const ColumnWindows& windows, uint16_t* out) {
    for (int32_t s = 0; s < windows.steps; s++) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(converted + windows.first[s][0]));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(converted + windows.first[s][1]));
        const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(windows.pick[s]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * s),
                            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), pick));
    }
}

}  // namespace

MORVANE_WIDE_END
#endif

int32_t convertRowTwiceWide(const uint16_t* line, uint16_t* out, uint16_t* below, int32_t n) {
#if MORVANE_WIDE_CODE
    return below ? doubledRow<true>(line, out, below, n) : doubledRow<false>(line, out, nullptr, n);
#else
    (void)line, (void)out, (void)below, (void)n;
    // Zero done leaves the whole row to the caller.
    return 0;
#endif
}

int32_t convertRowWide(const uint16_t* line, uint16_t* out, int32_t n) {
#if MORVANE_WIDE_CODE
    return plainRow(line, out, n);
#else
    (void)line, (void)out, (void)n;
    return 0;
#endif
}

void takeColumnWindows(const uint16_t* converted, const ColumnWindows& windows, uint16_t* out) {
#if MORVANE_WIDE_CODE
    windowRow(converted, windows, out);
#else
    (void)converted, (void)windows, (void)out;
#endif
}

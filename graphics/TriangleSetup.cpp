// The setups on the generic lanes (TriangleSetupKernels.h); the eight-lane
// ones replace them in the setup table where the processor has them.
#include "graphics/TriangleSetupKernels.h"

// Colours and depth only, without texture coordinates; drawn through the current affine span
// filler.
void Renderer::setupGouraud(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b) {
    Setups::gouraud(r, t, m, b);
}

// Falls back to the affine filler when the corners' reciprocal depths all differ by less than 32:
// 1000, 1010 and 1031 go affine, while 1032 in place of 1031 keeps perspective.
void Renderer::setupTexturedGouraudPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                               const TriangleCorner& b) {
    Setups::texturedGouraudPerspective(r, t, m, b);
}

void Renderer::setupTexturedGouraudAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                          const TriangleCorner& b) {
    Setups::texturedGouraudAffine(r, t, m, b);
}

void Renderer::setupTexturedPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                        const TriangleCorner& b) {
    Setups::texturedPerspective(r, t, m, b);
}

void Renderer::setupTexturedAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                   const TriangleCorner& b) {
    Setups::texturedAffine(r, t, m, b);
}

// Steps x, z and the colours back up by rows. Sums wrap at 32 bits, so this exactly undoes an
// equal advance.
void Renderer::rewindEdge5(EdgeRecord& values, int32_t rows, const EdgeRecord& steps) {
    advance<true, Mapping::None>(values, -static_cast<int64_t>(rows), steps);
}

// As rewindEdge5(), with u and v stepped back too.
void Renderer::rewindEdge7(EdgeRecord& values, int32_t rows, const EdgeRecord& steps) {
    advance<true, Mapping::Affine>(values, -static_cast<int64_t>(rows), steps);
}

// The software 3D renderer: matrix stack, transform and projection,
// clipping, triangle setup, span fillers and the translucent queue, drawing
// into the 400 x 240 frame buffer and its buffer of reciprocal depths.
#pragma once

#include "graphics/Inlining.h"
#include "graphics/Matrix.h"

#include <cstddef>
#include <cstdint>

struct Camera;
struct Texture;
class Renderer;
class MemoryStream;
struct QueuedTriangle;

// Clip flags of a transformed vertex.
enum : uint32_t {
    kClipLeft = 0x01,
    kClipRight = 0x02,
    kClipLower = 0x04,
    kClipUpper = 0x08,
    kClipNear = 0x10,
    kClipDropped = 0x20,
};

// Camera depths of a transformed vertex, camera z >> 4 in world units (the
// view looks along -z): one beyond kKeptDepthFar or kKeptDepthBehind is
// dropped, one nearer the eye than kNearDepth is clipped by the near plane.
constexpr int32_t kKeptDepthFar = -7999;
constexpr int32_t kKeptDepthBehind = 4000;
constexpr int32_t kNearDepth = -64;

struct Vertex {
    int32_t screenX;
    int32_t screenY;
    int32_t depthIndex;  // camera z in world units, made positive
    int32_t cameraX;     // camera space, sixteenths of a world unit
    int32_t cameraY;
    int32_t cameraZ;
    int32_t modelX;  // world units, in the space of the current matrix
    int32_t modelY;
    int32_t modelZ;
    uint32_t clipFlags;
};

struct TriangleCorner {
    Vertex* vertex;
    uint16_t u, v;  // 1024 = one repeat
    uint8_t r, g, b;
    // Billboard alignment (third corner only): 1 centre x, 2 right edge on
    // the point, 0x10 centre y, 0x20 bottom edge on the point.
    uint8_t anchor;
};

// Triangle flags.
enum : uint32_t {
    kTriangleCullBackFaces = 0x01,
    kTriangleDropped = 0x20,
};

struct Triangle {
    uint32_t flags;
    TriangleCorner corners[3];
    // Bits 0-15 the drawer's, 16-17 primitive, 18-21 setup kind, 22-26
    // affine span, 27-31 perspective span.
    uint32_t mode;
    uint16_t vertexIndices[3];
    uint8_t paletteRow;

    Triangle();
};

// Zeroes a frame of 16-bit pixels with vector stores (the renderer's own
// clear of its depth buffer).
void clearPixels(uint16_t* pixels, size_t count);

// The game object's counts of live vertex and triangle records.
void adjustLiveVertices(int32_t delta);
void adjustLiveTriangles(int32_t delta);

constexpr uint32_t triangleMode(uint32_t primitive, uint32_t setupKind, uint32_t affineSpan, uint32_t perspectiveSpan) {
    return primitive << 16 | setupKind << 18 | affineSpan << 22 | perspectiveSpan << 27;
}
constexpr uint32_t modePrimitive(uint32_t mode) { return (mode >> 16) & 3; }
constexpr uint32_t modeSetupKind(uint32_t mode) { return (mode >> 18) & 15; }
constexpr uint32_t modeAffineSpan(uint32_t mode) { return (mode >> 22) & 31; }
constexpr uint32_t modePerspectiveSpan(uint32_t mode) { return (mode >> 27) & 31; }

// Values of one triangle edge (or their per-row steps): x << 16, reciprocal
// depth << 12, u and v (or u/z and v/z), and the three colours << 16.
struct EdgeRecord {
    int32_t x, z, u, v, r, g, b;
};

// Per-pixel steps of the current triangle.
struct SpanSteps {
    int32_t z, u, v, r, g, b;
};

// The lower trapezoid of the triangle being set up, offered to the span
// filler of its upper one: a filler that draws it too, in the same call,
// sets rows to 0 and the setup makes no second call. Rows is 0 whenever no
// setup is calling a filler.
struct LowerTrapezoid {
    EdgeRecord* left;
    const EdgeRecord* leftStep;
    int32_t* rightX;
    int32_t rightStep;
    int32_t rows;
};

struct CornerOrder {
    TriangleCorner* top;
    TriangleCorner* middle;
    TriangleCorner* bottom;
};

using SpanFunction = void (*)(Renderer& renderer, EdgeRecord& left, const EdgeRecord& leftStep, int32_t firstRow,
                              int32_t rowCount, int32_t& rightX, int32_t rightStep);
using PolygonFunction = void (*)(Renderer& renderer, Triangle& triangle);
// Sprite rectangles read only the first two corners.
using SetupFunction = void (*)(Renderer& renderer, const TriangleCorner& top, const TriangleCorner& middle,
                               const TriangleCorner& bottom);


constexpr int kMatrixStackDepth = 8;

struct MatrixStack {
    Matrix* matrices = nullptr;
    int32_t current = 0;
    int32_t depth = 0;
    // Pushes past the depth: they draw into the scratch slot and their pops
    // only count down, so every pop matches its push and the parents stay.
    int32_t overflow = 0;
    Matrix scratch{};

    int32_t init();
    void release();
    Matrix& top() { return overflow != 0 ? scratch : matrices[current]; }
};

struct ColourFade {
    int32_t rangeStart, rangeEnd;
    int32_t aFrom, aCurrent, aTo;
    int32_t bFrom, bCurrent, bTo, bEnabled;
    int32_t cFrom, cCurrent, cTo, cEnabled;
    int32_t colourFrom, colourTo;  // 0x00RRGGBB
    int32_t step, stepCount;
};

// The renderer's part of the level's save record (RendererSettingsRecord):
// nineteen little-endian words, the fade then its two colour forms.
constexpr int kRendererSettingsRecordSize = 76;

constexpr int kClipVertexCount = 192;
constexpr int kClipTriangleCount = 64;
constexpr int kTranslucentQueueSize = 3000;
constexpr int kReciprocalCount = 65568;

// A table's reciprocal of an index, the index kept inside the table; only
// the rare index past its ends pays for that.
MORVANE_INLINE uint32_t tableReciprocal(const uint32_t* table, int64_t i) {
    if (static_cast<uint64_t>(i) < static_cast<uint64_t>(kReciprocalCount)) [[likely]]
        return table[i];
    return table[i < 0 ? 0 : kReciprocalCount - 1];
}

constexpr int kSpanTableSize = 32;  // 22 named entries; the rest draw nothing
constexpr int kPrimitiveCount = 4;  // primitive bits of the mode word
constexpr int kSetupKindCount = 7;

class Renderer {
public:
    Renderer();
    ~Renderer();

    int32_t init();
    // Depth buffer, also the game's scratch area while no frame is drawn:
    // hands back the block and its size in 32-bit words.
    int32_t allocateDepthBuffer(uint8_t** buffer, int32_t* words);
    void setViewport(uint16_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
    void setFieldOfView(int32_t degrees);
    void installSpanFunctions();

    // Per frame.
    void beginFrame();
    Matrix& pushMatrix();
    void popMatrix();
    Matrix& currentMatrix() { return matrixStack.top(); }
    void transformVertex(Vertex& v);
    // The n vertices of an array, several at a time in vector lanes, each
    // left as transformVertex leaves it. The array must not lie in the
    // matrix stack or the renderer.
    void transformVertices(Vertex* v, int32_t n);
    void projectVertex(int32_t x, int32_t y, int32_t z, Vertex& out);
    void projectVertexNear(int32_t x, int32_t y, int32_t z, Vertex& out, int32_t shift);
    void worldToScreen(int32_t x, int32_t y, int32_t z, int32_t* screenX, int32_t* screenY);
    void stepColourFade();

    // The current fade colour, 0x00RRGGBB, in both of its forms.
    void setFadeColour(uint32_t c);
    // Settings saved with the level.
    void applyRangePreset();
    // One 4-byte write per field: 1.
    int32_t saveSettings(MemoryStream& stream) const;
    // Reads the nineteen words back, then applies the range preset.
    void loadSettings(MemoryStream& stream);

    // Triangle submission and clipping. Every caller draws through
    // drawPrimitive, which picks the primitive from the mode word.
    void drawPrimitive(Triangle& t) { primitiveTable[modePrimitive(t.mode)](*this, t); }
    static void drawNoPrimitive(Renderer& r, Triangle& t);
    static void drawPolygon(Renderer& r, Triangle& t);
    static void drawBillboard(Renderer& r, Triangle& t);
    void clipAgainstSidePlane(Triangle& piece, int32_t a, int32_t b, bool vertical);
    void splitPolygon(Triangle& piece, const int32_t distance[3]);
    void submitTriangle(Triangle& t, uint32_t cullFlags);
    int32_t orderEdges(Triangle& t, CornerOrder& out) const;
    void drawTriangle(Vertex& a, Vertex& b, Vertex& c, int32_t red, int32_t green, int32_t blue, bool translucent);

    // Translucent queue.
    void queueTriangle(const CornerOrder& order, Texture* texture, uint32_t setupKind, uint32_t affineSpan,
                       uint32_t perspectiveSpan, uint8_t paletteRow);
    static void sortQueue(QueuedTriangle** refs, int32_t first, int32_t last);
    void flushQueue();

    // Setups, by the mode word's setup kind.
    static void setupGouraud(Renderer& r, const TriangleCorner& t, const TriangleCorner& m, const TriangleCorner& b);
    static void setupTexturedGouraudPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                                const TriangleCorner& b);
    static void setupTexturedGouraudAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                           const TriangleCorner& b);
    static void setupTexturedPerspective(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                         const TriangleCorner& b);
    static void setupTexturedAffine(Renderer& r, const TriangleCorner& t, const TriangleCorner& m,
                                    const TriangleCorner& b);
    static void drawSpriteRect(Renderer& r, const TriangleCorner& a, const TriangleCorner& b,
                               const TriangleCorner& unused);
    static void drawSpriteRectAlpha(Renderer& r, const TriangleCorner& a, const TriangleCorner& b,
                                    const TriangleCorner& unused);
    static void rewindEdge5(EdgeRecord& values, int32_t rows, const EdgeRecord& steps);
    static void rewindEdge7(EdgeRecord& values, int32_t rows, const EdgeRecord& steps);

    // Span fillers (span table entries).
    static void spanNothing(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanGouraudTranslucent(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanGouraud(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanTexturedAffineLit(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanTexturedAffine(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanTexturedPerspectiveLit(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                           int32_t);
    static void spanTexturedPerspective(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanTexturedAffineLitKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                           int32_t);
    static void spanTexturedAffineKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanTexturedPerspectiveLitKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                                int32_t);
    static void spanTexturedPerspectiveKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                             int32_t);
    static void spanAlphaAffineLit(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaPerspectiveLit(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaAffineLitKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaPerspectiveLitKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                             int32_t);
    static void spanAlphaAffine(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaPerspective(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaAffineKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&, int32_t);
    static void spanAlphaPerspectiveKeyed(Renderer&, EdgeRecord&, const EdgeRecord&, int32_t, int32_t, int32_t&,
                                          int32_t);

    // Reciprocal of an index, the index kept inside the table.
    MORVANE_INLINE uint32_t reciprocal(int64_t i) const { return tableReciprocal(reciprocalTable, i); }
    // Selects the texture's palette row when it has one of that number.
    void selectPaletteRow(uint8_t row);

    uint32_t fadeColourSpread = 0;
    uint32_t fadeColour = 0;

    QueuedTriangle** queue = nullptr;
    QueuedTriangle* queueEntries = nullptr;
    int32_t queueCount = 0;
    uint8_t queueTranslucent = 0;

    int32_t projectionMode = 0;  // 0 perspective, 1 screen space

    uint32_t* depthBuffer = nullptr;
    int32_t depthBufferSize = 0;  // bytes
    uint16_t* pixels = nullptr;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;

    MatrixStack matrixStack{};
    Camera* camera = nullptr;

    int32_t fieldOfView = 0;
    int32_t projectionDistance = 0;
    int32_t verticalNormal[2] = {};    // y, z; 16384 = 1.0
    int32_t horizontalNormal[2] = {};  // x, z

    Vertex* clipVertices = nullptr;
    int32_t clipVertexCount = 0;
    Triangle** clipTriangles = nullptr;
    int32_t clipPieceCount = 0;

    Texture* currentTexture = nullptr;
    void* currentSprite = nullptr;
    SpanFunction currentAffineSpan = nullptr;
    SpanFunction currentPerspectiveSpan = nullptr;
    SpanFunction spanTable[kSpanTableSize] = {};
    PolygonFunction primitiveTable[kPrimitiveCount] = {};
    SetupFunction setupTable[kSetupKindCount] = {};

    int32_t verticesSubmitted = 0;
    int32_t trianglesDrawn = 0;
    int32_t frameCount = 0;

    uint32_t reciprocalTable[kReciprocalCount] = {};
    int32_t polygonAlpha = 0;  // 0..31, 31 opaque
    ColourFade fade{};

    // Scratch of the current triangle's setup.
    EdgeRecord longEdge{}, longStep{};
    EdgeRecord upperEdge{}, upperStep{};
    EdgeRecord lowerEdge{}, lowerStep{};
    SpanSteps spanSteps{};
    LowerTrapezoid lowerTrapezoid{};
};

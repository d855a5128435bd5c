// The drawable geometry of one model part: a vertex array (its own, or the
// level's shared one) and one triangle array per material (sub-mesh).
#pragma once

#include <cstdint>

struct Vertex;
struct Triangle;
class KeyframeModel;

// Mesh flags.
constexpr uint8_t kMeshOwnsVertices = 0x01;
constexpr uint8_t kMeshReady = 0x02;
constexpr uint8_t kMeshColourTracks = 0x04;
constexpr uint8_t kMeshTexCoordTracks = 0x08;
constexpr uint8_t kMeshAlphaTracks = 0x10;
constexpr uint8_t kMeshBoundsComputed = 0x20;
constexpr uint8_t kMeshStatic = 0x40;

// Static parts longer than this in x are cut into bands of about half.
constexpr int32_t kBandSplitLength = 4000;
constexpr int32_t kBandWidth = 2000;

// The face corner each triangle corner takes: a face (a, b, c) becomes
// the triangle (b, a, c).
constexpr int32_t kFaceCornerOfTriangle[3] = {1, 0, 2};

// Fills a triangle from a face's vertex indices and texture coordinates
// (u, v of a, b, c) in that order.
void setFaceTriangle(Triangle& t, const int16_t faceIndices[3], const int16_t faceUv[6]);

class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    virtual ~Mesh();

    // Fills an empty mesh: 1, or 0 when a description array is missing or
    // memory runs out (what was built goes with the destructor).
    int32_t create(int32_t vertexCount, int32_t subMeshCount, const uint16_t* triangleCounts,
                   const uint16_t* materialIds, uint8_t flags);
    void destroy();
    // The box of the part's first-frame vertex positions, once.
    void computeBounds(const KeyframeModel& model, int32_t part);
    // Cuts every sub-mesh into bands along x; each triangle lands in exactly
    // one band (that of its smallest x), and a band's bounds widen to the x
    // extent of its triangles.
    void splitIntoBands(const KeyframeModel& model, int32_t part);
    // Triangles of sub-mesh `subMesh` whose band (see splitIntoBands) is
    // `band` of `bandCount` bands `width` wide from `lowest`: counts them and
    // copies them to `out` when it is given.
    int32_t copyBand(const KeyframeModel& model, int32_t part, int32_t subMesh, int32_t band, int32_t bandCount,
                     int32_t lowest, int32_t width, Triangle* out) const;

    // The array every reader goes through: the own one or the level's pool.
    Vertex* vertexArray() const { return vertexRef ? *vertexRef : nullptr; }
    // Vertices the array behind the reference really holds (the pool may be
    // smaller than the mesh or missing).
    int32_t usableVertexCount() const;
    bool hasBands() const { return bandLower != nullptr; }

    // Count-prefixed arrays of meshes, as the object library keeps them.
    static Mesh* createArray(int32_t count);
    static void destroyArray(Mesh* meshes);
    static int32_t arrayCount(const Mesh* meshes);
    // The model formats raise the level's record of the largest vertex
    // count, which sizes the shared pool.
    static void raiseSharedVertexCount(int32_t count);

    Vertex* ownVertices = nullptr;
    Vertex* const* vertexRef = nullptr;
    uint16_t vertexCount = 0;
    Triangle** subMeshes = nullptr;
    int16_t* alphaTrackIndex = nullptr;  // with kMeshAlphaTracks; -1 = none
    uint16_t* triangleCounts = nullptr;
    uint16_t* materialIds = nullptr;
    uint8_t subMeshCount = 0;
    uint8_t flags = 0;
    int32_t* bandLower = nullptr;
    int32_t* bandUpper = nullptr;
    int16_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;

private:
    int32_t bandOf(const KeyframeModel& model, int32_t part, const Triangle& t, int32_t bandCount, int32_t lowest,
                   int32_t width) const;
    static void widenToTriangles(const KeyframeModel& model, int32_t part, const Triangle* triangles, int32_t count,
                                 int32_t& lower, int32_t& upper);
};

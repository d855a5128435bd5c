// What the skeletal and the version-2 keyframe formats share for a part:
// its faces with material ids, its alpha, texture-coordinate and colour
// tracks with the per-corner track tables, the meshes built from them and
// the sampling of the tracks.
#pragma once

#include <cstdint>

class Mesh;
class ModelStream;

// Part flags of both formats.
constexpr int32_t kPartTextured = 0x001;
constexpr int32_t kPartColoured = 0x002;
constexpr int32_t kPartExtraWord = 0x004;
constexpr int32_t kPartAlphaTracks = 0x010;
constexpr int32_t kPartTexCoordTracks = 0x020;
constexpr int32_t kPartColourTracks = 0x040;
constexpr int32_t kPartBakedTransform = 0x100;
constexpr int32_t kPartSecondTrackForm = 0x200;

// Largest value of an alpha track (128 = unchanged).
constexpr int32_t kAlphaUnchanged = 128;

struct ModelFace {
    int16_t a, b, c;
    int16_t material;  // texture id
    int16_t uv[6];     // u, v of a, b, c
    uint16_t colour[3];  // 15 bits: red 0-4, green 5-9, blue 10-14
};

// Reads one face as the part flags lay it out.
ModelFace readFace(ModelStream& s, int32_t partFlags);

struct TrackKey {
    uint32_t time;  // in the units of the animation's parameter
    int32_t value[3];  // alpha; u, v; red, green, blue
};

struct Track {
    int16_t material;  // alpha tracks only
    int32_t keyCount;
    const TrackKey* keys;
};

// Header counts of a part's tracks.
struct TrackCounts {
    int16_t alphaKeys, alphaTracks, texCoordKeys, texCoordTracks, colourKeys, colourTracks;
};

class PartTracks {
public:
    PartTracks() = default;
    PartTracks(const PartTracks&) = delete;
    PartTracks& operator=(const PartTracks&) = delete;
    ~PartTracks() { release(); }

    // Reads the tracks the part flags announce. The corner tables hold one
    // entry per stream face; only the faces marked in `keptFaces` (all when
    // null) keep theirs. 0, -1 out of memory, or kModelBadData.
    int32_t read(ModelStream& s, int32_t partFlags, const TrackCounts& counts, int32_t streamFaces,
                 const uint8_t* keptFaces, int32_t keptCount);
    void release();

    // Samplers: 1 with the outputs written, 0 when the track is not there
    // or has no keys.
    int32_t alphaAt(uint32_t parameter, int32_t& alpha, int32_t track) const;
    int32_t texCoordAt(uint32_t parameter, int32_t& u, int32_t& v, int32_t face, int32_t corner) const;
    int32_t colourAt(uint32_t parameter, int32_t& r, int32_t& g, int32_t& b, int32_t face, int32_t corner) const;
    // The last alpha track of the material, or -1.
    int16_t alphaTrackOf(int32_t material) const;

    int32_t alphaCount() const { return alpha ? counts.alphaTracks : 0; }
    int32_t texCoordCount() const { return texCoord ? counts.texCoordTracks : 0; }
    int32_t colourCount() const { return colour ? counts.colourTracks : 0; }

private:
    int32_t readTracks(ModelStream& s, Track*& tracks, int32_t trackCount, int32_t keyTotal, int32_t channels,
                       bool withMaterial);
    int32_t readCorners(ModelStream& s, int16_t*& corners, int32_t trackCount, int32_t streamFaces,
                        const uint8_t* keptFaces, int32_t keptCount);
    const Track* cornerTrack(const int16_t* corners, const Track* tracks, int32_t trackCount, int32_t face,
                             int32_t corner) const;

    TrackCounts counts{};
    int32_t faceCount = 0;
    TrackKey* keys = nullptr;
    int32_t keysUsed = 0;
    int32_t keyRoom = 0;
    Track* alpha = nullptr;
    Track* texCoord = nullptr;
    Track* colour = nullptr;
    int16_t* texCoordCorners = nullptr;  // faceCount x 3
    int16_t* colourCorners = nullptr;
};

// A value running linearly from start to end over the animation's
// frames, the time wrapped into them; an animation without frames stays
// at its start.
int32_t animationParameterAt(uint32_t start, uint32_t end, int32_t frameCount, int32_t time);

// One Mesh from a part's faces: materials collected by id, mesh flags from
// the part flags, faces filled as triangles b, a, c. 0, or -2.
int32_t buildFaceMesh(Mesh& mesh, const ModelFace* faces, int32_t faceCount, int32_t vertexCount, int32_t partFlags,
                      const PartTracks& tracks, bool isStatic);
// The texture-coordinate and colour tracks written into the mesh's
// triangles, the i-th visited triangle standing for face i.
void applyCornerTracks(Mesh& mesh, int32_t partFlags, const PartTracks& tracks, int32_t faceCount,
                       uint32_t parameter);

/*
 * Reads the faces and key tracks of a model part from a stream, builds a mesh from the faces and
 * writes sampled track values into it. The alpha, texture-coordinate and colour tracks share one
 * block of keys, and a Track points at its own run inside it. A corner table leads from a corner
 * of a kept face to a track, so a sample goes from corner to track to key pair to value. The
 * tracks have to be read before buildFaceMesh asks for them, and applyCornerTracks then overwrites
 * corners of the triangles that buildFaceMesh filled.
 */
#include "graphics/models/PartTracks.h"

#include "core/Memory.h"
#include "graphics/Renderer.h"
#include "graphics/meshes/Mesh.h"
#include "graphics/models/Model.h"
#include "graphics/models/ModelStream.h"

namespace {

// Keeps the top five bits of the three low bytes, lowest byte in the lowest bits; the top byte is
// ignored. 0x00FF8040 gives 8, 16 and 31, packed as 0x7E08.
uint16_t reduceColour(uint32_t c) {
    return static_cast<uint16_t>(((c & 0xFF) >> 3) | (((c >> 8) & 0xFF) >> 3) << 5 | (((c >> 16) & 0xFF) >> 3) << 10);
}

// A track's value at a parameter: the first or last key's value as it
// stands, or an interpolation (`between` set).
int32_t sampleTrack(const Track& t, uint32_t p, int32_t channels, int32_t out[3], bool& between) {
    between = false;
    // A track without keys leaves `out` unwritten, so callers must test the result before they use
    // it.
    if (t.keyCount <= 0) return 0;
    const TrackKey* k = t.keys;
    int32_t i = 0;
    if (p > k[0].time) {
        // Stops at the first key at or after p. That gives k[i-1].time < p <= k[i].time even if
        // the stream's times are out of order.
        i = 1;
        while (i < t.keyCount && p > k[i].time) i++;
    }
    // Before the first key or past the last one the edge value is held. `between` stays false,
    // which tells callers not to clamp it.
    if (i == 0 || i == t.keyCount) {
        const TrackKey& edge = k[i == 0 ? 0 : t.keyCount - 1];
        for (int c = 0; c < channels; c++) out[c] = edge.value[c];
        return 1;
    }
    // p lies in (t[i-1], t[i]], so the span is never 0; 64 bits keep spans
    // of 32,768 and more exact.
    const int64_t d = (static_cast<int64_t>(p - k[i - 1].time) << 16) / static_cast<int64_t>(k[i].time - k[i - 1].time);
    // d is the 16-bit fraction of the way: for times 100 and 200 and p 150 it is 32768, so values
    // 10 and 20 give 15.
    for (int c = 0; c < channels; c++) {
        const int64_t v0 = k[i - 1].value[c], v1 = k[i].value[c];
        out[c] = static_cast<int32_t>(v0 + (((v1 - v0) * d) >> 16));
    }
    between = true;
    return 1;
}

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// The reads follow the stream's field order and can't be swapped. Fields whose flag is not set
// stay 0 from the initialiser.
ModelFace readFace(ModelStream& s, int32_t flags) {
    ModelFace f{};
    f.a = s.i16();
    f.b = s.i16();
    f.c = s.i16();
    f.material = s.i16();
    // Read and discarded, to bring the stream to the next field.
    if (flags & kPartExtraWord) s.i16();
    if (flags & kPartTextured)
        for (int16_t& v : f.uv) v = s.i16();
    if (flags & kPartColoured)
        for (uint16_t& c : f.colour) c = reduceColour(s.u32());
    return f;
}

// Nulling the pointers lets read() and the destructor call this again. `counts` keeps its numbers,
// but the count getters answer 0 once their arrays are null.
void PartTracks::release() {
    freeBlock(keys);
    freeBlock(alpha);
    freeBlock(texCoord);
    freeBlock(colour);
    freeBlock(texCoordCorners);
    freeBlock(colourCorners);
    keys = nullptr;
    alpha = texCoord = colour = nullptr;
    texCoordCorners = colourCorners = nullptr;
    keysUsed = keyRoom = 0;
}

// Takes the next keys of the shared block, so successive calls place their tracks one after the
// other. On failure the arrays made so far stay with the object until release().
int32_t PartTracks::readTracks(ModelStream& s, Track*& tracks, int32_t trackCount, int32_t keyTotal,
                               int32_t channels, bool withMaterial) {
    if (trackCount < 0 || keyTotal < 0 || !s.fits(trackCount, 2)) return kModelBadData;
    tracks = allocZeroedArray<Track>(trackCount);
    if (!tracks) return -1;
    // Four bytes of time, then one word for alpha, two words for u and v, or four bytes of packed
    // colour.
    const int32_t keyBytes = channels == 1 ? 6 : 8;
    int32_t left = keyTotal;
    for (int32_t i = 0; i < trackCount; i++) {
        Track& t = tracks[i];
        t.material = withMaterial ? s.i16() : 0;
        t.keyCount = s.i16();
        // The keys fill the room the header's key total gave.
        if (s.failed() || t.keyCount < 0 || t.keyCount > left || !s.fits(t.keyCount, keyBytes)) return kModelBadData;
        // `left` holds the tracks to their header total, which read() counted into the block, so
        // keysUsed can't pass keyRoom. With a total of 5, tracks of 2 and 3 keys start at keys 0
        // and 2 of their run.
        left -= t.keyCount;
        TrackKey* k = keys + keysUsed;
        keysUsed += t.keyCount;
        t.keys = k;
        for (int32_t n = 0; n < t.keyCount; n++) {
            k[n].time = s.u32();
            if (channels == 3) {
                const uint32_t c = s.u32();
                // The lowest byte is red: 0x00102030 gives red 48, green 32, blue 16.
                for (int ch = 0; ch < 3; ch++) k[n].value[ch] = static_cast<int32_t>((c >> (8 * ch)) & 0xFF);
            } else {
                for (int ch = 0; ch < channels; ch++) k[n].value[ch] = s.i16();
            }
        }
        if (s.failed()) return kModelBadData;
    }
    return 0;
}

// The stream has three entries per stream face, but the table is packed to the kept faces so that
// it matches the part's face array. With keptFaces {1, 0, 1} the third face lands in entries 3 to
// 5.
int32_t PartTracks::readCorners(ModelStream& s, int16_t*& corners, int32_t trackCount, int32_t streamFaces,
                                const uint8_t* keptFaces, int32_t keptCount) {
    s.i16();
    if (!s.fits(streamFaces, 6)) return kModelBadData;
    corners = allocZeroedArray<int16_t>(static_cast<int64_t>(keptCount) * 3);
    if (!corners) return -1;
    int32_t at = 0;
    for (int32_t f = 0; f < streamFaces; f++) {
        int16_t v[3];
        for (int16_t& c : v) {
            c = s.i16();
            // Value v selects track v + 1, which must exist.
            if (c < -1 || c + 1 >= trackCount) return kModelBadData;
        }
        // Tested after the three reads, since a dropped face's entries still take up room in the
        // stream.
        if (keptFaces && !keptFaces[f]) continue;
        // Refuses a mask that marks more faces than keptCount, which would write past the table.
        if (at >= 3 * keptCount) return kModelBadData;
        for (int16_t c : v) corners[at++] = c;
    }
    return s.failed() ? kModelBadData : 0;
}

int32_t PartTracks::read(ModelStream& s, int32_t flags, const TrackCounts& header, int32_t streamFaces,
                         const uint8_t* keptFaces, int32_t keptCount) {
    release();
    counts = header;
    faceCount = keptCount;
    // Adds up just the key totals whose flag is set, because tracks without their flag are not
    // read below. Six bytes is the smallest key, so the check that follows is a lower bound.
    const int64_t total = static_cast<int64_t>(header.alphaKeys > 0 && (flags & kPartAlphaTracks) ? header.alphaKeys : 0) +
                          (header.texCoordKeys > 0 && (flags & kPartTexCoordTracks) ? header.texCoordKeys : 0) +
                          (header.colourKeys > 0 && (flags & kPartColourTracks) ? header.colourKeys : 0);
    if (!s.fits(total, 6)) return kModelBadData;
    keys = allocZeroedArray<TrackKey>(total);
    if (!keys) return -1;
    keyRoom = static_cast<int32_t>(total);
    // The blocks follow each other in the stream as alpha, texture coordinates, colours. The last
    // two have their corner table ahead of their tracks, so corners are checked against the
    // header's track count.
    if (flags & kPartAlphaTracks)
        if (int32_t rc = readTracks(s, alpha, header.alphaTracks, header.alphaKeys, 1, true); rc != 0) return rc;
    if (flags & kPartTexCoordTracks) {
        if (int32_t rc = readCorners(s, texCoordCorners, header.texCoordTracks, streamFaces, keptFaces, keptCount); rc != 0)
            return rc;
        if (int32_t rc = readTracks(s, texCoord, header.texCoordTracks, header.texCoordKeys, 2, false); rc != 0) return rc;
    }
    if (flags & kPartColourTracks) {
        if (int32_t rc = readCorners(s, colourCorners, header.colourTracks, streamFaces, keptFaces, keptCount); rc != 0)
            return rc;
        if (int32_t rc = readTracks(s, colour, header.colourTracks, header.colourKeys, 3, false); rc != 0) return rc;
    }
    return 0;
}

int16_t PartTracks::alphaTrackOf(int32_t material) const {
    int16_t found = -1;
    for (int32_t i = 0; i < alphaCount(); i++)
        if (alpha[i].material == material) found = static_cast<int16_t>(i);
    return found;
}

int32_t PartTracks::alphaAt(uint32_t p, int32_t& value, int32_t track) const {
    if (track < 0 || track >= alphaCount()) return 0;
    int32_t out[3];
    bool between;
    if (!sampleTrack(alpha[track], p, 1, out, between)) return 0;
    // Interpolated values are held to 0 to 128, an edge key's value passes as stored. Two keys of
    // 200 at times 0 and 100 give 200 at 0 and 128 at 50.
    value = between ? clampTo(out[0], 0, kAlphaUnchanged) : out[0];
    return 1;
}

const Track* PartTracks::cornerTrack(const int16_t* corners, const Track* tracks, int32_t trackCount, int32_t face,
                                     int32_t corner) const {
    if (!corners || !tracks || face < 0 || face >= faceCount || corner < 0 || corner > 2) return nullptr;
    // The table is biased by one: a stored -1 selects track 0 and a stored 2 selects track 3.
    // `face` counts kept faces, not stream faces.
    const int32_t index = corners[face * 3 + corner] + 1;
    return index >= 0 && index < trackCount ? &tracks[index] : nullptr;
}

int32_t PartTracks::texCoordAt(uint32_t p, int32_t& u, int32_t& v, int32_t face, int32_t corner) const {
    const Track* t = cornerTrack(texCoordCorners, texCoord, texCoordCount(), face, corner);
    int32_t out[3];
    bool between;
    if (!t || !sampleTrack(*t, p, 2, out, between)) return 0;
    u = out[0];
    v = out[1];
    return 1;
}

int32_t PartTracks::colourAt(uint32_t p, int32_t& r, int32_t& g, int32_t& b, int32_t face, int32_t corner) const {
    const Track* t = cornerTrack(colourCorners, colour, colourCount(), face, corner);
    int32_t out[3];
    bool between;
    if (!t || !sampleTrack(*t, p, 3, out, between)) return 0;
    if (between)
        for (int32_t& c : out) c = clampTo(c, 0, 255);
    r = out[0];
    g = out[1];
    b = out[2];
    return 1;
}

// A frame is 1024 time units. With start 1000, end 2000 and 10 frames, time 5120 gives 1500, and
// time 12800 wraps to 2560 and gives 1250.
int32_t animationParameterAt(uint32_t start, uint32_t end, int32_t frameCount, int32_t time) {
    const int64_t length = static_cast<int64_t>(frameCount) * 1024;
    if (length <= 0) return static_cast<int32_t>(start);
    int64_t d = time;
    if (d >= length) d %= length;
    // The signed span lets a value run downwards when end is below start: 2000 to 1000 is 1500
    // halfway.
    const int64_t span = static_cast<int32_t>(end - start);
    return static_cast<int32_t>(start + static_cast<uint32_t>(span * d / length));
}

// Goes over the faces three times: to collect the ids, to count triangles per id, and to fill them
// in after create() has been given the counts.
int32_t buildFaceMesh(Mesh& mesh, const ModelFace* faces, int32_t faceCount, int32_t vertexCount, int32_t partFlags,
                      const PartTracks& tracks, bool isStatic) {
    constexpr int32_t kMaxMaterials = 255;
    uint16_t ids[kMaxMaterials];
    uint16_t counts[kMaxMaterials] = {};
    int32_t materials = 0;
    for (int32_t i = 0; i < faceCount; i++) {
        const uint16_t id = static_cast<uint16_t>(faces[i].material);
        // A new id is appended, so submeshes stand in order of first use. Materials 7, 3, 7 give
        // submesh 0 for 7 with two triangles and submesh 1 for 3 with one.
        int32_t m = materials - 1;
        while (m >= 0 && ids[m] != id) m--;
        if (m >= 0) continue;
        // More materials than a mesh can count: the part cannot be made.
        if (materials == kMaxMaterials) return -2;
        ids[materials++] = id;
    }
    // The search needs no lower bound, because each face's id was collected above.
    auto materialOf = [&](int32_t i) {
        if (materials <= 1) return 0;
        int32_t m = materials - 1;
        while (ids[m] != static_cast<uint16_t>(faces[i].material)) m--;
        return m;
    };
    for (int32_t i = 0; i < faceCount; i++) counts[materials ? materialOf(i) : 0]++;
    uint8_t flags = isStatic ? kMeshOwnsVertices : 0;
    if (partFlags & kPartColoured) flags |= kMeshReady;
    if (partFlags & kPartColourTracks) flags |= kMeshColourTracks;
    if (partFlags & kPartTexCoordTracks) flags |= kMeshTexCoordTracks;
    if ((partFlags & kPartAlphaTracks) && tracks.alphaCount() > 0) flags |= kMeshAlphaTracks;
    if (!mesh.create(vertexCount, materials, counts, ids, flags)) return -2;
    // Create's ready bit says nothing of colours: keep what the part said.
    const bool coloured = (partFlags & kPartColoured) != 0;
    if (mesh.alphaTrackIndex)
        for (int32_t m = 0; m < materials; m++) mesh.alphaTrackIndex[m] = tracks.alphaTrackOf(ids[m]);
    Mesh::raiseSharedVertexCount(vertexCount);
    uint16_t filled[kMaxMaterials] = {};
    // filled[m] is the next free triangle of submesh m. It ends at counts[m], and faces of one
    // material keep their order.
    for (int32_t i = 0; i < faceCount; i++) {
        const ModelFace& face = faces[i];
        const int32_t m = materialOf(i);
        Triangle& t = mesh.subMeshes[m][filled[m]++];
        const int16_t index[3] = {face.a, face.b, face.c};
        setFaceTriangle(t, index, face.uv);
        for (int k = 0; coloured && k < 3; k++) {
            // The corner table turns a triangle corner into the face corner it came from. The five
            // bits go back to the top of a byte, so 31 becomes 248, not 255.
            const uint16_t c = face.colour[kFaceCornerOfTriangle[k]];
            t.corners[k].r = static_cast<uint8_t>((c & 0x1F) << 3);
            t.corners[k].g = static_cast<uint8_t>(((c >> 5) & 0x1F) << 3);
            t.corners[k].b = static_cast<uint8_t>(((c >> 10) & 0x1F) << 3);
        }
    }
    return 0;
}

void applyCornerTracks(Mesh& mesh, int32_t partFlags, const PartTracks& tracks, int32_t faceCount, uint32_t p) {
    const bool texCoords = (partFlags & kPartTexCoordTracks) != 0;
    const bool colours = (partFlags & kPartColourTracks) && (mesh.flags & kMeshReady);
    if (!texCoords && !colours) return;
    // Runs on across the submeshes and is the face number the corner tables are asked for.
    int32_t face = 0;
    for (int32_t s = 0; s < mesh.subMeshCount; s++) {
        for (int32_t i = 0; i < mesh.triangleCounts[s] && face < faceCount; i++, face++) {
            Triangle& t = mesh.subMeshes[s][i];
            for (int k = 0; k < 3; k++) {
                TriangleCorner& c = t.corners[k];
                // Shared by both samplers: a and b take u and v first, then red and blue. The
                // texture coordinates must be stored before the colour call reuses them.
                int32_t a, b, g;
                // A corner without a track, or with an empty one, keeps the value it has.
                if (texCoords && tracks.texCoordAt(p, a, b, face, kFaceCornerOfTriangle[k])) {
                    c.u = static_cast<uint16_t>(a);
                    c.v = static_cast<uint16_t>(b);
                }
                if (colours && tracks.colourAt(p, a, g, b, face, kFaceCornerOfTriangle[k])) {
                    c.r = static_cast<uint8_t>(a);
                    c.g = static_cast<uint8_t>(g);
                    c.b = static_cast<uint8_t>(b);
                }
            }
        }
    }
}

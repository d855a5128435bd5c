// The object library over an "objectslib.bar" in a fresh folder.
#include "core/files/Archive.h"
#include "core/files/LevelArchive.h"
#include "graphics/library/ObjectLibrary.h"
#include "graphics/models/KeyframeModel.h"
#include "graphics/models/SkeletalModel.h"
#include "tests/graphics/ModelFixture.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstring>

namespace {

// Points the program folder at a temporary folder, so that the library opens the archive a test
// writes there. The library belongs to the fixture's level and starts closed; each test calls
// write() and then open().
class ObjectLibraryTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        std::snprintf(gGame->programFolder, sizeof gGame->programFolder, "%s", folder.path().c_str());
        // With no current level, no mission's animation selection applies to the models that are
        // read.
        gGame->currentLevel = -1;
    }
    void TearDown() override {
        // Models and meshes go first, while the game state that the base fixture tears down still
        // exists.
        library().clear();
        // The slots are global, so they are set to null to keep a destroyed archive from reaching
        // the next test.
        for (LevelArchive*& a : gGame->levelArchives) destroyZeroed(a), a = nullptr;
        Archive::freeSharedBuffers();
        ModelTest::TearDown();
    }
    ObjectLibrary& library() { return level().objectLibrary; }
    // The fatal assertion needs a function returning void, and it leaves only this helper, not the
    // calling test.
    void write(const std::vector<ObjectLibraryItem>& items) {
        ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"), writeObjectLibrary(items)));
    }
    // Two animations of three frames each, so the meshes have to follow the frames.
    static Bytes animated() { return writeKeyframeModel(linearRootModel(2, 3)); }
    // A single animation of a single frame, whose meshes are built with the static flag.
    static Bytes still() { return writeKeyframeModel(linearRootModel(1, 1)); }

    TempDir folder;
};

// A rigid part of `vertices` vertices whose data crosses the first
// 150,000-byte block; vertex i is (i, -i, 7).
Bytes largeSkeletal(int16_t vertices) {
    SkeletalModelLayout layout = chainModel(1, 1);
    // The added part becomes part 1, behind the one that the chain model already has.
    SkeletalPartLayout p = rigidTriangle(-1, 0);
    p.vertices.clear();
    for (int16_t i = 0; i < vertices; i++) p.vertices.push_back({i, static_cast<int16_t>(-i), 7});
    layout.parts.push_back(p);
    layout.withBoxes = true;
    // One box for each of the two parts; they differ, so that a test can tell which one was read.
    layout.boxes = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}};
    // Entries of this size are read in block mode, which expects compact weights, so the stream
    // has to be written with them.
    layout.compactWeights = true;
    return writeSkeletalModel(layout);
}

}  // namespace

TEST_F(ObjectLibraryTest, DirectoryRowsAndLookups) {
    // No archive has been written yet.
    EXPECT_EQ(library().open(), -1);
    write({{3, animated()}, {8, still()}, {20, Bytes{'X'}}});
    ASSERT_EQ(library().open(), 0);
    EXPECT_EQ(library().entries(), 3);
    // Lookups turn an id into a row index: id 8 is the second row, hence 1.
    EXPECT_EQ(library().entryOf(8), 1);
    EXPECT_EQ(library().entryOf(20), 2);
    EXPECT_EQ(library().entryOf(65535), -1) << "the last row only ends the last entry";
    EXPECT_EQ(library().entryOf(4), -1);
    EXPECT_EQ(library().findModel(3), nullptr) << "in the directory but not loaded";
    EXPECT_EQ(library().loadById(4), -100);
    // Unlike loadById(), load() takes a row index. With three entries, 3 is one past the last,
    // although it is also a valid id.
    EXPECT_EQ(library().load(3), -1);
    EXPECT_EQ(library().load(-1), -1);
    EXPECT_EQ(library().loadById(20), -3) << "an empty item";
    ASSERT_EQ(library().loadById(3), 0);
    Model* m = library().findModel(3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->animationCount, 2);
    const Mesh* meshes = library().findMeshes(3);
    ASSERT_NE(meshes, nullptr);
    EXPECT_EQ(Mesh::arrayCount(meshes), 1);
    EXPECT_EQ(meshes[0].subMeshCount, 1);
    // A loaded entry is not read again: the file may even be gone.
    std::remove(folder.file("objectslib.bar").c_str());
    EXPECT_EQ(library().loadById(3), 0);
    EXPECT_EQ(library().findModel(3), m);
    // The directory is still in memory, so id 8 is found, but its data can no longer be read from
    // the removed file.
    EXPECT_EQ(library().loadById(8), -2);
}

// Lets 0, then 1, then 2 allocations succeed before one fails, and collects the codes open()
// returns. Equal neighbours are folded into one, so the list shows the order of the failure stages
// and not the number of allocations in each. Twelve rounds are enough to reach a successful open.
TEST_F(ObjectLibraryTest, OpenReportsEachAllocation) {
    write({{3, animated()}});
    ASSERT_EQ(library().open(), 0);  // the shared buffers exist from here on
    std::vector<int32_t> codes;
    for (int after = 0; after < 12; after++) {
        setAllocationFailureAfter(after);
        const int32_t rc = library().open();
        setAllocationFailureAfter(-1);
        if (codes.empty() || codes.back() != rc) codes.push_back(rc);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{-1, -2, -4, -5, -6, 0}));
}

TEST_F(ObjectLibraryTest, ADamagedDirectoryIsRefused) {
    ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"), Bytes{0, 0}));
    EXPECT_EQ(library().open(), -1);
    // The leading count asks for five rows, but only three bytes follow, less than a single
    // six-byte row.
    ASSERT_TRUE(writeFileBytes(folder.file("objectslib.bar"), Bytes{5, 0, 1, 2, 3}));
    EXPECT_EQ(library().open(), -1);
    EXPECT_EQ(library().entries(), 0);
    // An entry shorter than its packed header.
    ByteWriter w;
    // A row is a 32-bit offset and a 16-bit id, after a 16-bit row count. Ids 1 and 2 start at 0
    // and 5, and the closing row ends the data at 10, so each entry has 5 bytes.
    w.u16(3).u32(0).u16(1).u32(5).u16(2).u32(10).u16(65535);
    w.append(Bytes(10, 0));
    writeFileBytes(folder.file("objectslib.bar"), w.bytes());
    ASSERT_EQ(library().open(), 0);
    EXPECT_EQ(library().load(0), -3);
    EXPECT_EQ(library().findModel(1), nullptr);
}

TEST_F(ObjectLibraryTest, AFailedLoadLeavesNothingBehind) {
    // 256 materials in a part: the model reads, its meshes cannot be built.
    KeyframeModelLayout layout = linearRootModel(1, 2);
    layout.parts[0].faces.clear();
    for (int t = 0; t < 256; t++) {
        KeyframeFaceLayout f;
        // Every face has its own texture, which gives the part one material per face.
        f.texture = static_cast<uint16_t>(t);
        layout.parts[0].faces.push_back(f);
    }
    write({{5, writeKeyframeModel(layout)}});
    ASSERT_EQ(library().open(), 0);
    // Taken before the load, so that triangles left over from the failed mesh build would show in
    // the comparison at the end.
    const int32_t triangles = gGame->liveTriangleCount;
    EXPECT_EQ(library().loadById(5), -5);
    EXPECT_EQ(library().findModel(5), nullptr);
    EXPECT_EQ(library().findMeshes(5), nullptr);
    EXPECT_EQ(library().loadById(5), -5) << "a second load does not report the broken model as loaded";
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
}

TEST_F(ObjectLibraryTest, KeptStaticMeshesReadOnlyTheHeader) {
    write({{9, still()}, {10, animated()}});
    ASSERT_EQ(library().open(), 0);
    ASSERT_EQ(library().loadById(9), 0);
    ASSERT_EQ(library().loadById(10), 0);
    const Mesh* meshes = library().findMeshes(9);
    ASSERT_TRUE(meshes[0].flags & kMeshStatic);
    // dropModel() takes row indexes, so 0 and 1 stand for ids 9 and 10. It frees the model but
    // leaves static meshes in place.
    library().dropModel(0);
    library().dropModel(1);
    EXPECT_EQ(library().findModel(9), nullptr);
    ASSERT_EQ(library().loadById(9), 0);
    ASSERT_EQ(library().loadById(10), 0);
    EXPECT_EQ(library().findMeshes(9), meshes) << "the meshes are kept";
    // The kept meshes already hold the only pose, so the frames are not read again. The animated
    // model has no such meshes to rely on and gets its frame data back.
    EXPECT_FALSE(static_cast<KeyframeModel*>(library().findModel(9))->hasFrameData());
    EXPECT_TRUE(static_cast<KeyframeModel*>(library().findModel(10))->hasFrameData());
    // unloadAll() frees the kept meshes too but leaves the directory open, while clear() also
    // empties the directory.
    library().unloadAll();
    EXPECT_EQ(library().findModel(10), nullptr);
    EXPECT_EQ(library().findMeshes(9), nullptr);
    EXPECT_EQ(library().entries(), 2);
    library().clear();
    EXPECT_EQ(library().entries(), 0);
    EXPECT_EQ(library().findModel(9), nullptr);
}

TEST_F(ObjectLibraryTest, LargeSkeletalItemsSpanSplitBlocks) {
    const Bytes big = largeSkeletal(26000);
    ASSERT_GT(big.size(), 150000u);
    write({{40, big}, {50, animated()}});
    ASSERT_EQ(library().open(), 0);
    EXPECT_EQ(library().entries(), 3);  // the item takes two rows
    ASSERT_EQ(library().loadById(40), 0);
    EXPECT_EQ(rt().blockMode, 0);
    const SkeletalModel* m = static_cast<SkeletalModel*>(library().findModel(40));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->compactWeights, 1);
    const SkeletalPart* p = m->part(1);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->vertexCount, 26000);
    // The first, a late and the last vertex; a slip at the block boundary would shift the later
    // ones away from their pattern.
    for (int i : {0, 24000, 25999}) {
        EXPECT_EQ(p->rest[3 * i], static_cast<int16_t>(i)) << i;
        EXPECT_EQ(p->rest[3 * i + 1], static_cast<int16_t>(-i)) << i;
        EXPECT_EQ(p->rest[3 * i + 2], 7) << i;
    }
    EXPECT_EQ(m->boxTable[1].maxZ, 1);
    // The item behind the split one must still be found at its own row and offset.
    ASSERT_EQ(library().loadById(50), 0);
}

TEST_F(ObjectLibraryTest, TheLevelModelTakesTheMissionsSelection) {
    // Model 0: a keyframe level model with three animations; the mission's
    // first list drops animation 1.
    write({{0, writeKeyframeModel(linearRootModel(3, 2))}, {7, writeKeyframeModel(linearRootModel(3, 2))}});
    LevelArchive* archive = createZeroed<LevelArchive>();
    ASSERT_NE(archive, nullptr);
    archive->missionCount = 2;
    // Every list kind gets a zeroed count for both missions, which means nothing is dropped unless
    // a list is filled in below.
    for (int k = 0; k < kMissionSetupListCount; k++) {
        archive->lists[k] = static_cast<uint16_t**>(allocZeroed(2 * sizeof(uint16_t*)));
        archive->listCounts[k] = static_cast<uint16_t*>(allocZeroed(2 * sizeof(uint16_t)));
    }
    // List 0 of mission 1 holds one entry, animation 1.
    archive->lists[0][1] = static_cast<uint16_t*>(allocZeroed(sizeof(uint16_t)));
    archive->lists[0][1][0] = 1;
    archive->listCounts[0][1] = 1;
    // The slot takes over the archive, and TearDown destroys it from there.
    gGame->levelArchives[4] = archive;
    gGame->currentLevel = 4;
    gGame->currentMission = 1;
    ASSERT_EQ(library().open(), 0);
    ASSERT_EQ(library().loadById(0), 0);
    ASSERT_EQ(library().loadById(7), 0);
    // The dropped animation keeps its index with no frames, so animation 2 is still reached as 2.
    EXPECT_EQ(library().findModel(0)->frameCount(1), 0);
    EXPECT_EQ(library().findModel(0)->frameCount(2), 2);
    EXPECT_EQ(library().findModel(7)->frameCount(1), 2) << "other models read without selection";
    // Another mission needs the model read again.
    gGame->currentMission = 0;
    // A loaded model is not read again, so without the drop it would keep the selection of mission
    // 1.
    library().dropModel(0);
    ASSERT_EQ(library().loadById(0), 0);
    EXPECT_EQ(library().findModel(0)->frameCount(1), 2);
}

/*
 * Pins the renderer's integer arithmetic to exact results: view setup, vertex transform and
 * projection, the matrix stack, colour fades with their saved record, and textured rectangles.
 * Apart from the pixel clearing test, the tests use the shared graphics fixture, often write
 * public fields by hand, then call the renderer and read back fields, frame pixels or depth words.
 * Camera space has sixteen steps to a model unit and matrices take 4096 as one, so expected values
 * must be worked out again if either scale changes. The rectangle tests add a small texture whose
 * colours tell which column was read.
 */
#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"
#include "graphics/Texture.h"
#include "tests/graphics/GraphicsFixture.h"
#include "tools/formats/TextureWriter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Expected results for one angle. Each pair is a normal of length 16384: at 45 degrees 15100 to
// 6358 is the ratio 285 to 120, and 13411 to 9411 is 285 to 200. Half the view's height and width
// are thus set against a distance four shorter than the projection distance of 289; at 30 degrees
// the same holds with 445 and 449.
struct FieldOfViewCase {
    int32_t degrees;
    int32_t distance;
    int32_t vertical[2];
    int32_t horizontal[2];
};

// The fixture under this file's name, which a filter by it finds.
class RendererTest : public RendererFixture {};

TEST_F(RendererTest, FieldOfViewConstants) {
    const FieldOfViewCase cases[] = {
        // Half angle 256: sin 1567, cos 3784; D = (3784 x 240 / 2) / 1567.
        {45, 289, {15100, 6358}, {13411, 9411}},
        {30, 449, {15819, 4266}, {14944, 6716}},
    };
    for (const FieldOfViewCase& c : cases) {
        renderer->setFieldOfView(c.degrees);
        EXPECT_EQ(renderer->projectionDistance, c.distance) << c.degrees;
        EXPECT_EQ(renderer->verticalNormal[0], c.vertical[0]) << c.degrees;
        EXPECT_EQ(renderer->verticalNormal[1], c.vertical[1]) << c.degrees;
        EXPECT_EQ(renderer->horizontalNormal[0], c.horizontal[0]) << c.degrees;
        EXPECT_EQ(renderer->horizontalNormal[1], c.horizontal[1]) << c.degrees;
    }
}

// An angle outside 1 to 179 is pulled to the nearer end. The distance divides by the sine of the
// half angle, which is zero at 0 degrees, and at 179 the cosine is so small that a distance
// truncated to zero is accepted.
TEST_F(RendererTest, FieldOfViewIsClampedAndNeedsAHeight) {
    renderer->setFieldOfView(0);
    EXPECT_EQ(renderer->fieldOfView, 1);
    EXPECT_GT(renderer->projectionDistance, 0);
    renderer->setFieldOfView(180);
    EXPECT_EQ(renderer->fieldOfView, 179);
    EXPECT_GE(renderer->projectionDistance, 0);

    renderer->setFieldOfView(45);
    renderer->setViewport(frame.data(), 0, 0, 400, 0);
    // With a height of zero the new angle is stored, but the distance is not worked out again: it
    // keeps the 289 of the 45 degree call, where a 240 line view would give 449.
    renderer->setFieldOfView(30);
    EXPECT_EQ(renderer->fieldOfView, 30);
    EXPECT_EQ(renderer->projectionDistance, 289);
}

// The width of 500 is cut to 400 and the height of -20 raised to 0. The centre stays at 500 / 2 =
// 250, without the viewport's x of 5, so it is not the middle of the 400 columns that remain.
TEST_F(RendererTest, ViewportIsClampedToTheFrame) {
    renderer->setViewport(frame.data(), 5, 6, 500, -20);
    EXPECT_EQ(renderer->viewWidth, 400);
    EXPECT_EQ(renderer->viewHeight, 0);
    EXPECT_EQ(renderer->centreX, 250);  // halved before the clamp
    EXPECT_EQ(renderer->centreY, 0);
}

TEST(RendererClearPixelsTest, ZeroesExactlyTheCountGiven) {
    // Lengths about the vector stores' block of 32 pixels, from an odd start.
    for (size_t count : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{95}, size_t{96000}}) {
        // Index 0 and index count + 1 are guards around the cleared range, and the three extra
        // words keep the second guard in bounds even for a count of 0. A count of 95 makes two
        // whole blocks and 31 left over.
        std::vector<uint16_t> pixels(count + 3, 0xABCD);
        clearPixels(pixels.data() + 1, count);
        EXPECT_EQ(pixels[0], 0xABCD) << count;
        for (size_t i = 1; i <= count; i++) ASSERT_EQ(pixels[i], 0) << count << " at " << i;
        EXPECT_EQ(pixels[count + 1], 0xABCD) << count;
    }
}

// The 385024 bytes are 1024 more than 400 x 240 depth words of four bytes take. The scratch
// pointer is the depth buffer itself, so whatever is written through it replaces depth values, and
// its size is counted in words, 96256, not bytes.
TEST_F(RendererTest, DepthBufferDoublesAsScratch) {
    uint8_t* scratch = nullptr;
    int32_t words = 0;
    ASSERT_EQ(renderer->allocateDepthBuffer(&scratch, &words), 0);
    EXPECT_EQ(renderer->depthBufferSize, 385024);
    EXPECT_EQ(words, 385024 / 4);
    EXPECT_EQ(scratch, reinterpret_cast<uint8_t*>(renderer->depthBuffer));
}

// Entry i is 2^22 / i rounded down: 4194304 / 3 = 1398101 and 4194304 / 65567 = 63. Entry 0
// repeats entry 1, as there is no quotient for it. A depth word is an entry shifted left by 10:
// entry 2 just fits as 2^31, while entry 1 would reach 2^32 and wrap to 0.
TEST_F(RendererTest, ReciprocalTable) {
    EXPECT_EQ(renderer->reciprocalTable[0], 0x400000u);
    EXPECT_EQ(renderer->reciprocalTable[1], 0x400000u);
    EXPECT_EQ(renderer->reciprocalTable[3], 1398101u);
    EXPECT_EQ(renderer->reciprocalTable[65567], 63u);
    EXPECT_EQ(renderer->reciprocalTable[2] << 10, 0x80000000u);
}

// Lets 0, 1, 2 and then 3 allocations succeed, so init stops at a different point each round and
// the destructor meets a renderer that is only partly set up.
TEST_F(RendererTest, InitFailsWhenAnAllocationFails) {
    for (int after = 0; after < 4; after++) {
        Renderer* r = createZeroed<Renderer>();
        ASSERT_NE(r, nullptr);
        // The limit is set after the renderer's own allocation, so that the failure falls inside
        // init, and lifted before the next round allocates again.
        setAllocationFailureAfter(after);
        EXPECT_EQ(r->init(), -1) << after;
        setAllocationFailureAfter(-1);
        destroyZeroed(r);
    }
}

// The 192 vertices are three for each of the 64 triangles. Destroying the renderer must take its
// share off the global counts again.
TEST_F(RendererTest, LiveCountsFollowThePools) {
    EXPECT_EQ(gGame->liveVertexCount, 192);
    EXPECT_EQ(gGame->liveTriangleCount, 64);
    destroyZeroed(renderer);
    // Cleared at once, so that the fixture is not left holding a pointer to a destroyed renderer.
    renderer = nullptr;
    EXPECT_EQ(gGame->liveVertexCount, 0);
    EXPECT_EQ(gGame->liveTriangleCount, 0);
}

// Under an identity matrix cameraZ is modelZ x 16 + translationZ. The translation is there to
// reach depths that are not multiples of 16, such as -1009.
struct TransformCase {
    int32_t translationZ;
    int32_t modelZ;
    int32_t cameraZ;
    uint32_t flags;
};

// Walks both sides of each depth limit; in front of the camera z is negative. A vertex is dropped
// at -128000 but not at -127984, near at -1008 but no longer at -1009, and behind the eye still
// near at 64000 but dropped at 64016.
TEST_F(RendererTest, TransformDepthBoundaries) {
    const TransformCase cases[] = {
        {0, -8000, -128000, kClipDropped},
        {0, -7999, -127984, 0},
        {-1008, 0, -1008, kClipNear},
        {-1009, 0, -1009, 0},
        {0, 4000, 64000, kClipNear},
        {64016, 0, 64016, kClipDropped},
    };
    for (const TransformCase& c : cases) {
        Matrix& m = renderer->currentMatrix();
        m = Matrix::identity();
        m.m[11] = c.translationZ;
        Vertex v{};
        v.modelZ = c.modelZ;
        // A stale value is planted to show that the transform itself writes 0 here.
        v.depthIndex = 99;
        renderer->transformVertex(v);
        EXPECT_EQ(v.cameraZ, c.cameraZ);
        // Side plane flags may be set as well for points behind the eye, so the comparison masks
        // them out.
        EXPECT_EQ(v.clipFlags & (kClipDropped | kClipNear), c.flags) << c.cameraZ;
        EXPECT_EQ(v.depthIndex, 0);
    }
}

TEST_F(RendererTest, TransformSidePlaneFlags) {
    struct SideCase {
        int32_t x, y;
        uint32_t flags;
    };
    // At 1000 units in front the side planes lie about 700 across and 415 up.
    const SideCase cases[] = {{0, 0, 0}, {800, 0, kClipRight}, {-800, 0, kClipLeft}, {0, 500, kClipUpper}, {0, -500, kClipLower}};
    for (const SideCase& c : cases) {
        renderer->currentMatrix() = Matrix::identity();
        Vertex v{};
        v.modelX = c.x;
        v.modelY = c.y;
        // 1000 units in front is -16000 in camera space. The flags are compared whole here, so a
        // point past one side must raise that side's flag and no other.
        v.modelZ = -1000;
        renderer->transformVertex(v);
        EXPECT_EQ(v.clipFlags, c.flags) << c.x << "," << c.y;
        EXPECT_EQ(v.cameraX, c.x * 16);
    }
}

// Screen y grows downward while camera y grows upward, so the view centre of 200, 120 has x added
// and y subtracted. In the far case x 1600 gives 200 + 28 and y 1600 gives 120 - 28.
TEST_F(RendererTest, Projection) {
    Vertex v{};
    // At the eye: projected as 8 world units in front.
    renderer->projectVertex(0, 0, 0, v);
    EXPECT_EQ(v.depthIndex, 8);
    EXPECT_EQ(v.screenX, 200);
    EXPECT_EQ(v.screenY, 120);
    // Far: index 1000, c = (4194 x 289) >> 6 = 18938; 100 x 18938 >> 16 = 28.
    renderer->projectVertex(1600, 1600, -16000, v);
    EXPECT_EQ(v.depthIndex, 1000);
    EXPECT_EQ(v.screenX, 228);
    EXPECT_EQ(v.screenY, 92);
    // Close range, shift 3: n = 12800, R = 327, d = 1476; 1600 x 1476 >> 13 = 288.
    renderer->projectVertex(1600, -1600, -1600, v);
    EXPECT_EQ(v.depthIndex, 100);
    EXPECT_EQ(v.screenX, 488);
    EXPECT_EQ(v.screenY, 409);  // -2361600 >> 13 rounds down to -289
    // Beyond the table the depth index is capped.
    renderer->projectVertex(0, 0, -2000000, v);
    EXPECT_EQ(v.depthIndex, 65567);

    // Mode 1 has no perspective and no centre: 160 / 16 = 10 and -(320 / 16) = -20. The depth
    // index follows another rule too, as 2560 / 16 would be 160.
    renderer->projectionMode = 1;
    renderer->projectVertex(160, 320, -2560, v);
    EXPECT_EQ(v.screenX, 10);
    EXPECT_EQ(v.screenY, -20);
    EXPECT_EQ(v.depthIndex, 74);
}

TEST_F(RendererTest, WorldToScreenThroughTheCamera) {
    renderer->camera->view = Matrix::identity();
    // The point's z of -100 becomes -1600, and the view adds -14400, which makes -16000, the far
    // case of the projection test. The view must be set before beginFrame, which copies it into
    // the current matrix.
    renderer->camera->view.m[11] = -16000 + 1600;
    renderer->beginFrame();
    int32_t x = 0, y = 0;
    renderer->worldToScreen(100, 100, -100, &x, &y);
    EXPECT_EQ(x, 228);
    EXPECT_EQ(y, 92);
    EXPECT_EQ(gGame->liveVertexCount, 192);
}

// Spoils the state a previous frame could leave behind, then expects beginFrame to undo it: the
// stack is back at its first slot with the camera's view in it, depth is zero and the counters
// restart, while frameCount goes on.
TEST_F(RendererTest, BeginFrameResetsTheFrame) {
    renderer->camera->view.m[9] = 77;
    renderer->pushMatrix();
    renderer->pushMatrix();
    depth(10, 10) = 1234;
    renderer->queueTranslucent = 1;
    renderer->queueCount = 5;
    renderer->trianglesDrawn = 9;
    const int32_t frames = renderer->frameCount;
    renderer->beginFrame();
    EXPECT_EQ(renderer->matrixStack.current, 0);
    EXPECT_EQ(renderer->currentMatrix().m[9], 77);
    EXPECT_EQ(renderer->currentMatrix().m[0], 4096);
    EXPECT_EQ(depth(10, 10), 0u);
    EXPECT_EQ(renderer->queueTranslucent, 0);
    EXPECT_EQ(renderer->queueCount, 0);
    EXPECT_EQ(renderer->trianglesDrawn, 0);
    EXPECT_EQ(renderer->frameCount, frames + 1);
}

TEST_F(RendererTest, MatrixStackCopiesOnPush) {
    renderer->currentMatrix() = Matrix::identity();
    Matrix& pushed = renderer->pushMatrix();
    pushed.m[9] = 500;
    EXPECT_EQ(renderer->matrixStack.current, 1);
    renderer->popMatrix();
    EXPECT_EQ(renderer->currentMatrix().m[9], 0);
    // From level 0, seven pushes reach the last slot; the other five must not move the index past
    // it.
    for (int i = 0; i < 12; i++) renderer->pushMatrix();
    EXPECT_EQ(renderer->matrixStack.current, 7);
}

TEST_F(RendererTest, PushesPastTheDepthLeaveTheParentsAndBalance) {
    renderer->currentMatrix() = Matrix::identity();
    // Seven pushes fill the stack; each level marks its own slot.
    for (int level = 1; level < kMatrixStackDepth; level++) renderer->pushMatrix().m[9] = level;
    ASSERT_EQ(renderer->matrixStack.current, kMatrixStackDepth - 1);
    // Two past the depth: each starts from its parent and draws into a copy.
    Matrix& deeper = renderer->pushMatrix();
    EXPECT_EQ(deeper.m[9], 7);
    deeper.m[9] = 100;
    Matrix& deepest = renderer->pushMatrix();
    EXPECT_EQ(deepest.m[9], 100);
    deepest.m[9] = 200;
    EXPECT_EQ(renderer->currentMatrix().m[9], 200);
    // Both pops only use up the pushes beyond the depth. If they moved the index, the stack would
    // stand at level 5 and later pops would return the wrong parents.
    renderer->popMatrix();
    renderer->popMatrix();
    // Every pop matched its push: back at level 7, its matrix untouched.
    EXPECT_EQ(renderer->matrixStack.current, 7);
    EXPECT_EQ(renderer->currentMatrix().m[9], 7);
    for (int level = kMatrixStackDepth - 2; level >= 0; level--) {
        renderer->popMatrix();
        EXPECT_EQ(renderer->currentMatrix().m[9], level);
    }
    EXPECT_EQ(renderer->matrixStack.current, 0);
    // A frame starts with no overflow left from the last one.
    renderer->pushMatrix();
    // Eleven pushes in all, four more than the stack takes, with no pops before the new frame.
    for (int i = 0; i < 10; i++) renderer->pushMatrix();
    renderer->beginFrame();
    EXPECT_EQ(renderer->matrixStack.overflow, 0);
    EXPECT_EQ(&renderer->currentMatrix(), &renderer->matrixStack.matrices[0]);
}

// With a count of zero there is no fraction to take, so a step must leave everything alone, the
// colour included.
TEST_F(RendererTest, ColourFadeSteps) {
    ColourFade& f = renderer->fade;
    f.stepCount = 0;
    f.colourTo = 0xFFFFFF;
    renderer->stepColourFade();
    EXPECT_EQ(f.step, 0);
    EXPECT_EQ(renderer->fadeColour, 0u);

    // A damaged save: a negative step before a zero count.
    f.step = -5;
    renderer->stepColourFade();
    EXPECT_EQ(f.step, -5);

    f.step = 0;
    f.stepCount = 1;
    f.colourFrom = 0;
    f.colourTo = 0xFF8040;
    f.aFrom = 1;
    f.aTo = 10;
    f.bTo = 20;
    f.cTo = 30;
    renderer->stepColourFade();
    // One step of one lands on the target: FF, 80 and 40 become 31, 16 and 8, packed with red
    // lowest as 31 | 16 << 5 | 8 << 10 = 0x221F. The spread form moves green up to bit 21, which
    // leaves gaps between the channels.
    EXPECT_EQ(renderer->fadeColourSpread, 0x0200201Fu);
    EXPECT_EQ(renderer->fadeColour, 0x221Fu);
    EXPECT_EQ(f.aCurrent, 10);
    // A finished fade copies its targets into the start values, so the next fade sets out from
    // where this one ended.
    EXPECT_EQ(f.aFrom, 10);
    EXPECT_EQ(f.bFrom, 20);
    EXPECT_EQ(f.cFrom, 30);
    EXPECT_EQ(f.colourFrom, 0xFF8040);

    f.step = 0;
    f.stepCount = 2;
    f.colourFrom = 0;
    f.colourTo = 0xFF0000;
    f.aFrom = 0;
    f.aTo = 100;
    // Step 1 of 2 is halfway. Without the mask the 0x80 left over from halving red would show up
    // as green. The start colour stays, since the fade is not over.
    renderer->stepColourFade();
    // Red 0x7F8000 keeps only 0x7F: 127 >> 3 = 15.
    EXPECT_EQ(renderer->fadeColour, 15u);
    EXPECT_EQ(f.aCurrent, 50);
    EXPECT_EQ(f.colourFrom, 0);
}

TEST_F(RendererTest, SettingsRecordLayoutAndPreset) {
    ColourFade& f = renderer->fade;
    // Treats the fade as 17 consecutive 32-bit fields from rangeStart on, so adding, removing or
    // moving a field changes the record. Numbering them from 1000 makes each stored word name its
    // position.
    int32_t* words = &f.rangeStart;
    for (int i = 0; i < 17; i++) words[i] = 1000 + i;
    renderer->fadeColourSpread = 0x12345678;
    renderer->fadeColour = 0x7FFF;
    // Four spare bytes give a save that writes too much room to show it in tell(). The 76 bytes
    // are 17 fade words and two words for the colours.
    uint8_t record[kRendererSettingsRecordSize + 4] = {};
    MemoryStream out(record, sizeof record);
    EXPECT_EQ(renderer->saveSettings(out), 1);
    EXPECT_EQ(out.tell(), 76);
    auto word = [&](int offset) {
        return static_cast<int32_t>(record[offset] | record[offset + 1] << 8 | record[offset + 2] << 16 |
                                    static_cast<uint32_t>(record[offset + 3]) << 24);
    };
    EXPECT_EQ(word(0), 1000);
    EXPECT_EQ(word(32), 1008);  // bEnabled
    EXPECT_EQ(word(52), 1013);  // colourFrom
    EXPECT_EQ(word(64), 1016);  // stepCount
    EXPECT_EQ(word(68), 0x12345678);
    EXPECT_EQ(word(72), 0x7FFF);

    struct PresetCase {
        int32_t bEnabled, cEnabled, start, end;
    };
    // The range in the record is not kept: its first word is 1, yet rangeStart comes out as 6000
    // when both switches are zero and as 100 when either is set. A switch may hold any nonzero
    // value, such as 7.
    const PresetCase cases[] = {{0, 0, 6000, 6000}, {1, 0, 100, 5000}, {0, 7, 100, 5000}};
    for (const PresetCase& c : cases) {
        uint8_t in[kRendererSettingsRecordSize] = {1, 0, 0, 0, 2};
        in[32] = static_cast<uint8_t>(c.bEnabled);
        in[48] = static_cast<uint8_t>(c.cEnabled);
        in[60] = 3;  // step
        in[64] = 5;  // step count
        MemoryStream stream(in, sizeof in);
        renderer->loadSettings(stream);
        EXPECT_EQ(stream.tell(), 76);
        EXPECT_EQ(f.step, 3);
        EXPECT_EQ(f.rangeStart, c.start);
        EXPECT_EQ(f.rangeEnd, c.end);
        EXPECT_EQ(f.bEnabled, c.bEnabled);
    }
    // The range is preset by construction, before any init or load, although the memory starts out
    // zeroed.
    Renderer* fresh = createZeroed<Renderer>();
    EXPECT_EQ(fresh->fade.rangeStart, 6000);
    EXPECT_EQ(fresh->fade.rangeEnd, 6000);
    destroyZeroed(fresh);
}

// Loading raises a negative count to 0 and then brings the step into 0 to count, so that a damaged
// record cannot push the fade outside its two ends.
TEST_F(RendererTest, LoadedFadeStepStaysWithinItsCount) {
    struct Case {
        int32_t step, stepCount;
        int32_t loadedStep, loadedCount;
        int32_t aCurrent;  // after one more step, from 0 toward 100
    };
    const Case cases[] = {
        {1, 4, 1, 4, 50},                // sane: unchanged
        {INT32_MIN, 2, 0, 2, 50},        // would step far outside 0..100
        {-1, 4, 0, 4, 25},
        {7, 2, 2, 2, 33},                // past its end: finished
        {1, -3, 0, 0, 33},               // no steps
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 33},
    };
    for (const Case& c : cases) {
        uint8_t in[kRendererSettingsRecordSize] = {};
        auto put = [&](int offset, int32_t value) {
            for (int i = 0; i < 4; i++) in[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        };
        // 33 lies on none of the quarter or half steps, so reading it back after a step means that
        // the fade did not move. For the INT32_MAX row this also shows that the step is not
        // increased past its largest value.
        put(12, 33);   // aCurrent
        put(16, 100);  // aTo
        put(60, c.step);
        put(64, c.stepCount);
        MemoryStream stream(in, sizeof in);
        renderer->loadSettings(stream);
        ColourFade& f = renderer->fade;
        EXPECT_EQ(f.step, c.loadedStep) << c.step << "/" << c.stepCount;
        EXPECT_EQ(f.stepCount, c.loadedCount) << c.step << "/" << c.stepCount;
        renderer->stepColourFade();
        EXPECT_EQ(f.aCurrent, c.aCurrent) << c.step << "/" << c.stepCount;
    }
}

// Sprite rectangles over an 8 x 8 texture whose texel at column c is c + 1,
// except column 5, which is 0.
class RendererSpriteRectTest : public RendererFixture {
protected:
    // Palette entry i is the colour i x 100, so a pixel of 400 was read from column 3, whose texel
    // is 4.
    void SetUp() override {
        RendererFixture::SetUp();
        TextureImage image = solidTexture(8, 8, 0, {}, 0);
        image.entryByte = 16;
        image.palettes[0].resize(16);
        for (int i = 0; i < 16; i++) image.palettes[0][i] = static_cast<uint16_t>(i * 100);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) image.texels[y * 8 + x] = x == 5 ? 0 : static_cast<uint8_t>(x + 1);
        const std::vector<uint8_t> bytes = writeTexture(image);
        texture = createZeroed<Texture>();
        ASSERT_EQ(texture->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        renderer->currentTexture = texture;
        a.vertex = &va;
        b.vertex = &vb;
    }
    void TearDown() override {
        destroyZeroed(texture);
        RendererFixture::TearDown();
    }
    // The depth index is set on the first corner alone, as the rectangle takes one depth. A u or v
    // of 1024 spans the whole texture, here 8 texels.
    void place(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        va.screenX = x0, va.screenY = y0, va.depthIndex = 100;
        vb.screenX = x1, vb.screenY = y1;
        a.u = a.v = 0;
        b.u = b.v = 1024;
    }
    Texture* texture = nullptr;
    Vertex va{}, vb{};
    TriangleCorner a{}, b{};
};

TEST_F(RendererSpriteRectTest, DrawsTexelsWithOneDepth) {
    place(10, 20, 18, 28);
    Renderer::drawSpriteRect(*renderer, a, b, b);
    // du = (8192 + 1024) x 8192 >> 16 = 1152 per pixel.
    EXPECT_EQ(pixel(10, 20), 100);
    EXPECT_EQ(pixel(11, 20), 200);
    // Seven pixels in, 7 x 1152 = 8064, and 8064 >> 10 is column 7, the last one.
    EXPECT_EQ(pixel(17, 27), 800);
    const uint32_t d = renderer->reciprocalTable[100] << 10;
    EXPECT_EQ(depth(10, 20), d);
    // Texel 0 leaves both the pixel and its depth.
    EXPECT_EQ(pixel(15, 20), 0);
    EXPECT_EQ(depth(15, 20), 0u);
    // The right and bottom edges, 18 and 28, are not part of the rectangle.
    EXPECT_EQ(pixel(18, 20), 0);
    EXPECT_EQ(pixel(10, 28), 0);
    // Equal depth still draws (greater or equal).
    pixel(10, 20) = 1;
    Renderer::drawSpriteRect(*renderer, a, b, b);
    EXPECT_EQ(pixel(10, 20), 100);
}

TEST_F(RendererSpriteRectTest, EmptyAndClippedRectangles) {
    // Both corners share x 10. A width of zero has no step per pixel, so the draw must return
    // before working one out.
    place(10, 20, 10, 28);
    Renderer::drawSpriteRect(*renderer, a, b, b);
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
    // Three columns left of the viewport: the first visible column reads
    // texel column (3 x 1152) >> 10 = 3.
    place(-3, 0, 5, 8);
    Renderer::drawSpriteRect(*renderer, a, b, b);
    EXPECT_EQ(pixel(0, 0), 400);
    EXPECT_EQ(pixel(1, 0), 500);
    EXPECT_EQ(pixel(2, 0), 0);  // column 5 is texel 0
    // Without a texture nothing is read.
    renderer->currentTexture = nullptr;
    place(100, 100, 108, 108);
    Renderer::drawSpriteRect(*renderer, a, b, b);
    Renderer::drawSpriteRectAlpha(*renderer, a, b, b);
    EXPECT_EQ(pixel(100, 100), 0);
}

// Each texel has a palette index in its low three bits and an alpha in the five above, so this one
// is colour 1 at alpha 16. The blend 31 x 15 >> 5 gives 14. Depth stays 0, so a translucent
// rectangle does not hide what is drawn later behind it.
TEST_F(RendererTest, SpriteRectAlphaBlendsWithoutDepth) {
    TextureImage image = solidTexture(8, 8, 6, {0, 0x7FFF, 0, 0, 0, 0, 0, 0}, (16 << 3) | 1);
    image.texels[1] = 0;  // alpha 0: left alone
    const std::vector<uint8_t> bytes = writeTexture(image);
    Texture* t = createZeroed<Texture>();
    ASSERT_EQ(t->load(bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    renderer->currentTexture = t;
    Vertex va{}, vb{};
    va.screenX = 0, va.screenY = 0, va.depthIndex = 100;
    vb.screenX = 8, vb.screenY = 8;
    TriangleCorner a{&va, 0, 0, 255, 255, 255, 0}, b{&vb, 1024, 1024, 255, 255, 255, 0};
    pixel(1, 0) = 0x1234;
    Renderer::drawSpriteRectAlpha(*renderer, a, b, b);
    // a = 16 x 31 >> 5 = 15 toward 31 from 0: 14 in each channel.
    EXPECT_EQ(pixel(0, 0), 14 | 14 << 5 | 14 << 10);
    EXPECT_EQ(pixel(1, 0), 0x1234);
    EXPECT_EQ(depth(0, 0), 0u);
    destroyZeroed(t);
}

}  // namespace

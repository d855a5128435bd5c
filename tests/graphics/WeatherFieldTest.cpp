/*
 * Checks a weather field of falling drops and screen splashes through its allocation, saved
 * record, script commands, update and drawing. The tests write the field's members directly, run
 * one operation and compare the results. Update moves intensity and wind toward their targets,
 * while draw turns the whole part of the intensity into live drops and queues splashes that reach
 * the renderer when the level flushes its transparent objects. Intensity is 16.16 fixed point, so
 * 8 << 16 stands for eight drops.
 */
#include "core/files/MemoryStream.h"
#include "graphics/effects/WeatherField.h"
#include "tests/graphics/EffectsFixture.h"

#include <cstdlib>
#include <cstring>

namespace {

class WeatherFieldTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        weather = createZeroed<WeatherField>();
        ASSERT_NE(weather, nullptr);
        // Later numbers rest on this capacity of 20: a request for 50 drops is cut to 20, and the
        // drawing tests walk drops 0 to 19.
        ASSERT_EQ(weather->allocate(20), 0);
    }
    void TearDown() override {
        // The field goes before the base fixture, the reverse of the order in SetUp.
        destroyZeroed(weather);
        EffectsFixture::TearDown();
    }
    WeatherField* weather = nullptr;
};

TEST_F(WeatherFieldTest, CountsItsDropTriangle) {
    // The counts are taken with the fixture's own field already alive, so the differences below
    // belong to the second field alone.
    const int32_t vertices = gGame->liveVertexCount, triangles = gGame->liveTriangleCount;
    WeatherField* field = createZeroed<WeatherField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(gGame->liveVertexCount - vertices, 3);
    EXPECT_EQ(gGame->liveTriangleCount - triangles, 1);
    EXPECT_EQ(field->allocate(-1), -1);
    EXPECT_EQ(field->allocate(40000), -1);
    // A count of 5 is in range, so only the forced allocation failure can give -1 here. The
    // failure is lifted again before the field is destroyed.
    setAllocationFailureAfter(0);
    EXPECT_EQ(field->allocate(5), -1);
    setAllocationFailureAfter(-1);
    destroyZeroed(field);
    EXPECT_EQ(gGame->liveVertexCount, vertices);
    EXPECT_EQ(gGame->liveTriangleCount, triangles);
}

TEST_F(WeatherFieldTest, RecordLayoutAndRoundTrip) {
    weather->intensityTarget = 0x50000;
    weather->intensity = 0x20000;
    weather->intensityStep = -3;
    weather->fallSpeedTarget = 40;
    weather->windHeadingTarget = 1000;
    weather->windStrengthTarget = 7;
    weather->fallSpeed = 39;
    weather->windHeading = 992;
    weather->windStrength = 6;
    weather->kind = 1;
    weather->enabled = 1;
    uint8_t block[kWeatherFieldRecordSize];
    MemoryStream out(block, sizeof block);
    ASSERT_EQ(weather->write(out), 0);
    // Nine four-byte values and two single bytes: 9 x 4 + 2 = 38. The step is the third value, at
    // byte 8, and the two bytes come last, at 36 and 37.
    EXPECT_EQ(out.tell(), 38);
    int32_t step;
    std::memcpy(&step, block + 8, 4);
    EXPECT_EQ(step, -3);
    EXPECT_EQ(block[36], 1);
    EXPECT_EQ(block[37], 1);

    WeatherField copy;
    MemoryStream in(block, sizeof block);
    ASSERT_EQ(copy.read(in), 0);
    EXPECT_EQ(copy.intensity, 0x20000);
    EXPECT_EQ(copy.windHeading, 992);
    EXPECT_EQ(copy.windStrengthTarget, 7);
    EXPECT_EQ(copy.kind, 1);
    EXPECT_EQ(copy.enabled, 1);
    // Too few bytes: nothing changes.
    MemoryStream shortIn(block, 37);
    copy.kind = 5;
    // The stream is one byte short and its record holds kind 1, so a read that copied fields
    // before checking the length would overwrite the 5.
    EXPECT_EQ(copy.read(shortIn), -1);
    EXPECT_EQ(copy.kind, 5);
}

TEST_F(WeatherFieldTest, PresenceByte) {
    uint8_t block[64] = {};
    MemoryStream none(block, sizeof block);
    ASSERT_EQ(writeWeatherPresence(none, nullptr), 0);
    // Without a field the save holds a lone 0 byte. With one it holds a 1 and then the 38-byte
    // record, which makes the 39 below.
    EXPECT_EQ(none.tell(), 1);
    EXPECT_EQ(block[0], 0);

    weather->kind = 1;
    MemoryStream with(block, sizeof block);
    ASSERT_EQ(writeWeatherPresence(with, weather), 0);
    EXPECT_EQ(with.tell(), 39);
    EXPECT_EQ(block[0], 1);
    block[39] = 0xEE;  // what the save holds next

    // A level with a field reads it; one without passes over the record.
    WeatherField other;
    MemoryStream in(block, sizeof block);
    ASSERT_EQ(readWeatherPresence(in, &other), 0);
    EXPECT_EQ(other.kind, 1);
    EXPECT_EQ(in.tell(), 39);
    MemoryStream skip(block, sizeof block);
    ASSERT_EQ(readWeatherPresence(skip, nullptr), 0);
    // Skipping must advance as far as reading does, or the data that follows the record would be
    // read from the wrong place.
    EXPECT_EQ(skip.tell(), 39);
    // Twenty bytes hold the presence byte and 19 of the record's 38, so even passing over the
    // record has to fail.
    MemoryStream cut(block, 20);
    EXPECT_EQ(readWeatherPresence(cut, nullptr), -1);
    // The level owns a field it is given and frees it with itself.
    level->weather = createZeroed<WeatherField>();
}

TEST_F(WeatherFieldTest, ScriptCommands) {
    struct Case {
        int32_t drops, ticks;
        int32_t target, intensity, step;
    };
    // Counts are limited to 0 through 20 before the step is worked out: 50 becomes 20, and (20 <<
    // 16) / 10 is 2 << 16 a tick. A tick count of 0 or less sets the intensity at once and leaves
    // no step.
    const Case cases[] = {
        {50, 10, 20 << 16, 0, (20 << 16) / 10},  // above the capacity
        {-4, 10, 0, 0, 0},
        {8, 0, 8 << 16, 8 << 16, 0},              // at once
        {8, -2, 8 << 16, 8 << 16, 0},
        {8, 4, 8 << 16, 0, 2 << 16},
    };
    for (const Case& c : cases) {
        // Starting each case from 0 makes the expected step plain target / ticks, free of what an
        // immediate case left behind.
        weather->intensity = 0;
        weather->setIntensity(c.drops, c.ticks);
        EXPECT_EQ(weather->intensityTarget, c.target) << c.drops << " over " << c.ticks;
        EXPECT_EQ(weather->intensity, c.intensity) << c.drops << " over " << c.ticks;
        EXPECT_EQ(weather->intensityStep, c.step) << c.drops << " over " << c.ticks;
    }
    weather->setEnabled(7);
    EXPECT_EQ(weather->enabled, 1);
    weather->setKind(1);
    EXPECT_EQ(weather->kind, 1);
    weather->setWindTargets(100, 12, 30);
    EXPECT_EQ(weather->windHeadingTarget, 100);
    EXPECT_EQ(weather->windStrengthTarget, 12);
    EXPECT_EQ(weather->fallSpeedTarget, 30);
}

TEST_F(WeatherFieldTest, UpdateMovesTowardTheTargets) {
    weather->enabled = 1;
    weather->setIntensity(5, 3);  // step (5 << 16) / 3
    weather->setWindTargets(40, 2, -1);
    // The division drops a remainder: 327680 / 3 gives 109226, so three steps reach 327678, two
    // short of the target, and a fourth tick is needed.
    const int32_t step = (5 << 16) / 3;
    // The last step would pass the target: it stops there.
    const int32_t expectedIntensity[] = {step, 2 * step, 3 * step, 5 << 16};
    // The heading moves 16 a tick and is not clamped. As 40 is no multiple of 16, it swings
    // between 32 and 48.
    const int32_t expectedHeading[] = {16, 32, 48, 32};  // steps past 40 and back
    for (int tick = 0; tick < 4; tick++) {
        weather->update();
        EXPECT_EQ(weather->intensity, expectedIntensity[tick]) << tick;
        EXPECT_EQ(weather->windHeading, expectedHeading[tick]) << tick;
    }
    EXPECT_EQ(weather->intensityStep, 0);
    EXPECT_EQ(weather->windStrength, 2);
    EXPECT_EQ(weather->fallSpeed, -1);
    // A step that leads away from the target (a damaged save) arrives at once.
    weather->intensityTarget = 0;
    weather->intensityStep = 100;
    weather->update();
    EXPECT_EQ(weather->intensity, 0);
    // The heading still swings: it stood at 32, below 40, so this tick takes it up to 48.
    EXPECT_EQ(weather->windHeading, 48);
    // Disabled: nothing moves.
    weather->enabled = 0;
    weather->windHeadingTarget = 4000;
    weather->update();
    EXPECT_EQ(weather->windHeading, 48);
}

TEST_F(WeatherFieldTest, DropsFallInsideTheCameraBox) {
    lookAlongY();
    weather->enabled = 1;
    weather->fallSpeed = weather->fallSpeedTarget = 5;  // falling straight: no tilt
    weather->setIntensity(10, 0);
    weather->draw(*renderer);
    // The box lies ahead of the camera and across it, symmetric in x.
    EXPECT_GT(weather->boxMinY, 0);
    EXPECT_LE(weather->boxMaxY, 1500);
    EXPECT_LE(std::abs(weather->boxMinX + weather->boxMaxX), 1);
    EXPECT_LT(weather->boxMinX, 0);
    // Every drawn drop was outside the box at the origin, so respawned inside it.
    for (int i = 0; i < 20; i++) {
        const WeatherDrop& d = weather->drops[i];
        // An intensity of ten drops uses slots 0 to 9; the other slots must stay untouched, with
        // life 0.
        if (i >= 10) {
            EXPECT_EQ(d.life, 0) << i;
            continue;
        }
        EXPECT_GE(d.life, 19) << i;
        EXPECT_LE(d.life, 29) << i;
        EXPECT_LE(d.shade, 2) << i;
        EXPECT_GE(d.vertex.modelY, weather->boxMinY) << i;
        EXPECT_LE(d.vertex.modelY, weather->boxMaxY) << i;
    }
    // Without this the loop below would pass even if nothing had been drawn.
    ASSERT_FALSE(gSetupCalls.empty());
    for (const SetupCall& c : gSetupCalls) {
        EXPECT_EQ(c.texture, texture(kEffectTexture));
        EXPECT_EQ(c.alpha, 31);
    }
    // Drawing must pop every matrix it pushes.
    EXPECT_EQ(renderer->matrixStack.current, 0);
}

TEST_F(WeatherFieldTest, SavedIntensityNeverPassesTheDrops) {
    lookAlongY();
    weather->enabled = 1;
    // Writing the member directly goes round the limit in setIntensity, as a loaded record can.
    // Draw has to apply the capacity itself or it would run past the 20 drops.
    weather->intensity = 1000 << 16;
    weather->draw(*renderer);
    for (int i = 0; i < 20; i++) EXPECT_GT(weather->drops[i].life, 0) << i;
}

TEST_F(WeatherFieldTest, HalfTurnViewKeepsTheLastBox) {
    lookAlongY();
    weather->enabled = 1;
    weather->setIntensity(3, 0);
    for (int32_t f : {1024, 3072}) {
        // The marks are set anew for each angle, so a box recomputed for either one would show.
        weather->boxMinX = -11;
        weather->boxMaxX = 12;
        renderer->fieldOfView = f;
        weather->draw(*renderer);
        EXPECT_EQ(weather->boxMinX, -11) << f;
        EXPECT_EQ(weather->boxMaxX, 12) << f;
    }
}

TEST_F(WeatherFieldTest, SplashesAreScreenQuads) {
    lookAlongY();
    weather->enabled = 1;
    weather->setIntensity(1, 0);
    // The slot holds x, y, life and frame. Its life of 10 falls to 9 in the draw, and the quad's
    // alpha is expected to equal that.
    weather->splashes[4] = SplashSlot{50, 60, 10, 2};
    weather->draw(*renderer);
    EXPECT_EQ(weather->splashes[4].life, 9);
    // Clearing here leaves only the calls made by the flush, which is when the queued splash is
    // set up.
    gSetupCalls.clear();
    level->flushTransparent();
    bool found = false;
    for (const SetupCall& c : gSetupCalls) {
        if (c.kind != 4 || c.vertices[0].screenX != 50) continue;
        found = true;
        EXPECT_EQ(c.alpha, 9);
        EXPECT_EQ(c.texture, texture(kSplashTexture));
        EXPECT_EQ(c.vertices[0].screenY, 60);
        EXPECT_EQ(c.vertices[1].screenX, 50 + 16);  // a quarter of the 64-texel width
        // Frame 2 is the third of four frames side by side, covering u 511 to 766.
        EXPECT_EQ(c.corners[0].u, 511);
        EXPECT_EQ(c.corners[1].u, 511 + 255);
    }
    EXPECT_TRUE(found);
    // Free slots come back now and then, around the screen's centre.
    for (int frame = 0; frame < 60; frame++) weather->draw(*renderer);
    int32_t live = 0;
    for (const SplashSlot& s : weather->splashes) {
        if (s.life == 0) continue;
        live++;
        // The distance from the centre of the 400 by 240 screen is compared squared, which avoids
        // a root. The splash placed by hand lies about 161 pixels out and would fail, but its
        // remaining life of 9 runs out within the 60 draws.
        const int32_t dx = s.x - 200, dy = s.y - 120;
        EXPECT_LE(dx * dx + dy * dy, 129 * 129);
        EXPECT_GE(dx * dx + dy * dy, 79 * 79);
        EXPECT_LE(s.frame, 3);
    }
    // Guards against a loop that found only free slots and so checked nothing.
    EXPECT_GT(live, 0);
}

}  // namespace

#include "core/files/MemoryStream.h"
#include "graphics/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Steps until the value stops moving: the number of the step that arrived.
int stepsToArrive(SmoothedValue& c, int limit = 2000) {
    for (int n = 1; n <= limit; n++)
        if (c.step() == 0) return n;
    return -1;
}

TEST(CameraSmoothedValueTest, ArrivalSteps) {
    struct Case {
        const char* name;
        int32_t from, to;
        uint32_t mode;
        int32_t speed;
        int32_t expectedStep;  // what setTarget answers
        int steps;             // the step on which the target is reached
    };
    const Case cases[] = {
        {"linear 100 at 64", 0, 100, kSmoothLinear, 64, 6400, 16},
        {"linear speed 0 means 64", 0, 100, kSmoothLinear, 0, 6400, 16},
        {"linear downwards", 100, 0, kSmoothLinear, 64, -6400, 16},
        {"linear 1 unit is reached by setTarget", 0, 1, kSmoothLinear, 64, 0, 1},
        {"linear speed 1024", 0, 100, kSmoothLinear, 1024, 102400, 1},
        // 1024 / s is 0 above 1024: the whole distance in one step.
        {"linear speed above 1024", 0, 100, kSmoothLinear, 2000, 102400, 1},
        {"linear speed below -1024", 0, 100, kSmoothLinear, -2000, -102400, -1},
        {"eased at 50", 0, 100, kSmoothEased, 50, 0, 21},
        {"eased at 1024", 0, 100, kSmoothEased, 1024, 0, 1},
    };
    for (const Case& c : cases) {
        SmoothedValue v{};
        v.setTarget(c.from, kSmoothImmediate, 0);
        EXPECT_EQ(v.setTarget(c.to, c.mode, c.speed), c.expectedStep) << c.name;
        if (c.steps < 0) {
            // A negative speed moves away; the value never arrives but stays defined.
            EXPECT_EQ(stepsToArrive(v, 50), -1) << c.name;
            continue;
        }
        EXPECT_EQ(stepsToArrive(v), c.steps) << c.name;
        EXPECT_EQ(v.value, c.to << 10) << c.name;
        EXPECT_EQ(v.moving, 0) << c.name;
    }
}

TEST(CameraSmoothedValueTest, LinearIsReachedAtOnceBySetTarget) {
    SmoothedValue v{};
    v.setTarget(1, kSmoothLinear, 64);
    EXPECT_EQ(v.value, 1024);
    EXPECT_EQ(v.start, 1024);
}

TEST(CameraSmoothedValueTest, EasedCurve) {
    SmoothedValue v{};
    v.setTarget(100, kSmoothEased, 512);
    EXPECT_EQ(v.cubic[0], 0);
    EXPECT_EQ(v.cubic[1], 50);
    EXPECT_EQ(v.cubic[2], 150);
    EXPECT_EQ(v.cubic[3], -100);
    EXPECT_EQ(v.step(), 1);
    EXPECT_EQ(v.value, 51200);
    EXPECT_EQ(v.previousValue, 0);
    // The earlier start shapes the next glide: from 100 toward 200 with 0 before.
    v.step();
    v.setTarget(200, kSmoothEased, 50);
    EXPECT_EQ(v.earlierStart, 0);
    EXPECT_EQ(v.cubic[1], (((200 << 10) - 0) / 2) >> 10);
    EXPECT_EQ(v.cubic[2], ((3 * (200 << 10) - 5 * (100 << 10)) / 2) >> 10);
    EXPECT_EQ(v.cubic[3], ((3 * (100 << 10) - 2 * (200 << 10)) / 2) >> 10);
}

TEST(CameraSmoothedValueTest, ImmediateJumpsAndStaysStill) {
    SmoothedValue v{};
    v.setTarget(7, kSmoothImmediate, 0);
    EXPECT_EQ(v.value, 7 << 10);
    EXPECT_EQ(v.previousValue, 0);
    EXPECT_EQ(v.moving, 0);
    EXPECT_EQ(v.step(), 0);
    EXPECT_EQ(v.value, 7 << 10);
}

TEST(CameraSmoothedValueTest, DamagedGlideStaysInRange) {
    SmoothedValue v{};
    v.setTarget(100, kSmoothEased, 50);
    // A negative progress is the curve's start.
    v.progress = -100000;
    v.cubic[3] = INT32_MAX;
    EXPECT_EQ(v.step(), 1);
    EXPECT_EQ(v.value, v.cubic[0]);
    // A step past the end of the range wraps instead of overflowing.
    v.mode = kSmoothLinear;
    v.linearStep = INT32_MAX;
    v.value = INT32_MAX;
    v.target = INT32_MIN;
    EXPECT_EQ(v.step(), 1);
    EXPECT_EQ(v.value, -2);
}

TEST(CameraTest, LookAt) {
    struct Case {
        const char* name;
        Vec3 eye, point;
        int32_t pitch, yaw;
    };
    const Case cases[] = {
        {"ahead along +y", {0, 0, 0}, {0, 500, 0}, 1024, 0},
        {"along +x", {10, 20, 30}, {410, 20, 30}, 1024, -1024},
        {"straight down", {0, 0, 500}, {0, 0, 0}, 4096, 0},
        {"straight up", {0, 0, 0}, {0, 0, 500}, 2048, 0},
        // The squares pass 32 bits here: the horizontal distance must
        // still be 200,000 for the climb of 45 degrees (510 in the table).
        {"far and high", {0, 0, 0}, {0, 200000, 200000}, 1534, 0},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.setPosition(c.eye.x, c.eye.y, c.eye.z);
        camera.lookAt(c.point);
        EXPECT_EQ(camera.pitch().current(), c.pitch) << c.name;
        EXPECT_EQ(camera.yaw().current(), c.yaw) << c.name;
        EXPECT_EQ(camera.pitch().mode, kSmoothImmediate) << c.name;
    }
}

TEST(CameraTest, ViewMapsThePositionToTheOrigin) {
    Camera camera;
    camera.setPosition(1000, -2000, 300);
    camera.lookAtXYZ(1500, -1200, 100);
    camera.update();
    EXPECT_EQ(camera.changed, 0);
    const int32_t* m = camera.view.m;
    auto apply = [m](int64_t x, int64_t y, int64_t z, int j) {
        return m[9 + j] + ((x * m[j] + y * m[3 + j] + z * m[6 + j]) >> 8);
    };
    for (int j = 0; j < 3; j++) EXPECT_LE(std::abs(apply(1000, -2000, 300, j)), 16) << j;
    // A level view along +y looks down -z of camera space.
    Camera level;
    level.lookAtXYZ(0, 100, 0);
    level.update();
    const int32_t* n = level.view.m;
    EXPECT_EQ(n[5], -4096);  // +y maps to -z
    EXPECT_EQ(n[7], 4096);   // +z (up) maps to +y
}

TEST(CameraTest, UpdateStepsEveryChannel) {
    Camera camera;
    camera.x().setTarget(100, kSmoothLinear, 64);
    camera.yaw().setTarget(1024, kSmoothEased, 50);
    camera.update();
    EXPECT_EQ(camera.changed, 1);
    EXPECT_EQ(camera.x().value, 6400);
    EXPECT_EQ(camera.yaw().progress, 50);
    for (int i = 0; i < 20; i++) camera.update();
    EXPECT_EQ(camera.changed, 0);
    EXPECT_EQ(camera.x().current(), 100);
    EXPECT_EQ(camera.yaw().current(), 1024);
}

TEST(CameraTest, RecordLayoutAndRestoredGlide) {
    Camera camera;
    camera.setPosition(1, 2, 3);
    camera.z().setTarget(300, kSmoothEased, 50);
    camera.update();
    camera.channels[kCameraRoll].padding[1] = 0xAB;  // kept as held
    std::vector<uint8_t> block(kCameraRecordSize + 1);
    MemoryStream out(block.data(), static_cast<int32_t>(block.size()));
    ASSERT_EQ(camera.save(out), 0);
    EXPECT_EQ(out.tell(), 409);
    // View, changed, then the six channels of 60 bytes.
    int32_t first;
    std::memcpy(&first, block.data(), 4);
    EXPECT_EQ(first, camera.view.m[0]);
    EXPECT_EQ(block[48], 1);
    EXPECT_EQ(block[49], 0);                       // x value 1 << 10, low byte
    EXPECT_EQ(block[50], 4);
    EXPECT_EQ(block[49 + 60 * 2 + 12], 1);         // z moving
    EXPECT_EQ(block[49 + 60 * 2 + 52], 50);        // z progress
    EXPECT_EQ(block[49 + 60 * 4 + 14], 0xAB);      // roll padding

    Camera restored;
    MemoryStream in(block.data(), kCameraRecordSize);
    ASSERT_EQ(restored.load(in), 0);
    std::vector<uint8_t> again(kCameraRecordSize);
    MemoryStream out2(again.data(), kCameraRecordSize);
    ASSERT_EQ(restored.save(out2), 0);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), block.begin()));
    // The glide goes on after the restore exactly as it would have.
    for (int i = 0; i < 25; i++) {
        camera.update();
        restored.update();
        EXPECT_EQ(restored.z().value, camera.z().value) << i;
    }
    EXPECT_EQ(restored.z().current(), 300);
}

TEST(CameraTest, ShortStreams) {
    Camera camera;
    camera.setPosition(5, 6, 7);
    std::vector<uint8_t> block(408);
    MemoryStream out(block.data(), 408);
    EXPECT_EQ(camera.save(out), -1);
    EXPECT_EQ(out.tell(), 0);
    MemoryStream in(block.data(), 408);
    EXPECT_EQ(camera.load(in), -1);
    EXPECT_EQ(camera.x().current(), 5);
}

}  // namespace

// A field of falling drops around the camera with screen-space splashes.
// The level updates, draws and saves one when it has one; nothing in the
// game makes one, so the level's reference stays empty.
#pragma once

#include "graphics/Renderer.h"

#include <cstdint>

struct Level;
class MemoryStream;

constexpr int32_t kSplashSlotCount = 15;
constexpr int32_t kWeatherFieldRecordSize = 38;
constexpr uint16_t kDropTextureId = 160;

struct WeatherDrop {
    Vertex vertex;  // model position = the drop's world position
    uint8_t life;
    uint8_t shade;  // 0..3
};

struct SplashSlot {
    int16_t x, y;  // screen pixels
    uint8_t life;  // 0 free
    uint8_t frame; // 0..3
};

struct WeatherField {
    // Counts the drop triangle's records live and binds the game's level.
    WeatherField();
    ~WeatherField();
    WeatherField(const WeatherField&) = delete;
    WeatherField& operator=(const WeatherField&) = delete;

    // Room for n drops: 0, or -1.
    int32_t allocate(int32_t n);
    void update();
    void draw(Renderer& renderer);
    void respawnDrop(int32_t i);
    // 0 when a drop that has run out of life lies outside the camera box.
    int32_t drawDrop(Renderer& renderer, int32_t i);
    // The WeatherFieldRecord: 0, or -1 when the stream has no room (nothing
    // is written) or too few bytes (nothing changes).
    int32_t write(MemoryStream& stream) const;
    int32_t read(MemoryStream& stream);

    // Script commands 504, 500, 505 and 506.
    void setEnabled(int32_t on);
    void setKind(int32_t newKind);
    // Intensity a0 drops (kept within the capacity) reached over a1 ticks.
    void setIntensity(int32_t drops, int32_t ticks);
    void setWindTargets(int32_t heading, int32_t strength, int32_t fall);

    uint8_t enabled = 0;
    int32_t kind = 0;
    int32_t dropCapacity = 0;
    // Drop counts in 16.16: intensity >> 16 drops are drawn.
    int32_t intensityTarget = 0, intensity = 0, intensityStep = 0;
    int32_t fallSpeedTarget = 0, windHeadingTarget = 0, windStrengthTarget = 0;
    int32_t fallSpeed = 0, windHeading = 0, windStrength = 0;
    Triangle dropTriangle;
    Vertex dropVertices[3] = {};
    Level* level = nullptr;
    // World units.
    int32_t boxMinX = 0, boxMaxX = 0, boxMinY = 0, boxMaxY = 0, boxLowZ = 0, boxHighZ = 0;
    SplashSlot splashes[kSplashSlotCount] = {};
    WeatherDrop* drops = nullptr;  // dropCapacity entries

private:
    void buildCameraBox(const Renderer& renderer);
    void drawSplashes();
};

// The weather's part of a level save: a presence byte, then the record
// when the level has a field. A record the level has no field for is
// passed over. 0, or -1 when the stream fails.
int32_t writeWeatherPresence(MemoryStream& stream, const WeatherField* weather);
int32_t readWeatherPresence(MemoryStream& stream, WeatherField* weather);

#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "level/Level.h"
#include "tests/fuzz/FuzzGame.h"
#include "tests/fuzz/FuzzTargets.h"

#include <vector>

namespace {

// Room for the hero's record: a few hundred bytes.
constexpr int32_t kRecordRoom = 4096;
// Frames played after each read.
constexpr int32_t kFrames = 2;

std::vector<uint8_t> recordOf(Hero& hero) {
    std::vector<uint8_t> bytes(kRecordRoom);
    MemoryStream out(bytes.data(), kRecordRoom);
    hero.save(out);
    bytes.resize(static_cast<size_t>(out.tell()));
    return bytes;
}

}  // namespace

int fuzzHeroRecord(const uint8_t* data, size_t size) {
    bool fresh = false;
    Level* level = fuzz::sampleLevel(&fresh);
    if (!level || !level->hero) return 0;
    Hero& hero = *level->hero;
    // Every input is read into the hero as the level made him; a record
    // that is refused leaves him so, as the level's restore puts back the
    // level as loaded.
    static std::vector<uint8_t> asMade;
    if (fresh || asMade.empty()) asMade = recordOf(hero);
    auto backToAsMade = [&hero] {
        MemoryStream back(asMade.data(), static_cast<int32_t>(asMade.size()));
        hero.load(back);
    };
    backToAsMade();
    MemoryStream in(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
    const bool accepted = hero.load(in) == 1;
    if (!accepted) backToAsMade();
    // What was read is written again and played.
    recordOf(hero);
    fuzz::playFrames(kFrames);
    return accepted ? 1 : 0;
}

// The sample game saved, loaded again and saved once more: where the
// records lie in the level's block, and which of its bytes must come back.
#pragma once

#include "tests/tools/SamplePlayFixture.h"

#include "actors/npc/Npc.h"
#include "actors/objects/MovingPlatform.h"
#include "actors/objects/Pendulum.h"
#include "actors/objects/Prop.h"
#include "actors/objects/PropPool.h"
#include "characters/hero/Hero.h"
#include "core/files/MemoryStream.h"
#include "core/files/SaveBuffer.h"
#include "frontend/Progress.h"
#include "graphics/Camera.h"
#include "level/camera/CameraController.h"
#include "level/save/LevelSaveRecord.h"

#include <cstddef>
#include <initializer_list>

class SampleSaveFixture : public SamplePlayFixture {
protected:
    // After the camera's records: the cutscene byte (no cutscene runs in a
    // save), the two gauge words, the music hold and the mission record's
    // six words.
    static constexpr size_t kAfterCamera = 1 + 8 + 2 + 24;
    // The hero's record ends in his turn counter and timer, the rope's
    // swing, the spare word, two bytes, the safe point, four words and two
    // counters: the two lead counters start so far before its end.
    static constexpr size_t kTurnCountersFromHeroEnd = 4 * 4 + 2 + 12 + 4 * 4 + 2 * 4;

    // The level block the save buffer holds now.
    static Bytes committedBlock() {
        SaveBuffer& buffer = *gGame->saveBuffer;
        const uint8_t* body = buffer.record + kSaveRecordHeadSize;
        return Bytes(body, body + buffer.blockLength());
    }
    // The current mission saved now, as the game saves it.
    Bytes saveNow() {
        EXPECT_EQ(level().saveGame(false, true), 1);
        return committedBlock();
    }

    // The records of these lists' entities in the order the level's save
    // writes them; a trigger volume's record is skipped.
    void writeListRecords(MemoryStream& out, std::initializer_list<int32_t> lists) {
        Level& l = level();
        for (int32_t list : lists)
            for (int32_t i = 0; l.lists[list] && i < l.listCounts[list]; i++) {
                Entity* e = l.lists[list][i];
                if (!e) continue;
                if (list == kListNpcs) static_cast<Npc*>(e)->save(out);
                else if (list == kListProps) static_cast<Prop*>(e)->save(out);
                else if (list == kListPlatforms) static_cast<MovingPlatform*>(e)->save(out);
                else if (list == kListPendulums) static_cast<Pendulum*>(e)->save(out);
                else out.skip(8);
            }
    }

    // The share of his maximum that the hero's health saves again as, once
    // loaded from a save of share `saved` at the same maximum: the same, but
    // the whole where it stood above it (a harder difficulty chosen since
    // his health last changed comes back at the maximum). Loaded while the
    // level restarts after his death (`afterDeath`, as a restart, and every
    // continue, loads it), the load tops him up: to the whole on the easiest
    // difficulty, and to half his maximum where he is below half.
    int32_t healthShareBack(int32_t saved, bool afterDeath) {
        const Hero& hero = *level().hero;
        const int32_t whole = hero.healthShare(hero.maxHealth()), half = hero.healthShare(hero.maxHealth() / 2);
        const int32_t back = std::min(saved, whole);
        if (!afterDeath) return back;
        if (gGame->progress->difficulty == 0) return whole;
        return std::max(back, half);
    }

    // Where the parts of a saved block lie that a restore gives back
    // otherwise, as the level writes it now.
    struct LeftOut {
        size_t heroAt = 0, heroLength = 0;
        size_t healthShare = 0, turnCounters = 0, alarm = 0, cameraFrom = 0, cameraTo = 0;
    };
    LeftOut leftOut(size_t blockSize) {
        Level& l = level();
        LeftOut at;
        // After the header, the progress record and the toggled boxes (a
        // point and a byte each).
        at.heroAt = kLevelSaveHeaderSize + kProgressRecordSize + 4 + 13 * static_cast<size_t>(l.toggledBoxes.count);
        Bytes bytes(kSaveBufferSize);
        MemoryStream out(bytes.data(), static_cast<int32_t>(bytes.size()));
        l.hero->save(out);
        at.heroLength = static_cast<size_t>(out.tell());
        // After the hero's item and his attachment count and bones.
        at.healthShare = at.heroAt + 2 + 4 * size_t{bytes[1]};
        if (l.propPool) l.propPool->save(out);
        writeListRecords(out, {kListNpcs, kListProps, kListPlatforms, kListPendulums, kListTriggerVolumes});
        out.skip(6 * l.levelData.itemCount);
        EXPECT_FALSE(out.failed());
        at.turnCounters = at.heroAt + at.heroLength - kTurnCountersFromHeroEnd;
        at.alarm = at.heroAt + static_cast<size_t>(out.tell());
        at.cameraTo = blockSize - SaveTrailer::kSize - kAfterCamera - (l.cutscenePlayer.running ? 16 : 0);
        at.cameraFrom = at.cameraTo - kCameraControllerRecordSize - kCameraRecordSize;
        return at;
    }

    // A block saved after the level was loaded again from `saved` gives
    // back every byte of the level's state but those a restore is known to
    // give back otherwise: the progress record ahead of it (the start of a
    // level keeps it for itself), the hero's two camera lead counters and
    // the camera's two records (a restore settles the default camera on the
    // restored hero), and the alarm's percent (its timer comes back from the
    // percent, which loses up to 1 % a load when the timer is not a multiple
    // of 5, as the format keeps it). The hero's health share must come back
    // as healthShareBack gives it.
    void expectTheLevelStateBack(const Bytes& saved, const Bytes& again, bool afterDeath = false) {
        ASSERT_EQ(again.size(), saved.size()) << "saved again, the level's block is of another length";
        ASSERT_GT(saved.size(), size_t{kLevelSaveHeaderSize + kProgressRecordSize + SaveTrailer::kSize});
        const LeftOut at = leftOut(saved.size());
        ASSERT_LT(at.alarm, at.cameraFrom);
        const auto share = [&](const Bytes& block) {
            Bytes word(block.begin() + static_cast<std::ptrdiff_t>(at.healthShare),
                       block.begin() + static_cast<std::ptrdiff_t>(at.healthShare + 4));
            return MemoryStream(word.data(), 4).readI32();
        };
        EXPECT_EQ(share(again), healthShareBack(share(saved), afterDeath)) << "the hero's health share";
        for (size_t i = kLevelSaveHeaderSize + kProgressRecordSize; i < saved.size() - SaveTrailer::kSize; i++) {
            if ((i >= at.turnCounters && i < at.turnCounters + 8) || i == at.alarm ||
                (i >= at.cameraFrom && i < at.cameraTo) || (i >= at.healthShare && i < at.healthShare + 4))
                continue;
            ASSERT_EQ(again[i], saved[i]) << "at byte " << i << " of " << saved.size() << " (the hero's record "
                                          << at.heroAt << ".." << at.heroAt + at.heroLength << ", the alarm "
                                          << at.alarm << ", the camera " << at.cameraFrom << ".." << at.cameraTo << ")";
        }
    }
};

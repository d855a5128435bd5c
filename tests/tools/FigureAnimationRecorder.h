// The animations the game starts on the figures' model (model 0, which the
// hero and every character wear), kept while a recorder lives; the
// sample figures must hold a motion of their own for each of them.
#pragma once

#include "tools/sampledata/SampleModels.h"
#include "tools/sampledata/SampleMotions.h"

#include "core/Game.h"
#include "graphics/models/AnimationPlayer.h"
#include "graphics/models/Model.h"
#include "level/Level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

class FigureAnimationRecorder {
public:
    FigureAnimationRecorder() {
        current = this;
        gAnimationStartObserver = &observe;
    }
    ~FigureAnimationRecorder() {
        gAnimationStartObserver = nullptr;
        current = nullptr;
    }
    FigureAnimationRecorder(const FigureAnimationRecorder&) = delete;
    FigureAnimationRecorder& operator=(const FigureAnimationRecorder&) = delete;

    // The ids started, ascending.
    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < kIds; i++)
            if (started[static_cast<size_t>(i)]) out.push_back(i - kOffset);
        return out;
    }
    // Every id started is one of model 0's animations with a motion of the
    // sample figures' own: no figure held in its rest pose, or standing
    // where it should move.
    void expectEveryOneHasAMotion() const {
        const std::vector<int32_t> played = ids();
        EXPECT_FALSE(played.empty());
        for (int32_t id : played) {
            EXPECT_FALSE(started[static_cast<size_t>(id + kOffset)] & kLacked) << "the figures' model lacks animation " << id;
            EXPECT_TRUE(id >= 0 && id < kHeroAnimationCount && figureHasMotion(id)) << "animation " << id << " has no motion";
        }
    }

private:
    static constexpr int32_t kOffset = 32768, kIds = 65536;
    static constexpr uint8_t kHeld = 1, kLacked = 2;
    // A flag per id, so that recording allocates nothing while the game runs.
    static void observe(const Model* model, int32_t id) {
        const Level* level = gGame ? gGame->level : nullptr;
        if (!current || !level || !model || model != level->objectLibrary.findModel(kHeroModel)) return;
        const int32_t at = std::clamp(id, -kOffset, kOffset - 1) + kOffset;
        // The model as the mission loaded it may lack the id (or have
        // dropped it): the figure then shows its rest pose.
        current->started[static_cast<size_t>(at)] |= model->frameCount(id) > 0 ? kHeld : kLacked;
    }
    static inline FigureAnimationRecorder* current = nullptr;
    std::array<uint8_t, kIds> started{};
};

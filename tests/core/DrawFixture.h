// A started game (for the shared blit state and the frame surface) with a
// cleared frame, and sprite banks loaded from the writer's bytes.
#pragma once

#include "GameFixture.h"

#include "core/SharedRuntime.h"
#include "core/drawing/SpriteBank.h"
#include "tools/formats/SpriteBankWriter.h"

#include <algorithm>
#include <vector>

class DrawFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        start();
        clearFrame(0);
    }
    void TearDown() override {
        for (SpriteBank* b : banks) destroyZeroed(b);
        banks.clear();
        GameFixture::TearDown();
    }
    Surface& frame() { return gGame->frameSurface; }
    void clearFrame(uint16_t v) { std::fill(frame().pixels, frame().pixels + frame().width * frame().height, v); }
    uint16_t at(int x, int y) { return frame().pixels[y * frame().width + x]; }
    // The pixels of row y from x0 to x1 inclusive.
    std::vector<uint16_t> row(int y, int x0, int x1) {
        std::vector<uint16_t> out;
        for (int x = x0; x <= x1; x++) out.push_back(at(x, y));
        return out;
    }
    int countSet() {
        int n = 0;
        for (int i = 0; i < frame().width * frame().height; i++) n += frame().pixels[i] != 0;
        return n;
    }
    SpriteBank* load(const SpriteBankContents& spec, int32_t* result = nullptr, int32_t first = -1, int32_t last = -1) {
        SpriteBank* bank = createZeroed<SpriteBank>();
        banks.push_back(bank);
        bank->loadFirst = first;
        bank->loadLast = last;
        std::vector<uint8_t> bytes = writeSpriteBank(spec);
        int32_t r = bank->loadFromMemory(bytes.data(), bytes.size());
        if (result) *result = r;
        return bank;
    }
    // Hands a bank to the game as bank i (the game frees it on release).
    void installBank(int32_t index, SpriteBank* bank) {
        if (!gGame->spriteBanks)
            gGame->spriteBanks = static_cast<SpriteBank**>(allocZeroed(sizeof(SpriteBank*) * kSpriteBankCount));
        destroyZeroed(gGame->spriteBanks[index]);
        gGame->spriteBanks[index] = bank;
        banks.erase(std::remove(banks.begin(), banks.end(), bank), banks.end());
    }
    std::vector<SpriteBank*> banks;
};


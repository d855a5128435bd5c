// A game started over a fresh program folder, for tests that read and write
// the game's files.
#pragma once

#include "core/Game.h"
#include "core/Shell.h"
#include "tests/core/GameFixture.h"
#include "tools/formats/Bytes.h"
#include "tests/support/TempDir.h"

#include <string>

class FileFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(startShell(folder.path().c_str()));
        ASSERT_NE(gGame, nullptr);
    }
    void put(const std::string& name, const Bytes& bytes) { writeFileBytes(folder.file(name), bytes); }
    Bytes get(const std::string& name) { return readFileBytes(folder.file(name)); }

    TempDir folder;
};

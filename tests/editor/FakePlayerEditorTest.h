#pragma once

#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest {

// A test with one editor model whose player is a FakePlayer (player points at the latest one made).
class FakePlayerEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<VideoEditorModel>();
        editor->setPlayerFactory([this] {
            auto made = std::make_unique<FakePlayer>();
            player = made.get();
            return made;
        });
    }

    // Loads path and lets the fake player open it with the given length.
    void loadPlayable(const QString& path, double duration)
    {
        editor->load(path);
        ASSERT_NE(player, nullptr);
        player->finishLoading(duration);
        ASSERT_TRUE(vantle::test::waitUntil([&] { return !editor->isLoading(); }, 20000));
        ASSERT_TRUE(editor->canPlay());
    }

    std::unique_ptr<VideoEditorModel> editor;
    FakePlayer* player = nullptr;
};

} // namespace editortest

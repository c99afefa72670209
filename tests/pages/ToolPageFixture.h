#pragma once

// The application with its pages on screen, whose editors play through fake players: the tool-page tests
// of the real window.
#include "EditorTestMedia.h"
#include "PagesTestSupport.h"

#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "views/tools/VideoToolsOptionsView.h"

#include <QMainWindow>
#include <QTest>

#include <memory>

namespace pagestest {

class ToolPageFixture : public PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        settings().setValue(QStringLiteral("hasCompletedOnboarding"), true);
        // Every editor gets a fake player (player is the latest one made).
        VideoEditorModel::setDefaultPlayerFactory([this] {
            auto made = std::make_unique<editortest::FakePlayer>();
            player = made.get();
            return made;
        });
        app = makeApp();
        app->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window(), 20000));
    }
    void TearDown() override
    {
        app.reset();
        VideoEditorModel::setDefaultPlayerFactory(nullptr);
        PageFixture::TearDown();
    }

    // The options column of the tool shown (null when the window shows none).
    VideoToolsOptionsView* optionsColumn() const
    {
        QWidget* current = app->contentView()->currentDetail();
        auto* column = qobject_cast<VideoToolsOptionsView*>(current);
        return column || !current ? column : current->findChild<VideoToolsOptionsView*>();
    }

    std::unique_ptr<VantleApp> app;
    editortest::FakePlayer* player = nullptr;
};

} // namespace pagestest

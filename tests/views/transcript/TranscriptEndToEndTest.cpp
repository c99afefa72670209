// The transcript page end to end with the real yt-dlp and ffmpeg: a page of the loopback server with two
// caption tracks stands in for a YouTube video (the workspace's YouTube host test is widened to the
// loopback host for this test only).
#include "views/transcript/TranscriptTextView.h"
#include "views/transcript/TranscriptView.h"

#include "transcript/TranscriptWorkspace.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"

#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "TranscriptViewTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantle::test;

// Drives the page with the real sequence of clicks: paste, extract, search, copy, save, then a
// switch of track. Each stage builds on the state the one before it left, so the order matters.
// The workspace holds the transcript, and the clipboard and the saved file are compared with it
// rather than with a second literal. Analysis and extraction finish later than the click that
// starts them, so the test waits for the workspace to go idle before it checks their results.
TEST(TranscriptEndToEndTest, PastedLinkBecomesSearchableCopiedAndSavedText)
{
    TestEnvironment::useFreshSettings();
    LoopbackHttpServer server;
    server.addFile(QStringLiteral("/t/clip.mp4"), MediaFixtures::smallMp4());
    // The italic tags and the two cues are there for the text check below: tags must vanish and
    // each cue must become a line of its own. The escaped bytes are the UTF-8 form of é.
    server.addPage(QStringLiteral("/t/en.vtt"),
                   "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHello <i>there</i>\n\n"
                   "00:00:01.000 --> 00:00:02.000\nfrom the caf\xc3\xa9 crew\n",
                   "text/vtt; charset=utf-8");
    server.addPage(QStringLiteral("/t/de.vtt"), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHallo Welt\n",
                   "text/vtt; charset=utf-8");
    // The second track is labelled Deutsch here, but the picker is expected to show German, so the
    // label given by the page must not be what is displayed.
    server.addPage(
        QStringLiteral("/t/watch.html"),
        MediaFixtures::htmlPage(QStringLiteral("Loopback talk"), {{QStringLiteral("clip.mp4"), {}, 0}},
                                {{QStringLiteral("en.vtt"), QStringLiteral("en"), QStringLiteral("English")},
                                 {QStringLiteral("de.vtt"), QStringLiteral("de"), QStringLiteral("Deutsch")}}));
    const QString link = server.url(QStringLiteral("/t/watch.html"));

    auto panels = std::make_shared<SavePanelDesktopServices>();
    platform::DesktopServices::setShared(panels);
    TranscriptWorkspace workspace;
    const QString loopbackHost = QUrl(link).host();
    workspace.setYouTubeHostTestForTesting([loopbackHost](const QUrl& url) { return url.host() == loopbackHost; });
    TranscriptView view(&workspace);
    view.resize(800, 900);
    view.show();

    QGuiApplication::clipboard()->setText(link);
    QTest::mouseClick(view.pasteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 60000));
    ASSERT_EQ(workspace.error(), std::nullopt) << qPrintable(workspace.error().value_or(QString()));
    processEventsFor(10);
    ASSERT_EQ(view.trackPicker()->count(), 2);
    EXPECT_EQ(view.trackPicker()->itemText(0), QStringLiteral("English"));
    EXPECT_EQ(view.trackPicker()->itemText(1), QStringLiteral("German"));

    QTest::mouseClick(view.extractButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 60000));
    ASSERT_EQ(workspace.error(), std::nullopt) << qPrintable(workspace.error().value_or(QString()));
    processEventsFor(10);
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("Hello there\nfrom the caf\u00e9 crew"));
    // Counted across both lines: Hello, there, from, the, café, crew.
    EXPECT_EQ(view.wordCountText(), QStringLiteral("6 words"));

    // Differs from the transcript in both case and accent, so one hit proves that the search
    // ignores both. The selection must still be the original spelling.
    view.setSearchQuery(QStringLiteral("CAFE"));
    processEventsFor(10);
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("1 of 1 matches"));
    EXPECT_EQ(view.textView()->textCursor().selectedText(), QStringLiteral("caf\u00e9"));

    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), workspace.transcript());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set before the click, because the save takes its path from here. The file is read straight
    // afterwards without a wait, so saving has to be complete when the click returns.
    panels->answer = folder.filePath(QStringLiteral("Transcript.txt"));
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    QFile saved(*panels->answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), workspace.transcript());

    // Choosing the other track removes the text; extracting it shows that track's captions.
    view.trackPicker()->activated(1);
    processEventsFor(10);
    // isHidden() reports an explicit hide, not merely a widget that is off screen for some other
    // reason.
    EXPECT_TRUE(view.transcriptCard()->isHidden());
    QTest::mouseClick(view.extractButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !workspace.isWorking(); }, 60000));
    EXPECT_EQ(workspace.transcript(), QStringLiteral("Hallo Welt"));
    platform::DesktopServices::setShared(nullptr);
}

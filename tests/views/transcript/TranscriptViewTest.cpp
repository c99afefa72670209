// The transcript page and help panel over a workspace with a fake engine.
#include "views/transcript/TranscriptView.h"
#include "views/transcript/TranscriptHelpView.h"
#include "views/transcript/TranscriptTextView.h"

#include "transcript/TranscriptWorkspace.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"

#include "AccessibleElements.h"
#include "FakeTranscriptEngine.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "TranscriptViewTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::processEventsFor;
using vantle::test::waitUntil;

namespace {

// Drives the transcript page through its own widgets and checks what it shows and what reaches the
// workspace behind it. The fixture joins a fake engine, a workspace and a view: a pasted link goes
// from the view to the workspace and on to the engine, where the request waits until the test
// releases an answer by call number, so the states in between can be checked. Events are then
// processed before the page is read. The clipboard and the desktop services are shared by the
// whole process, so tests set the clipboard text they need and the fixture installs its own save
// panel. Two smaller tests build a sign-in sheet and the help panel without the fixture.
const QString kLink = QStringLiteral("https://www.youtube.com/watch?v=abc");

// Both tracks have the same language code and name and differ only in the last flag, so a test
// that mixes up the manual and the automatic track is caught. The manual one comes first and is
// the one selected by default.
VideoInfo talk()
{
    VideoInfo info;
    info.title = QStringLiteral("A talk");
    info.subtitleTracks = {SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                           SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), true}};
    return info;
}

// Gives each test a fresh page, workspace and engine. Member order matters: the view points at the
// workspace and the workspace is built from the engine, so they are declared engine first and
// destroyed view first.
class TranscriptViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page reaches the save panel through this shared instance, so it has to be in place
        // before a test saves anything. TearDown takes it out again while the panels member is
        // still alive.
        platform::DesktopServices::setShared(panels);
        view.resize(800, 900);
        view.show();
    }
    void TearDown() override { platform::DesktopServices::setShared(nullptr); }

    bool settled()
    {
        // Gives false when the workspace is still working after the time limit, so callers wrap it
        // in ASSERT_TRUE instead of reading a half-finished state.
        return waitUntil([&] { return !workspace.isWorking(); }, 10000);
    }
    // Pastes kLink, lists the talk's tracks and extracts the first as text.
    void extract(const QString& text)
    {
        // Each step waits for the engine to count the call before answering it, because an answer
        // is addressed by call number. On a fresh fixture, the listing is call 0 and the text call
        // 1, which leaves calls at 2. A failed ASSERT in here ends only this helper, not the test
        // that called it.
        QGuiApplication::clipboard()->setText(kLink);
        view.pasteLink();
        ASSERT_TRUE(waitUntil([&] { return engine->callCount() == calls + 1; }, 10000));
        engine->releaseInfo(calls++, talk());
        ASSERT_TRUE(settled());
        workspace.extract();
        ASSERT_TRUE(waitUntil([&] { return engine->callCount() == calls + 1; }, 10000));
        engine->releaseText(calls++, text);
        ASSERT_TRUE(settled());
        // The workspace is done at this point, but the page still needs a turn of the event loop
        // before its widgets are read.
        processEventsFor(10);
    }

    std::shared_ptr<FakeTranscriptEngine> engine = std::make_shared<FakeTranscriptEngine>();
    std::shared_ptr<SavePanelDesktopServices> panels = std::make_shared<SavePanelDesktopServices>();
    TranscriptWorkspace workspace{engine};
    TranscriptView view{&workspace};
    // Number of engine calls answered so far, and so the index of the next one. Code that answers
    // a call itself after extract() must raise it too, or the next wait looks for the wrong count.
    std::size_t calls = 0;
};

} // namespace

// Walks one request through all its stages and checks after each which cards are hidden. Here the
// engine calls are numbered by hand: 0 lists the tracks, 1 extracts the text.
TEST_F(TranscriptViewTest, CardsFollowTheRequestFromLinkToTranscript)
{
    processEventsFor(10);
    EXPECT_TRUE(view.errorCard()->isHidden());
    EXPECT_TRUE(view.progressCard()->isHidden());
    EXPECT_TRUE(view.captionCard()->isHidden());
    EXPECT_TRUE(view.transcriptCard()->isHidden());

    // Pasting trims the link and starts finding captions at once.
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n") + kLink + QStringLiteral(" \n"));
    view.pasteLink();
    processEventsFor(10);
    // The field shows the trimmed link, without the spaces and line breaks that were on the
    // clipboard.
    EXPECT_EQ(view.linkField()->text(), kLink);
    EXPECT_FALSE(view.progressCard()->isHidden());
    EXPECT_EQ(view.phaseLabel()->text(), QStringLiteral("Finding captions\u2026"));
    // While captions are being found only the find button is off. The link can still be pasted or
    // typed over, so a user need not wait for a request that is no longer wanted.
    EXPECT_FALSE(view.findButton()->isEnabled());
    EXPECT_TRUE(view.pasteButton()->isEnabled());
    EXPECT_TRUE(view.linkField()->isEnabled());

    // The request reaches the engine some time after the paste, so the test waits for it to be
    // counted before releasing call 0.
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 1; }, 10000));
    engine->releaseInfo(0, talk());
    ASSERT_TRUE(settled());
    processEventsFor(10);
    EXPECT_TRUE(view.progressCard()->isHidden());
    EXPECT_FALSE(view.captionCard()->isHidden());
    // The later checks read entry 1, so the test stops here if the picker doesn't hold both
    // tracks.
    ASSERT_EQ(view.trackPicker()->count(), 2);
    EXPECT_EQ(view.trackPicker()->itemText(1), QStringLiteral("English \u00B7 Auto"));
    EXPECT_EQ(view.trackPicker()->currentIndex(), 0);
    EXPECT_EQ(view.captionNote()->text(), QStringLiteral("Manual captions are provided by the video creator."));
    EXPECT_TRUE(view.extractButton()->isEnabled());

    // Choosing the automatic track in the picker stores it in the workspace.
    view.trackPicker()->activated(1);
    // The ID carries the kind of track as well as the language, since the code "en" alone would
    // fit both tracks.
    EXPECT_EQ(workspace.selectedTrackID(), QStringLiteral("auto:en"));
    processEventsFor(10);
    EXPECT_EQ(view.captionNote()->text(), QStringLiteral("Automatically generated captions may contain errors."));

    QTest::mouseClick(view.extractButton(), Qt::LeftButton);
    processEventsFor(10);
    // The track can't be changed while its text is being extracted; both controls go off until the
    // engine answers.
    EXPECT_FALSE(view.trackPicker()->isEnabled());
    EXPECT_FALSE(view.extractButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return engine->callCount() == 2; }, 10000));
    // Shows that the choice made in the picker travels all the way to the engine; with the default
    // track this flag would be false.
    EXPECT_TRUE(engine->call(1)->track->automatic);
    engine->releaseText(1, QStringLiteral("one two\nthree\n\nfour"));
    ASSERT_TRUE(settled());
    processEventsFor(10);
    EXPECT_FALSE(view.transcriptCard()->isHidden());
    // Line breaks and the blank line come through unchanged. For the count they only separate
    // words: one, two, three and four make 4.
    EXPECT_EQ(view.textView()->toPlainText(), QStringLiteral("one two\nthree\n\nfour"));
    EXPECT_EQ(view.wordCountText(), QStringLiteral("4 words"));

    // Typing in the link field starts over.
    QTest::keyClicks(view.linkField(), QStringLiteral("x"));
    processEventsFor(10);
    // The key is added at the end of the pasted link. The edit reaches the workspace, which drops
    // the tracks, and both result cards go with them.
    EXPECT_EQ(workspace.linkText(), kLink + QStringLiteral("x"));
    EXPECT_TRUE(workspace.tracks().isEmpty());
    EXPECT_TRUE(view.captionCard()->isHidden());
    EXPECT_TRUE(view.transcriptCard()->isHidden());
}

// Two errors can exist at once, one held by the workspace and one by the page, while there is a
// single card to show them.
TEST_F(TranscriptViewTest, ErrorsShowInOneCardWithThePagesOwnFirst)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("not a link"));
    view.pasteLink();
    processEventsFor(10);
    EXPECT_FALSE(view.errorCard()->isHidden());
    EXPECT_EQ(view.errorText(), QStringLiteral("Paste one valid YouTube video link."));
    // The rejected text stays in the field so that the user can correct it.
    EXPECT_EQ(view.linkField()->text(), QStringLiteral("not a link"));

    // An empty clipboard: the page's own error takes the card's place; the workspace's stays underneath.
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n "));
    view.pasteLink();
    processEventsFor(10);
    // A clipboard with nothing but white space counts as empty. The paste is given up before it
    // touches the field or the workspace, so both keep what the first paste left.
    EXPECT_EQ(view.errorText(), QStringLiteral("The clipboard has no link."));
    EXPECT_EQ(workspace.error(), QStringLiteral("Paste one valid YouTube video link."));
    EXPECT_EQ(view.linkField()->text(), QStringLiteral("not a link"));
    // Neither paste gets as far as the engine: the first link is refused beforehand and the second
    // paste has no link.
    EXPECT_EQ(engine->callCount(), 0u);

    // Any edit of the link clears both.
    QTest::keyClick(view.linkField(), Qt::Key_Backspace);
    // Backspace leaves "not a lin", which is still no valid link, yet no error comes up: editing
    // clears errors and doesn't judge the text.
    processEventsFor(10);
    EXPECT_TRUE(view.errorCard()->isHidden());
}

TEST_F(TranscriptViewTest, SearchHighlightsEveryHitAndStepsAroundTheCurrentOne)
{
    // The same word in three spellings, so matching has to ignore both case and accents to find
    // three hits. They start at positions 0, 10 and 20.
    extract(QStringLiteral("Caf\u00e9 one, cafe two,\nCAFE three."));
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("Search within the transcript"));
    EXPECT_TRUE(view.textView()->extraSelections().isEmpty());
    EXPECT_FALSE(view.nextButton()->isEnabled());

    // The blanks around the query are not searched for; taken literally, " cafe " would match only
    // the middle word.
    QTest::keyClicks(view.searchField(), QStringLiteral(" cafe "));
    processEventsFor(10);
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("1 of 3 matches"));
    const QList<QTextEdit::ExtraSelection> hits = view.textView()->extraSelections();
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].format.background().color(), TranscriptTextView::currentHitColour());
    EXPECT_EQ(hits[1].format.background().color(), TranscriptTextView::hitColour());
    EXPECT_EQ(hits[2].cursor.selectedText(), QStringLiteral("CAFE"));
    // The current hit is also the text selection, in the spelling of the transcript and not that
    // of the query.
    EXPECT_EQ(view.textView()->textCursor().selectedText(), QStringLiteral("Caf\u00e9"));

    // Next twice, then Return in the field: past the last hit it wraps to the first; back from the first
    // it wraps to the last.
    QTest::mouseClick(view.nextButton(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("2 of 3 matches"));
    // "Café one, " is ten characters long, so the second hit starts at 10.
    EXPECT_EQ(view.textView()->textCursor().selectionStart(), 10);
    EXPECT_EQ(view.textView()->extraSelections()[1].format.background().color(),
              TranscriptTextView::currentHitColour());
    // Goes from index 1 to 2, the last hit, so that the Return that follows has to wrap to 0. The
    // label counts from one while activeMatch() counts from zero.
    view.moveMatch(1);
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    processEventsFor(10);
    EXPECT_EQ(view.activeMatch(), 0);
    QTest::mouseClick(view.previousButton(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("3 of 3 matches"));

    // A refresh that changes nothing leaves a selection the user made by hand.
    QTextCursor own(view.textView()->document());
    // Selects "Caf" by hand while the third hit is current. If the refresh selected the current
    // hit again, the check below would read "CAFE".
    own.setPosition(0);
    own.setPosition(3, QTextCursor::KeepAnchor);
    view.textView()->setTextCursor(own);
    view.copyText(); // a refresh of the page for another reason
    processEventsFor(10);
    EXPECT_EQ(view.textView()->textCursor().selectedText(), QStringLiteral("Caf"));

    // Blank query: no matches (not the empty-field text), both buttons off.
    view.setSearchQuery(QStringLiteral("   "));
    processEventsFor(10);
    EXPECT_EQ(view.matchLabelText(), QStringLiteral("No matches"));
    EXPECT_FALSE(view.previousButton()->isEnabled());
    EXPECT_FALSE(view.nextButton()->isEnabled());
    EXPECT_TRUE(view.textView()->extraSelections().isEmpty());
}

// Tests the text widget by itself, with hits handed to it directly instead of coming from a
// search.
TEST_F(TranscriptViewTest, TextViewSelectsOnlyACurrentHitInRange)
{
    TranscriptTextView text;
    const QString transcript = QStringLiteral("\U0001F600word and word");
    // Ranges are a start and a length in UTF-16 units, as QString counts. The emoji takes two
    // units, so the first "word" starts at 2 and the second at 2 + 4 + 5 = 11.
    const QList<TextRange> hits = {{2, 4}, {11, 4}};
    // The last argument is the zero-based index of the current hit, so 1 selects the second
    // "word".
    text.apply(transcript, hits, 1);
    EXPECT_EQ(text.textCursor().selectedText(), QStringLiteral("word"));
    EXPECT_EQ(text.textCursor().selectionStart(), 11);

    // Out of range for one refresh: nothing selected, nothing orange.
    text.apply(transcript, hits, 5);
    // Index 5 doesn't exist in a list of two. The selection from the call before must go too, and
    // the cursor returns to the start.
    EXPECT_FALSE(text.textCursor().hasSelection());
    EXPECT_EQ(text.textCursor().position(), 0);
    for (const QTextEdit::ExtraSelection& hit : text.extraSelections())
        EXPECT_EQ(hit.format.background().color(), TranscriptTextView::hitColour());
}

TEST_F(TranscriptViewTest, CopyAndSaveTakeTheTextAway)
{
    extract(QStringLiteral("Gr\u00fc\u00dfe \U0001F600\nline two"));
    // Emptied first, so the text found below can only have come from the copy button.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Gr\u00fc\u00dfe \U0001F600\nline two"));
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copied"));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("Transcript.txt"));
    {
        // The old file has 52 bytes and the new text 21 in UTF-8, so a save that wrote over the
        // start without cutting the rest would leave a tail. The inner block closes the file
        // before the page saves to it.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and much longer file that the save replaces");
    }
    panels->answer = target;
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    // Comparing the whole list checks the suggested name and also that the panel came up exactly
    // once.
    EXPECT_EQ(panels->asked, QStringList{QStringLiteral("Transcript.txt")});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QStringLiteral("Gr\u00fc\u00dfe \U0001F600\nline two").toUtf8());
    EXPECT_FALSE(view.localError());

    // Cancelled panel: nothing happens.
    panels->answer.reset();
    view.saveText();
    EXPECT_FALSE(view.localError());

    // A folder that cannot be written: the message names the failure, nothing is left behind.
    panels->answer = folder.filePath(QStringLiteral("missing/Transcript.txt"));
    // The folder "missing" was never created, so the file can't be opened there.
    view.saveText();
    processEventsFor(10);
    ASSERT_TRUE(view.localError());
    EXPECT_TRUE(view.localError()->startsWith(QStringLiteral("Could not save the transcript: ")));
    // The fixed opening is 31 characters long, counting its final space; anything beyond that is
    // the cause.
    EXPECT_GT(view.localError()->size(), 31);
    EXPECT_FALSE(view.errorCard()->isHidden());

    // A new transcript clears the copied mark and the search.
    view.setSearchQuery(QStringLiteral("line"));
    // Switching to the other track is enough to reset these, with no second extraction.
    workspace.setSelectedTrackID(QStringLiteral("auto:en"));
    processEventsFor(10);
    EXPECT_FALSE(view.isCopied());
    EXPECT_EQ(view.searchQuery(), QString());
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copy text"));
}

// Saving into a full or read-only folder: a file being replaced keeps its bytes, a new name gets no file, the
// message names the cause and the folder; the next save that works takes the message away.
TEST_F(TranscriptViewTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    VANTLE_REQUIRE_SMALL_DISK();
    // A disk of its own, small enough to fill up, lets the test cause real write errors without
    // touching the machine's other storage.
    vantle::test::SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString folder = disk.path() + QStringLiteral("/notes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString existing = folder + QStringLiteral("/Transcript.txt");
    const QByteArray oldBytes(5000, 'o');
    {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(oldBytes), oldBytes.size());
    }
    // 12,008 bytes in UTF-8, since both ü and ß take two. That fits neither in 0 nor in 4096 free
    // bytes, so the second case can fail after part of the text would have fitted.
    const QString text = QString(12000, u'w') + QStringLiteral(" Gr\u00fc\u00dfe");
    extract(text);
    // Hidden and system entries are listed too, so a temporary file left by a failed save would
    // show up. The folder is read afresh on each call.
    const auto files = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };

    struct Case {
        const char* name;
        qint64 bytesLeft; // -1: read-only
        const char* fileName;
        const char* expectedWords;
    };
    const Case cases[] = {
        {"replacing, 0 bytes free", 0, "Transcript.txt", "The disk is full"},
        {"replacing, 4 KiB free", 4096, "Transcript.txt", "The disk is full"},
        {"new name, 0 bytes free", 0, "New.txt", "The disk is full"},
        {"replacing, read-only", -1, "Transcript.txt", "read-only"},
        {"new name, read-only", -1, "New.txt", "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative number means that the disk is made read-only; otherwise it is filled until
        // only that many bytes are left.
        ASSERT_TRUE(c.bytesLeft < 0 ? disk.setReadOnly(true) : disk.leaveFree(c.bytesLeft));
        panels->answer = folder + QLatin1Char('/') + QLatin1String(c.fileName);
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        processEventsFor(10);
        ASSERT_TRUE(view.localError());
        const QString message = *view.localError();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Could not save the transcript: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.expectedWords))) << message.toStdString();
        EXPECT_TRUE(message.contains(folder)) << message.toStdString();
        EXPECT_FALSE(view.errorCard()->isHidden());
        // Checked for the new-name cases as well: a failed save must leave the neighbouring file
        // alone, and the listing must still hold that one file.
        QFile kept(existing);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), oldBytes);
        EXPECT_EQ(files(), QStringList{QStringLiteral("Transcript.txt")});
        // Restores the disk for the next case. Writing is allowed again first, since nothing can
        // be deleted from a read-only disk.
        ASSERT_TRUE(disk.setReadOnly(false));
        disk.removeFiller();
    }

    // With space again the save works and the red message goes.
    panels->answer = existing;
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_FALSE(view.localError());
    EXPECT_TRUE(view.errorCard()->isHidden());
    QFile saved(existing);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8());
    EXPECT_EQ(files(), QStringList{QStringLiteral("Transcript.txt")});

    // A message of another action stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("  "));
    view.pasteLink();
    // This save succeeds, as the panel still answers with the existing path. A successful save
    // takes away only a save error, and the message here came from pasting.
    QTest::mouseClick(view.saveButton(), Qt::LeftButton);
    processEventsFor(10);
    EXPECT_EQ(view.localError(), QStringLiteral("The clipboard has no link."));
}

// Separates what belongs to the page, namely search, copied mark and its own error, from what
// belongs to the workspace. Only the former is reset.
TEST_F(TranscriptViewTest, LeavingThePageStartsItsOwnStateAfresh)
{
    // The window's page column: the page and another one.
    QStackedWidget pages;
    QWidget other;
    view.setParent(&pages);
    pages.addWidget(&view);
    pages.addWidget(&other);
    pages.show();

    extract(QStringLiteral("alpha beta"));
    view.setSearchQuery(QStringLiteral("beta"));
    view.copyText();
    // An empty clipboard makes the paste fail, which gives the page an error of its own to lose
    // later.
    QGuiApplication::clipboard()->setText(QString());
    view.pasteLink();
    ASSERT_TRUE(view.localError());

    // Minimising the window is not leaving the page.
    pages.showMinimized();
    pages.showNormal();
    processEventsFor(10);
    EXPECT_EQ(view.searchQuery(), QStringLiteral("beta"));

    // Switching away and back hides and shows the page inside a window that stays open, which does
    // count as leaving.
    pages.setCurrentWidget(&other);
    pages.setCurrentWidget(&view);
    processEventsFor(10);
    EXPECT_EQ(view.searchQuery(), QString());
    EXPECT_EQ(view.searchField()->text(), QString());
    EXPECT_FALSE(view.isCopied());
    EXPECT_FALSE(view.localError());
    // The transcript and the link live in the workspace and so outlast the visit to the other
    // page.
    EXPECT_EQ(workspace.transcript(), QStringLiteral("alpha beta"));
    EXPECT_EQ(view.linkField()->text(), kLink);
    // The view is a member of the fixture, but a QWidget deletes its children. removeWidget()
    // leaves the parent as it is, so setParent(nullptr) is needed before the local column is
    // destroyed, or the view would be deleted twice.
    pages.removeWidget(&other);
    pages.removeWidget(&view);
    view.setParent(nullptr);
}

TEST_F(TranscriptViewTest, TextSetThroughAccessibilityIsUsed)
{
    // Dictation and automation set a field's whole text without a key press; the page uses it as typed text.
    const struct {
        const char* name;
        std::function<QLineEdit*()> field;
        QString text;
        std::function<void()> check;
    } cases[] = {
        {"search", [&] { return view.searchField(); }, QStringLiteral("cafe"),
         [&] {
             processEventsFor(10);
             EXPECT_EQ(view.matchLabelText(), QStringLiteral("1 of 2 matches"));
             EXPECT_EQ(view.textView()->extraSelections().size(), 2);
         }},
        {"link", [&] { return view.linkField(); }, QStringLiteral("https://www.youtube.com/watch?v=def"),
         [&] {
             // A new link starts over, as typing does.
             EXPECT_TRUE(workspace.tracks().isEmpty());
             EXPECT_TRUE(workspace.transcript().isEmpty());
             // With calls at 2 after extract(), this waits for a third call and reads number 2.
             // Its URL shows that the new text reached the workspace and not just the field.
             QTest::mouseClick(view.findButton(), Qt::LeftButton);
             ASSERT_TRUE(waitUntil([&] { return engine->callCount() == calls + 1; }, 10000));
             EXPECT_EQ(engine->call(calls)->url, QUrl(QStringLiteral("https://www.youtube.com/watch?v=def")));
             engine->releaseInfo(calls++, talk());
             ASSERT_TRUE(settled());
             processEventsFor(10);
             EXPECT_FALSE(view.errorCard()->isVisible()) << qPrintable(view.errorText());
             EXPECT_FALSE(view.captionCard()->isHidden());
         }},
    };
    extract(QStringLiteral("Caf\u00e9 one, cafe two."));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = c.field();
        // The link field still holds the old link here, so comparing its whole text shows that the
        // new one replaces it and isn't inserted at the cursor.
        field->setCursorPosition(0);
        ASSERT_TRUE(vantle::test::setTextThroughAccessibility(field, c.text));
        EXPECT_EQ(field->text(), c.text);
        c.check();
    }
}

TEST_F(TranscriptViewTest, ControlsCarryTheirNamesForAssistiveTechnology)
{
    extract(QStringLiteral("some words"));
    view.setSearchQuery(QStringLiteral("words"));
    processEventsFor(10);
    // Reads the name as assistive technology would, through the accessibility interface. A widget
    // without one gives an empty string, so the comparison fails instead of the test crashing.
    const auto name = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(view.linkField()), QStringLiteral("YouTube video link"));
    EXPECT_EQ(name(view.textView()), QStringLiteral("Transcript text"));
    EXPECT_EQ(name(view.previousButton()), QStringLiteral("Previous match"));
    EXPECT_EQ(name(view.nextButton()), QStringLiteral("Next match"));
    EXPECT_EQ(view.previousButton()->toolTip(), QStringLiteral("Previous match"));
    EXPECT_EQ(view.trackPicker()->accessibleName(), QStringLiteral("Caption track"));
    QStringList buttons;
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        // Judges visibility relative to the page, so only buttons the page itself shows in this
        // state, with a query set, are collected.
        if (button->isVisibleTo(&view))
            buttons << name(button);
    }
    EXPECT_TRUE(buttons.contains(QStringLiteral("Clear search"))) << qPrintable(buttons.join(QLatin1Char('|')));
}

// Uses no fixture because the hooks have to be passed when the view is built. The hook stands in
// for the settings page: it records the link it is given and returns a widget with a button that
// calls onReturn.
TEST(TranscriptSignInTest, SheetGetsTheFieldsLinkAndClosesOnReturn)
{
    auto engine = std::make_shared<FakeTranscriptEngine>();
    TranscriptWorkspace workspace{engine};
    std::optional<QUrl> given;
    bool offered = false;
    int elsewhere = 0;
    TranscriptView::Hooks hooks;
    hooks.signInSettings = [&](const std::optional<QUrl>& url, std::function<void()> onReturn) -> QWidget* {
        given = url;
        offered = true;
        auto* back = new QPushButton(QStringLiteral("Back to transcript"));
        // onReturn is a parameter that ends with the hook, so the lambda keeps a copy for the
        // later click.
        QObject::connect(back, &QPushButton::clicked, back, [onReturn] { onReturn(); });
        back->setObjectName(QStringLiteral("back"));
        return back;
    };
    hooks.showSignInSettingsElsewhere = [&] { ++elsewhere; };
    TranscriptView view(&workspace, hooks);
    view.show();

    workspace.setLinkText(QStringLiteral(" https://youtu.be/abc "));
    view.openSignInSettings();
    ASSERT_TRUE(view.signInSheet());
    EXPECT_TRUE(offered);
    // The link is handed over without the blanks typed around it.
    EXPECT_EQ(given, QUrl(QStringLiteral("https://youtu.be/abc")));
    EXPECT_GE(view.signInSheet()->minimumWidth(), 520);
    EXPECT_GE(view.signInSheet()->minimumHeight(), 470);
    auto* back = view.signInSheet()->findChild<QPushButton*>(QStringLiteral("back"));
    ASSERT_TRUE(back);
    back->click();
    // The sheet may go away only after further events, so its absence is waited for.
    EXPECT_TRUE(waitUntil([&] { return !view.signInSheet(); }, 5000));

    // Another site's link: the sheet opens without a link to check.
    workspace.setLinkText(QStringLiteral("https://vimeo.com/1"));
    view.openSignInSettings();
    // The first opening left a URL in this variable, so an empty value shows that the hook ran
    // again and was given no link.
    EXPECT_EQ(given, std::nullopt);
    view.signInSheet()->close();
    EXPECT_TRUE(waitUntil([&] { return !view.signInSheet(); }, 5000));
    // As long as there is a sign-in view, the other hook isn't called, not even for a link that
    // can't be used.
    EXPECT_EQ(elsewhere, 0);

    // Without a sign-in view the settings are shown elsewhere.
    TranscriptView bare(&workspace, {nullptr, [&] { ++elsewhere; }});
    // This view has a null first hook, so the request goes to the second one and no sheet is made.
    bare.openSignInSettings();
    EXPECT_EQ(elsewhere, 1);
    EXPECT_FALSE(bare.signInSheet());
}

TEST(TranscriptHelpTest, NarrowPanelWrapsTheNoteAndScrolls)
{
    TranscriptHelpView help;
    help.resize(245, 300);
    help.show();
    processEventsFor(20);
    auto* note = help.findChild<QLabel*>(QStringLiteral("closingNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->wordWrap());
    // More than two lines high means that the text really wrapped, and the width check below that
    // it did so instead of running past the panel.
    EXPECT_GT(note->height(), 2 * note->fontMetrics().height());
    EXPECT_LE(note->width(), 245);
    // Too low for every item: the column scrolls.
    EXPECT_GT(help.verticalScrollBar()->maximum(), 0);
    QStringList texts;
    for (QLabel* l : help.findChildren<QLabel*>())
        texts << l->text();
    // Looks for each text among all labels, whatever their order; further labels don't matter.
    for (const char* expected : {"From captions to text", "Three quick steps", "Paste a YouTube video link",
                                 "Choose an available caption language", "Search, copy, or save the transcript"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
}

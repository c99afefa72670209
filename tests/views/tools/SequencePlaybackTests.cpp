// The merge page's sequence preview on the real Qt Multimedia backend: a sequence made again because the
// clips changed stays paused, one asked for with the panel's button plays; after a seek while playing and
// after frame steps across a join the player view shows the sequence's frame at the time shown. Runs under
// the offscreen platform (the main function is in EditorPlayerViewTests.cpp).
#include "CodedFrames.h"
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "tools/VideoToolsModel.h"
#include "ui/SecondaryButton.h"
#include "views/tools/EditorPlayerView.h"
#include "views/tools/VideoEditorPanel.h"

#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace editortest;
using vantle::test::waitUntil;

namespace {

TEST(SequencePlayback, ChangedClipsRebuildThePausedSequenceAndThePreviewButtonPlays)
{
    VideoToolsModel model(VideoTool::merge);
    VideoEditorModel& editor = *model.editor();
    editor.setPlayerFactory(MultimediaEditorPlayer::factory());
    VideoEditorPanel panel(model);
    panel.resize(760, 1100);
    panel.show();

    const QString a = clip(1, 1);
    const QString b = clip(2, 2);
    model.setInputs({a, b});
    ASSERT_TRUE(waitUntil([&] { return !editor.isLoading() && editor.canPlay(); }, 30000))
        << editor.previewError().toStdString();
    QVideoSink* sink = MultimediaEditorPlayer::videoSink(editor);
    ASSERT_NE(sink, nullptr);
    int frames = 0;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, &panel, [&](const QVideoFrame& frame) {
        if (frame.isValid())
            ++frames;
    });
    const auto sequenceOf = [&](const QStringList& clips) {
        return waitUntil([&] { return editor.sequenceClips() == clips && editor.isSequence() && !editor.isLoading(); },
                         120000);
    };

    panel.refreshNow();
    QTest::mouseClick(panel.sequenceButton(), Qt::LeftButton);
    ASSERT_TRUE(sequenceOf({a, b})) << editor.previewError().toStdString();
    EXPECT_TRUE(editor.isPlaying());
    EXPECT_TRUE(waitUntil([&] { return editor.time() > 0.3; }, 15000)) << editor.time();

    // The clips swap places: the new sequence shows its first frame and does not run. The old one was past
    // 0.3 s, so a frame from the start of a clip can only be the new sequence's first.
    model.setInputs({b, a});
    ASSERT_TRUE(sequenceOf({b, a})) << editor.previewError().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            const QVideoFrame shown = sink->videoFrame();
            return shown.isValid() && shown.startTime() >= 0 && shown.startTime() < 100000;
        },
        15000))
        << sink->videoFrame().startTime();
    const int before = frames;
    EXPECT_FALSE(editor.isPlaying());
    EXPECT_FALSE(editor.player()->isPlaying());
    EXPECT_EQ(editor.time(), 0);
    EXPECT_LT(editor.player()->position(), 0.1);

    // Asked for, the sequence plays.
    panel.refreshNow();
    QTest::mouseClick(panel.sequenceButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isPlaying() && !editor.isLoading(); }, 120000))
        << editor.previewError().toStdString();
    EXPECT_EQ(editor.sequenceClips(), QStringList({b, a}));
    EXPECT_TRUE(waitUntil([&] { return editor.time() > 0.3 && frames > before; }, 15000)) << editor.time();
}

// Five clips of mixed sizes (one portrait), frame rates and sound, each of its own colour with its frame
// number in its pictures, shown as one sequence in a player view.
class CodedSequenceTest : public ::testing::Test {
protected:
    struct Clip {
        QString colour;
        QSize size;
        QString rate;
        double fps;
        int frames;
        bool sound;
        bool webm = false; // VP9 and Opus sound in WebM (the rate a whole number), else H.264 and AAC in MP4
    };

    void SetUp() override
    {
        editor.setPlayerFactory(MultimediaEditorPlayer::factory());
        editor.setMuted(true);
        use(clips);
        view.resize(320, 180);
        view.show();
        QObject::connect(&view, &EditorPlayerView::frameShown, &view, [this] { shownLog << shown(); });
    }

    // The clips of the sequence built next.
    void use(const QList<Clip>& chosen)
    {
        clips = chosen;
        paths.clear();
        colours.clear();
        for (const Clip& c : clips) {
            paths << (c.webm ? codedWebmClip(c.colour, c.size, int(c.fps), c.frames)
                             : codedClip(c.colour, c.size, c.rate, c.frames, c.sound));
            colours << c.colour;
        }
    }

    // Builds the sequence, which starts playing.
    void build()
    {
        editor.loadSequence(paths);
        ASSERT_TRUE(waitUntil([&] { return !editor.isLoading(); }, 60000));
        ASSERT_TRUE(editor.isSequence()) << editor.previewError().toStdString();
        ASSERT_EQ(editor.sequenceStarts().size(), clips.size());
    }

    CodedFrame shown() const { return readCodedFrame(view.currentFrame(), colours); }

    // The clip and frame of the sequence at seconds (a join belongs to the clip that starts there).
    CodedFrame frameAt(double seconds) const
    {
        const QList<double> starts = editor.sequenceStarts();
        int part = 0;
        while (part + 1 < starts.size() && seconds >= starts[part + 1])
            ++part;
        const int frame = int(std::floor((seconds - starts[part]) * clips[part].fps + 1e-3));
        return {part, std::min(frame, clips[part].frames - 1)};
    }

    // Where a frame lies in the sequence.
    double timeOf(const CodedFrame& frame) const
    {
        if (frame.colour < 0)
            return -1;
        return editor.sequenceStarts()[frame.colour] + frame.frame / clips[frame.colour].fps;
    }

    // Waits until the view shows the frame of the time shown.
    ::testing::AssertionResult showsTheFrameOfTheTime()
    {
        if (waitUntil([&] { return shown() == frameAt(editor.time()); }, 15000))
            return ::testing::AssertionSuccess();
        const CodedFrame want = frameAt(editor.time());
        const CodedFrame is = shown();
        return ::testing::AssertionFailure()
               << "at " << editor.time() << " s expected clip " << want.colour << " frame " << want.frame
               << ", shown clip " << is.colour << " frame " << is.frame;
    }

    QList<Clip> clips{{QStringLiteral("red"), {160, 90}, QStringLiteral("25"), 25, 40, true},
                      {QStringLiteral("green"), {108, 192}, QStringLiteral("30"), 30, 45, false},
                      {QStringLiteral("blue"), {192, 108}, QStringLiteral("24"), 24, 36, true},
                      {QStringLiteral("yellow"), {160, 90}, QStringLiteral("50"), 50, 60, false},
                      {QStringLiteral("magenta"), {128, 72}, QStringLiteral("30"), 30, 30, true}};
    VideoEditorModel editor;
    EditorPlayerView view{editor};
    QStringList paths;
    QStringList colours;
    QList<CodedFrame> shownLog; // every picture the view showed, in order
};

// How far past the sought frame the first picture after Play may lie: a few frames a busy machine drops at the start
// (the next frame came first in 60 of 60 plays on 2 cores running four player tests at once).
constexpr double kFirstPictureAfterPlay = 0.2;

TEST_F(CodedSequenceTest, ASeekWhilePlayingShowsTheSoughtFrameStillAndPlayGoesOnFromIt)
{
    build();
    const QList<double> starts = editor.sequenceStarts();
    // Playing in one clip, the strip is clicked inside another (the timeline pauses, then seeks); each target
    // lies in the middle of a frame.
    const struct {
        double playUntil;
        double target;
    } cases[] = {{0.5, starts[2] + 10.5 / 24},
                 {starts[1] + 0.4, starts[3] + 20.5 / 50},
                 {starts[2] + 0.3, starts[4] + 7.5 / 30},
                 {starts[0] + 0.3, starts[3] + 40.5 / 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        if (!editor.isPlaying())
            editor.seek(c.playUntil - 0.3, true);
        ASSERT_TRUE(waitUntil([&] { return editor.isPlaying() && editor.time() >= c.playUntil; }, 20000))
            << editor.time();
        editor.pause();
        editor.seek(c.target, false);
        const CodedFrame sought = frameAt(c.target);
        ASSERT_TRUE(showsTheFrameOfTheTime());
        EXPECT_DOUBLE_EQ(editor.time(), c.target);

        // Paused, the picture stays on the sought frame.
        shownLog.clear();
        EXPECT_FALSE(waitUntil([&] { return shownLog.size() > shownLog.count(sought); }, 1500))
            << "shown clip " << shownLog.last().colour << " frame " << shownLog.last().frame;
        EXPECT_FALSE(editor.isPlaying());
        EXPECT_DOUBLE_EQ(editor.time(), c.target);

        // Play goes on from the sought frame: the first picture after it is one of the next few frames (not a
        // jump a third of a second on), and those that follow are later frames of the sequence, in order (a busy
        // machine may leave some out).
        shownLog.clear();
        editor.togglePlayback();
        ASSERT_TRUE(waitUntil([&] { return shownLog.size() >= shownLog.count(sought) + 3; }, 15000)) << shownLog.size();
        const auto next =
            std::find_if(shownLog.cbegin(), shownLog.cend(), [&](const CodedFrame& f) { return !(f == sought); });
        ASSERT_NE(next, shownLog.cend());
        EXPECT_LE(timeOf(*next) - timeOf(sought), kFirstPictureAfterPlay)
            << "the first picture after Play is clip " << next->colour << " frame " << next->frame;
        double previous = timeOf(sought);
        for (const CodedFrame& frame : shownLog) {
            if (frame == sought)
                continue;
            EXPECT_GT(timeOf(frame), previous) << "clip " << frame.colour << " frame " << frame.frame;
            previous = timeOf(frame);
        }
    }
    editor.pause();
}

TEST_F(CodedSequenceTest, FrameStepsAcrossAJoinShowTheFrameOfTheTimeShown)
{
    build();
    const double join = editor.sequenceStarts()[1];
    // The third clip on screen, then the strip is clicked 0.12 s before the first join.
    ASSERT_TRUE(waitUntil([&] { return editor.isPlaying(); }, 20000));
    editor.pause();
    editor.seek(editor.sequenceStarts()[2] + 0.2, false);
    ASSERT_TRUE(showsTheFrameOfTheTime());
    editor.seek(join - 0.12, false);
    ASSERT_TRUE(showsTheFrameOfTheTime());
    for (int step : {1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1}) {
        SCOPED_TRACE(editor.time());
        editor.step(step);
        ASSERT_TRUE(showsTheFrameOfTheTime()) << "after a step of " << step;
    }
    EXPECT_EQ(shown(), (CodedFrame{0, 37}));
    EXPECT_FALSE(editor.isPlaying());
}

// A WebM clip (VP9, Opus) between two MP4 clips: its pictures start 7 ms in and end a millisecond before its
// container does (the length of its sound). Once the sequence has played to its end, frame steps back across its joins
// and forward again show every frame of both clips in turn, each step the next one, and the time shown is the time of
// that frame.
TEST_F(CodedSequenceTest, FrameStepsAcrossTheJoinsOfAWebmClipReachEveryFrame)
{
    use({{QStringLiteral("red"), {160, 90}, QStringLiteral("25"), 25, 40, true},
         {QStringLiteral("green"), {192, 108}, QStringLiteral("30"), 30, 60, true, true},
         {QStringLiteral("blue"), {160, 90}, QStringLiteral("30"), 30, 45, true}});
    build();
    ASSERT_TRUE(waitUntil([&] { return editor.isPlaying(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return !editor.isPlaying(); }, 30000)) << editor.time();
    EXPECT_DOUBLE_EQ(editor.time(), editor.duration());
    const QList<double> starts = editor.sequenceStarts();
    const auto stepsShow = [&](int step, const QList<CodedFrame>& frames) {
        for (const CodedFrame& want : frames) {
            SCOPED_TRACE(editor.time());
            editor.step(step);
            ASSERT_TRUE(showsTheFrameOfTheTime()) << "after a step of " << step;
            EXPECT_EQ(shown(), want) << "shown clip " << shown().colour << " frame " << shown().frame
                                     << ", expected clip " << want.colour << " frame " << want.frame;
        }
    };
    // The strip clicked 0.1 s after the WebM clip's end, at the third clip's frame 3.
    editor.seek(starts[2] + 0.1, false);
    ASSERT_TRUE(showsTheFrameOfTheTime());
    stepsShow(-1, {{2, 2}, {2, 1}, {2, 0}, {1, 59}, {1, 58}, {1, 57}});
    stepsShow(1, {{1, 58}, {1, 59}, {2, 0}, {2, 1}});
    // And at its start: its frame 1, back into the first clip and forward again.
    editor.seek(starts[1] + 1.5 / 30, false);
    ASSERT_TRUE(showsTheFrameOfTheTime());
    stepsShow(-1, {{1, 0}, {0, 39}, {0, 38}});
    stepsShow(1, {{0, 39}, {1, 0}, {1, 1}});
    EXPECT_FALSE(editor.isPlaying());
}

} // namespace

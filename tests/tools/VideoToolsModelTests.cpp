/*
 * Drives the tools model with its runner, probe, file panels and player replaced by fakes, so that
 * each change of state can be checked on its own. A test usually builds a model with make, loads a
 * clip through chooseLoaded, edits the page and calls start. The fake runner then holds the
 * request and the callbacks, and the test plays the part of ffmpeg by calling launched, progress
 * and completed in the order it needs. Probe answers arrive through worker threads and posted
 * events, which is why checks on them wait first. Recent outputs live in the settings, which start
 * fresh for each test.
 */
#include "ToolsModelTestSupport.h"

#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "platform/MainThread.h"
#include "platform/SettingsStore.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace toolsmodeltest;
using vantle::test::waitUntil;

namespace {

// The members are public because the validation cases call chooseLoaded through a ToolsModelTest
// reference, and protected members of a base cannot be reached that way from a derived test class.
class ToolsModelTest : public ::testing::Test {
public:
    void SetUp() override
    {
        vantle::test::TestEnvironment::useFreshSettings();
        panels = std::make_shared<FakePanels>();
        // Installed before a test builds its model, so the panels a model opens are answered by
        // the fake and noted in its list of questions.
        platform::DesktopServices::setShared(panels);
    }
    void TearDown() override
    {
        platform::DesktopServices::setShared(nullptr);
        // Probes still running for released models end before the next test.
        ASSERT_TRUE(platform::WorkerPool::waitForDone(30000));
        // Delivers what the finished workers posted to this thread. It has to follow the wait,
        // since a worker still running could post again after the queue was emptied.
        QCoreApplication::sendPostedEvents();
    }

    // A model of tool with the fake runner, a probe that answers at once, and the fake player.
    std::unique_ptr<VideoToolsModel> make(VideoTool tool)
    {
        auto model = std::make_unique<VideoToolsModel>(tool);
        model->setRunner(runner.runner());
        model->setInspector([](const QString&) { return probeOf(50000000); });
        // The factory keeps a plain pointer to the player and hands the ownership to the editor.
        // It captures the fixture, which outlives the models because they are locals of the test
        // body.
        model->editor()->setPlayerFactory([this] {
            auto made = std::make_unique<editortest::FakePlayer>();
            player = made.get();
            return made;
        });
        return model;
    }

    // Chooses file as the only input and lets the player open it with the given length.
    void chooseLoaded(VideoToolsModel& model, const QString& file, double duration)
    {
        // Setting the input makes the editor ask the factory for a player, and that fills the
        // pointer checked next. The player stays in its loading state until the test reports a
        // length.
        model.setInputs({file});
        ASSERT_NE(player, nullptr);
        player->finishLoading(duration);
        ASSERT_TRUE(waitUntil([&] { return !model.editor()->isLoading(); }, 20000));
        // A compress page also needs its probe answer before it can start. The tool is compared
        // first because compression() is null on every other page, so the right side must not be
        // evaluated there.
        ASSERT_TRUE(waitUntil([&] { return model.selected() != VideoTool::compress || model.compression()->info(); }));
    }

    std::shared_ptr<FakePanels> panels;
    // Shared by the models of a test. It keeps recording requests until they are cleared, so loops
    // that count requests clear them before each case.
    FakeRunner runner;
    // Not owned, and valid only while the model that made the player lives. Loops set it back to
    // null before building the next model, otherwise the check in chooseLoaded could pass on the
    // pointer of the previous one.
    editortest::FakePlayer* player = nullptr;
};

} // namespace

// --- state ---

TEST_F(ToolsModelTest, NewModelsStartWithTheDocumentedDefaults)
{
    // Goes through every tool, so a new one is held to the same defaults without a change here.
    for (VideoTool tool : videotool::allCases()) {
        VideoToolsModel model(tool);
        SCOPED_TRACE(videotool::title(tool).toStdString());
        EXPECT_EQ(model.selected(), tool);
        EXPECT_TRUE(model.inputs().isEmpty());
        EXPECT_TRUE(model.secondary().isEmpty());
        EXPECT_FALSE(model.outputDirectory().isEmpty());
        // Only the compress page has compression settings; every other page has the tool choices.
        ASSERT_EQ(model.compression() != nullptr, tool == VideoTool::compress);
        ASSERT_EQ(model.options() != nullptr, tool != VideoTool::compress);
        if (model.compression() != nullptr) {
            EXPECT_EQ(compressiongoal::title(model.compression()->goal()), "Balanced");
            EXPECT_EQ(model.compression()->quality(), CompressionQuality::standard);
            EXPECT_EQ(compressionresolution::title(model.compression()->resolution()), "Original");
            EXPECT_EQ(model.compression()->format(), CompressionFormat::sameAsInput);
            EXPECT_EQ(model.compression()->codec(), CompressionCodec::h264);
            EXPECT_EQ(compressionaudio::title(model.compression()->audio()), "Keep audio");
            EXPECT_FALSE(model.compression()->usesTargetSize());
            EXPECT_EQ(model.compression()->targetSizeText(), "");
            EXPECT_FALSE(model.compression()->accurateSize());
            EXPECT_FALSE(model.compression()->info());
        }
        if (model.options() != nullptr) {
            EXPECT_EQ(model.options()->speed(), 1.5);
            EXPECT_EQ(trimmode::title(model.options()->trimMode()), "Trim clip");
            EXPECT_EQ(model.options()->segmentText(), "60");
            EXPECT_EQ(outputcanvas::title(model.options()->canvas()), QStringLiteral("1920 × 1080"));
            EXPECT_EQ(subtitlemode::title(model.options()->subtitleMode()), "Selectable captions");
            EXPECT_EQ(audiocleanup::title(model.options()->cleanup()), "Normalize volume");
            EXPECT_EQ(model.options()->gifWidth(), 480);
            EXPECT_EQ(model.options()->gifFPS(), 15);
        }
        // These are the texts before a clip is loaded. A load replaces them, and the end is then
        // written with three decimals, such as "20.000".
        EXPECT_EQ(model.editing()->startText(), "0");
        EXPECT_EQ(model.editing()->endText(), "10");
        EXPECT_EQ(model.editing()->cropX(), 0.5);
        EXPECT_EQ(model.editing()->cropY(), 0.5);
        EXPECT_EQ(model.editing()->cropZoom(), 1.0);
        EXPECT_TRUE(model.editing()->splitTimes().isEmpty());
        EXPECT_FALSE(model.run()->isRunning());
        EXPECT_FALSE(model.run()->isCancelling());
        // Progress and output size are optional values. Empty means there is nothing to show,
        // which is different from the 0.0 a run begins with.
        EXPECT_FALSE(model.run()->progress());
        EXPECT_FALSE(model.run()->outputBytes());
        EXPECT_EQ(model.run()->phase(), "");
        EXPECT_TRUE(model.run()->error().isEmpty());
        EXPECT_TRUE(model.run()->results().isEmpty());
        EXPECT_TRUE(model.recentOutputs().isEmpty());
    }
}

TEST(ToolsModelNumbers, OnlyWholeDecimalTextsAreNumbers)
{
    // The whole text has to be a plain decimal number. Blanks are not trimmed, a comma is no
    // decimal point, and digits of other scripts are refused. Forms that C's strtod would take,
    // such as "0x10", "inf" and "nan", give no number either, and "1e999" is refused because it
    // overflows a double instead of being read as infinity.
    const std::vector<std::pair<const char*, std::optional<double>>> cases{
        {"2.5", 2.5}, {"-3", -3.0}, {"+4", 4.0}, {"1e1", 10.0}, {".5", 0.5}, {"", {}},    {" 2", {}},
        {"2 ", {}},   {"abc", {}},  {"2,5", {}}, {"0x10", {}},  {"inf", {}}, {"nan", {}}, {"1e999", {}},
        {"+-1", {}},  {"1e", {}},   {"12s", {}}, {"٣", {}},     {"--1", {}}, {"+", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ToolEditingModel::readNumber(QString::fromUtf8(text)), expected) << text;
}

// An unreadable start counts as 0 and an unreadable end as the clip's length. Both are then held
// inside the clip, and the end is never below the start: "5" and "2" give the empty range 5 to 5,
// while "25" and "x" on a clip of 20 seconds give 20 to 20.
TEST_F(ToolsModelTest, RangeReadsTheTextsAndFallsBackToTheDuration)
{
    auto model = make(VideoTool::trimSplit);
    chooseLoaded(*model, editortest::lumaClip25(), 20);
    struct Case {
        const char* start;
        const char* end;
        double rangeStart;
        double rangeEnd;
    };
    // After the load the texts are "0" and "20.000"; the cases overwrite them.
    for (const Case& c : std::vector<Case>{{"2.5", "8", 2.5, 8},
                                           {"abc", "8", 0, 8},
                                           {"", "8", 0, 8},
                                           {"-3", "8", 0, 8},
                                           {"5", "2", 5, 5},
                                           {"3", "end", 3, 20},
                                           {"25", "x", 20, 20}}) {
        model->editing()->setStartText(QString::fromUtf8(c.start));
        model->editing()->setEndText(QString::fromUtf8(c.end));
        EXPECT_EQ(model->editing()->rangeStart(), c.rangeStart) << c.start << " " << c.end;
        EXPECT_EQ(model->editing()->rangeEnd(), c.rangeEnd) << c.start << " " << c.end;
    }
}

// The range and the message are separate answers to the same text. The range is always usable,
// being clamped or replaced by a fallback, while the message tells the user that the text was not
// taken as typed.
TEST_F(ToolsModelTest, TheSelectionStaysInsideTheClipAndATextThatIsNoTimeInsideItIsNamed)
{
    auto model = make(VideoTool::trimSplit);
    chooseLoaded(*model, editortest::lumaClip25(), 6);
    const QString notATime = QStringLiteral("Enter a time in seconds, such as 2.5.");
    const QString startPast = QStringLiteral("The start time is beyond the end of this video.");
    const QString endPast = QStringLiteral("The end time is beyond the end of this video.");
    struct Case {
        const char* start;
        const char* end;
        double rangeStart;
        double rangeEnd;
        // References save a copy per case, but the strings must outlive the table, so each case
        // has to name a variable and not a temporary.
        const QString& startMessage; // what the start field says under its text
        const QString& endMessage;
    };
    // A named empty string for cases without a message, because the reference members need an
    // object that lives as long as the loop.
    const QString none;
    // An end slightly past the clip is let through without a message: on 6 seconds "6.1" is fine
    // and "6.11" is not, though both give a range end of 6. A readable number is clamped and an
    // unreadable text falls back, so with a start of 2 the end "-1" gives 2 but "abc" gives 6,
    // even if both show the same message.
    for (const Case& c : std::vector<Case>{
             {"2", "5", 2, 5, none, none},         {"0", "7.5", 0, 6, none, endPast},
             {"0", "1e20", 0, 6, none, endPast},   {"0", "6.1", 0, 6, none, none}, // a container's rounding
             {"0", "6.11", 0, 6, none, endPast},   {"7", "8", 6, 6, startPast, endPast},
             {"1e20", "3", 6, 6, startPast, none}, {"6", "6", 6, 6, none, none},
             {"4", "2", 4, 4, none, none},         {"0.5", "6", 0.5, 6, none, none},
             {"abc", "5", 0, 5, notATime, none},   {"1,5", "5", 0, 5, notATime, none},
             {"-1", "5", 0, 5, notATime, none},    {"", "5", 0, 5, notATime, none},
             {"nan", "5", 0, 5, notATime, none},   {"inf", "5", 0, 5, notATime, none},
             {"00:03", "5", 0, 5, notATime, none}, {" 2", "5", 0, 5, notATime, none},
             {"2", "abc", 2, 6, none, notATime},   {"2", "", 2, 6, none, notATime},
             {"2", "-1", 2, 2, none, notATime},    {"2", "1e999", 2, 6, none, notATime},
         }) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end);
        model->editing()->setStartText(QString::fromUtf8(c.start));
        model->editing()->setEndText(QString::fromUtf8(c.end));
        EXPECT_EQ(model->editing()->rangeStart(), c.rangeStart);
        EXPECT_EQ(model->editing()->rangeEnd(), c.rangeEnd);
        EXPECT_EQ(model->editing()->startMessage(), c.startMessage);
        EXPECT_EQ(model->editing()->endMessage(), c.endMessage);
    }

    // Without a length there is no end to pass.
    auto unloaded = make(VideoTool::gif);
    unloaded->editing()->setEndText(QStringLiteral("1e20"));
    EXPECT_EQ(unloaded->editing()->endMessage(), QString());
}

// The request carries the typed numbers, not the clamped range. On the clip of 6 seconds "7" and
// "8" would both clamp to 6 and look empty, yet the run is accepted with 7 and 8.
TEST_F(ToolsModelTest, ARunUsesTheTimesAsTheFieldsShowThem)
{
    const QString range = QStringLiteral("Enter a valid start and end time in seconds.");
    struct Case {
        const char* start;
        const char* end;
        // Empty stands for a refusal by the model itself, where no request may reach the runner.
        // An unreadable end is refused here, although the range on the page falls back to the
        // clip's length.
        std::optional<std::pair<double, double>> request; // none: refused with the range message
    };
    for (VideoTool tool : {VideoTool::trimSplit, VideoTool::gif}) {
        // Times past the clip's end go to the run as typed: its check of the source refuses them.
        for (const Case& c : std::vector<Case>{{"1", "7.5", std::pair(1.0, 7.5)},
                                               {"0", "1e20", std::pair(0.0, 1e20)},
                                               {"2.5", "4", std::pair(2.5, 4.0)},
                                               {"7", "8", std::pair(7.0, 8.0)},
                                               {"5", "5", std::nullopt},
                                               {"9", "8", std::nullopt},
                                               {"abc", "4", std::nullopt},
                                               {"-1", "4", std::nullopt},
                                               {"1", "", std::nullopt}}) {
            SCOPED_TRACE(videotool::title(tool).toStdString() + ": " + c.start + " / " + c.end);
            // The runner belongs to the fixture, so requests of earlier cases would spoil the
            // count below.
            runner.requests.clear();
            player = nullptr;
            auto model = make(tool);
            chooseLoaded(*model, editortest::lumaClip25(), 6);
            model->editing()->setStartText(QString::fromUtf8(c.start));
            model->editing()->setEndText(QString::fromUtf8(c.end));
            model->start();
            // A refused case has no run to finish, and the callbacks in the runner, if there are
            // any, belong to an earlier model. It therefore skips the completion at the end of the
            // loop.
            if (!c.request) {
                EXPECT_EQ(model->run()->error(), range);
                EXPECT_TRUE(runner.requests.isEmpty());
                continue;
            }
            ASSERT_EQ(runner.requests.size(), 1) << model->run()->error().toStdString();
            EXPECT_EQ(runner.requests.first().start, c.request->first);
            EXPECT_EQ(runner.requests.first().end, c.request->second);
            // Ends the accepted run by the cancelled path before its model is destroyed, so that
            // each case begins with no run under way.
            VideoToolResult cancelled;
            cancelled.error = std::make_exception_ptr(CancellationError());
            runner.completed(cancelled);
        }
    }
}

TEST_F(ToolsModelTest, CanvasRatioAndFormatDetailFollowTheChoices)
{
    auto model = make(VideoTool::cropResize);
    // The ratio is width divided by height: portrait gives 1080 / 1920 = 0.5625. The two landscape
    // sizes share one ratio although their pixel counts differ.
    for (const auto& [canvas, ratio] :
         std::vector<std::pair<OutputCanvas, double>>{{OutputCanvas::portrait1080, 0.5625},
                                                      {OutputCanvas::square1080, 1.0},
                                                      {OutputCanvas::landscape1080, 16.0 / 9},
                                                      {OutputCanvas::landscape720, 16.0 / 9}}) {
        model->options()->setCanvas(canvas);
        EXPECT_DOUBLE_EQ(model->options()->canvasRatio(), ratio) << outputcanvas::title(canvas).toStdString();
    }

    auto compress = make(VideoTool::compress);
    const QString sameAsInput = QStringLiteral(
        "Same as input keeps the source container. Choose another format if the source container is unsupported.");
    struct Case {
        QString input;
        CompressionFormat format;
        CompressionCodec codec;
        // Empty when the container is to stay the same but there is no input, or its extension is
        // not one that can be kept.
        std::optional<QString> extension;
        bool codecChoice;
        QString detail;
    };
    // With "same as input" the container comes from the file name without regard to case, so
    // "a.MKV" gives "mkv". Where the container fixes the codec there is no choice, and the text
    // then ignores the codec that is set: FLV with HEVC chosen still speaks of H.264. An unknown
    // container such as wmv leaves the choice open and shows the hint to pick another format.
    const std::vector<Case> cases{
        {QString(), CompressionFormat::sameAsInput, CompressionCodec::h264, std::nullopt, true, sameAsInput},
        {QStringLiteral("/m/a.wmv"), CompressionFormat::sameAsInput, CompressionCodec::h264, std::nullopt, true,
         sameAsInput},
        {QStringLiteral("/m/a.MKV"), CompressionFormat::sameAsInput, CompressionCodec::hevc, QStringLiteral("mkv"),
         true, QStringLiteral("HEVC can make smaller files. H.264 works with more devices.")},
        {QStringLiteral("/m/a.mkv"), CompressionFormat::sameAsInput, CompressionCodec::h264, QStringLiteral("mkv"),
         true, QStringLiteral("H.264 offers broad playback compatibility.")},
        {QStringLiteral("/m/a.mp4"), CompressionFormat::webm, CompressionCodec::h264, QStringLiteral("webm"), false,
         QStringLiteral("WebM uses VP9 video and compatible audio. Encoding uses software and can take longer.")},
        {QStringLiteral("/m/a.mp4"), CompressionFormat::avi, CompressionCodec::h264, QStringLiteral("avi"), false,
         QStringLiteral("AVI uses MPEG-4 video and MP3 audio for older players.")},
        {QStringLiteral("/m/a.flv"), CompressionFormat::sameAsInput, CompressionCodec::hevc, QStringLiteral("flv"),
         false, QStringLiteral("FLV uses H.264 video and AAC audio for legacy workflows.")},
    };
    for (const Case& c : cases) {
        // An empty text in the table means no input at all, not an input with an empty path. The
        // other paths need not exist, because the expected answers follow from their extensions.
        compress->setInputs(c.input.isEmpty() ? QStringList() : QStringList{c.input});
        compress->compression()->setFormat(c.format);
        compress->compression()->setCodec(c.codec);
        EXPECT_EQ(compress->compression()->containerExtension(), c.extension) << c.input.toStdString();
        EXPECT_EQ(compress->compression()->supportsCodecChoice(), c.codecChoice) << c.input.toStdString();
        EXPECT_EQ(compress->compression()->formatDetail(), c.detail) << c.input.toStdString();
    }
}

// Two probes overlap here, and only the one for the current first input may fill in the details.
// The answers carry different sizes, 111 for the slow file and 222 for the fast one, so a mix-up
// would show in the file size.
TEST_F(ToolsModelTest, TheProbeFollowsTheFirstInputAndALateAnswerForAnEarlierFileIsDropped)
{
    auto model = make(VideoTool::compress);
    std::promise<void> release;
    // The inspector is stored as a copyable callable and copied into work for other threads. A
    // shared future can be copied along with it, which a plain future cannot.
    std::shared_future<void> gate = release.get_future().share();
    // The slow probe blocks its worker until the gate opens, so the order of the answers is fixed
    // by the test and not by timing. The fast probe needs a second worker meanwhile.
    model->setInspector([gate](const QString& path) {
        if (path.endsWith(QLatin1String("slow.mp4")))
            gate.wait();
        return probeOf(path.endsWith(QLatin1String("slow.mp4")) ? 111 : 222);
    });
    int compressionChanges = 0;
    QObject::connect(model.get()->compression(), &CompressionOptionsModel::derivedChanged,
                     [&] { ++compressionChanges; });

    model->setInputs({QStringLiteral("/media/slow.mp4")});
    EXPECT_FALSE(model->compression()->activeInfo());
    EXPECT_FALSE(model->compression()->plan());
    // Taking a new input already announces a change, before any answer has come, so the page can
    // drop the details of the previous file at once.
    EXPECT_GT(compressionChanges, 0);
    model->setInputs({QStringLiteral("/media/fast.mp4")});
    // The first probe is still blocked at this point, so details can only have come from the
    // second file.
    ASSERT_TRUE(waitUntil([&] { return model->compression()->info().has_value(); }));
    EXPECT_EQ(model->compression()->info()->fileSize, 222);
    EXPECT_TRUE(model->compression()->plan());
    EXPECT_FALSE(model->compression()->planMessage());

    // The first file's answer arrives last and is dropped.
    release.set_value();
    // Both steps are needed for the check below to mean something: the wait ensures that the late
    // answer has been posted, and sending the posted events lets the model receive it. Without
    // them the size would be 222 simply because nothing had arrived yet.
    ASSERT_TRUE(platform::WorkerPool::waitForDone(20000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model->compression()->info()->fileSize, 222);

    // A planner refusal shows as the plan message, and as no plan.
    model->compression()->setUsesTargetSize(true);
    // A readable number below the smallest accepted target. The probe details are present, so the
    // missing plan comes from the planner's refusal alone.
    model->compression()->setTargetSizeText(QStringLiteral("0.5"));
    EXPECT_FALSE(model->compression()->plan());
    EXPECT_EQ(model->compression()->planMessage(), QStringLiteral("Enter a target size of at least 1 MB."));

    // A failed probe leaves no details but says why, until the first input changes; other tools never
    // probe.
    model->setInspector([](const QString& path) -> ConversionMediaInfo {
        // The probe reports failure by throwing on its worker. The model has to catch that there
        // and bring the message over to this thread as infoError.
        if (path.endsWith(QLatin1String("broken.mp4")))
            throw DownloadError::commandFailed(QStringLiteral("This file does not contain readable media."));
        return probeOf(333);
    });
    EXPECT_TRUE(model->compression()->infoError().isEmpty());
    model->setInputs({QStringLiteral("/media/broken.mp4")});
    ASSERT_TRUE(platform::WorkerPool::waitForDone(20000));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(model->compression()->info());
    // There is no plan either, but the reason is given by infoError alone. The plan message is for
    // refusals by the planner, which never ran without details.
    EXPECT_FALSE(model->compression()->planMessage());
    EXPECT_EQ(model->compression()->infoError(), "This file does not contain readable media.");
    model->setInputs({QStringLiteral("/media/fast.mp4")});
    // Checked before the new probe can have been delivered: the old error goes with the old file
    // and does not wait for the next answer.
    EXPECT_TRUE(model->compression()->infoError().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return model->compression()->info().has_value(); }));
    EXPECT_TRUE(model->compression()->infoError().isEmpty());

    auto speed = make(VideoTool::speed);
    speed->setInputs({QStringLiteral("/media/fast.mp4")});
    // Waiting first makes sure that a probe, had one been started for this tool, would have
    // finished before the check.
    ASSERT_TRUE(platform::WorkerPool::waitForDone(20000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(speed->compression(), nullptr); // nothing to probe for
}

// --- validation and the request ---

TEST_F(ToolsModelTest, StartChecksThePageInOrderAndStopsAtTheFirstProblem)
{
    const QString clip = editortest::lumaClip25();
    const QString range = QStringLiteral("Enter a valid start and end time in seconds.");
    struct Case {
        const char* name;
        VideoTool tool;
        // Brings the page into the state that the case is about. It gets the fixture as well,
        // because loading a clip goes through the fixture's player.
        std::function<void(ToolsModelTest&, VideoToolsModel&)> setUp;
        QString message;
    };
    // Captured by copy in the cases that need a loaded page and something more. The length of 12
    // seconds keeps all the times used below inside the clip.
    const auto loaded = [clip](ToolsModelTest& test, VideoToolsModel& model) { test.chooseLoaded(model, clip, 12); };
    // Where a page has several problems, the expected message belongs to the one that is checked
    // first. Missing input comes before a missing subtitle file, and a bad segment length comes
    // before a bad range. Changing the order of the checks in start() would change what these
    // cases show.
    const std::vector<Case> cases{
        {"no input, merge", VideoTool::merge, [](auto&, auto& m) { m.setSecondary(QString()); },
         QStringLiteral("Choose a video first.")},
        {"no input, subtitles without a file", VideoTool::subtitles, [](auto&, auto&) {},
         QStringLiteral("Choose a video first.")},
        {"preview loading", VideoTool::trimSplit, [clip](auto&, auto& m) { m.setInputs({clip}); },
         QStringLiteral("Wait for the preview to finish loading before exporting.")},
        {"no soundtrack", VideoTool::replaceAudio, loaded, QStringLiteral("Choose a replacement audio file.")},
        {"no subtitle file", VideoTool::subtitles, loaded, QStringLiteral("Choose a subtitle file.")},
        {"one clip to merge", VideoTool::merge, [clip](auto&, auto& m) { m.setInputs({clip}); },
         QStringLiteral("Choose at least two videos to merge.")},
        {"probe not arrived", VideoTool::compress,
         [clip](auto&, auto& m) {
             // A probe that throws leaves the page without details for good, so the case does not
             // depend on timing. The player is never told to finish loading here either, yet the
             // message is about the details: on this page an unfinished preview is not the first
             // complaint.
             m.setInspector([](const QString&) -> ConversionMediaInfo { throw std::runtime_error("no"); });
             m.setInputs({clip});
         },
         QStringLiteral("Wait for the video details to load.")},
        {"planner refuses", VideoTool::compress,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             m.compression()->setUsesTargetSize(true);
             // Zero is a readable number but lies below the smallest target, so it is the planner
             // that refuses and its own text is shown.
             m.compression()->setTargetSizeText(QStringLiteral("0"));
         },
         QStringLiteral("Enter a target size of at least 1 MB.")},
        {"gif empty range", VideoTool::gif,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             m.editing()->setStartText(QStringLiteral("3"));
             // Start and end are both valid numbers here. The range is refused because it is
             // empty, as the end must lie after the start.
             m.editing()->setEndText(QStringLiteral("3"));
         },
         range},
        {"gif start not a number", VideoTool::gif,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             m.editing()->setStartText(QStringLiteral("three"));
         },
         range},
        {"trim reversed range", VideoTool::trimSplit,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             m.editing()->setStartText(QStringLiteral("4"));
             m.editing()->setEndText(QStringLiteral("2"));
         },
         range},
        {"parts of length 0 with a bad range too", VideoTool::trimSplit,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             m.options()->setTrimMode(TrimMode::splitIntoParts);
             m.options()->setSegmentText(QStringLiteral("0"));
             // A second problem on purpose: the range is unreadable too, but the segment length is
             // reported.
             m.editing()->setStartText(QStringLiteral("x"));
         },
         QStringLiteral("Enter a segment length greater than zero.")},
        {"markers mode without markers", VideoTool::trimSplit,
         [loaded](auto& t, auto& m) {
             loaded(t, m);
             // Only the mode is changed and no marker is set. Through the page this state needs a
             // direct choice of the mode, since adding a marker switches to it by itself.
             m.options()->setTrimMode(TrimMode::splitAtMarkers);
         },
         QStringLiteral("Move the playhead and add a split marker first.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner.requests.clear();
        player = nullptr;
        auto model = make(c.tool);
        c.setUp(*this, *model);
        // An older message is put in place first, so the check shows that the refusal replaces it.
        model->run()->setError(QStringLiteral("earlier"));
        model->start();
        EXPECT_EQ(model->run()->error(), c.message);
        // A refusal must leave no trace of a run: nothing is handed to the runner, and the phase
        // and progress stay as they are on an idle page.
        EXPECT_TRUE(runner.requests.isEmpty());
        EXPECT_FALSE(model->run()->isRunning());
        EXPECT_EQ(model->run()->phase(), "");
        EXPECT_FALSE(model->run()->progress());
    }
}

TEST_F(ToolsModelTest, ARunFreezesThePageIntoTheRequestAndAPressDuringItChangesNothing)
{
    auto model = make(VideoTool::speed);
    const QString clip = editortest::lumaClip25();
    chooseLoaded(*model, clip, 12);
    // Both range texts are unusable, yet the speed tool starts. It does not use the range, so it
    // is not refused for it, and the request carries -1 for both times.
    model->editing()->setStartText(QStringLiteral("soon"));
    model->editing()->setEndText(QString());
    model->options()->setSpeed(2.0);
    model->setOutputDirectory(QStringLiteral("/out"));
    model->run()->setError(QStringLiteral("earlier"));
    model->start();
    ASSERT_EQ(runner.requests.size(), 1);
    // A reference into the runner's list. It stays valid here because the later press must not add
    // another request.
    const VideoToolRequest& request = runner.requests.first();
    EXPECT_EQ(request.tool, VideoTool::speed);
    EXPECT_EQ(request.inputs, QStringList{clip});
    EXPECT_EQ(request.destination, "/out");
    EXPECT_EQ(request.speed, 2.0);
    EXPECT_EQ(request.start, -1);
    EXPECT_EQ(request.end, -1);
    // The default segment text "60" is carried as a number, even though this tool does not split
    // anything.
    EXPECT_EQ(request.trim.segmentLength, 60);
    EXPECT_FALSE(request.secondary);
    EXPECT_TRUE(model->run()->isRunning());
    EXPECT_EQ(model->run()->phase(), "Preparing");
    // A run begins with a progress of 0.0, not an empty one, so the page has a bar to show before
    // the first report.
    EXPECT_EQ(model->run()->progress(), 0.0);
    EXPECT_TRUE(model->run()->error().isEmpty());

    // Later edits do not reach the run; pressing run again does nothing at all.
    model->options()->setSpeed(3.0);
    // With no input a press would normally be answered with "Choose a video first.". That the
    // error stays empty shows that a press during a run is dropped before any check of the page.
    model->setInputs({});
    model->start();
    EXPECT_EQ(runner.requests.size(), 1);
    EXPECT_TRUE(model->run()->error().isEmpty());
    EXPECT_EQ(model->run()->phase(), "Preparing");
}

// The model is not told what a child is for. It works out the phase from the tool, the settings
// and how many children the run has launched so far.
TEST_F(ToolsModelTest, PhasesFollowTheLaunchedChildrenOfEachKindOfRun)
{
    struct Case {
        const char* name;
        VideoTool tool;
        bool targetSize;
        bool accurate;
        int launches;
        QStringList phases;              // after start and after each launch, then after success
        QList<double> progressAfterEach; // progress after each launch (a report of 0.4 precedes each)
    };
    // The plain compress case and the fallback case have the same settings and differ only in the
    // number of launches. A second child in a run planned as a single pass means that encoding
    // starts over in software, so progress drops from 0.4 to 0.0. In a run with two passes the
    // second child is expected and progress stays at 0.4. The two children of a GIF share one
    // phase.
    const std::vector<Case> cases{
        {"single", VideoTool::removeAudio, false, false, 1, {"Preparing", "Processing", "Finished"}, {0.4}},
        {"gif palette and picture",
         VideoTool::gif,
         false,
         false,
         2,
         {"Preparing", "Processing", "Processing", "Finished"},
         {0.4, 0.4}},
        {"compress", VideoTool::compress, false, false, 1, {"Preparing", "Compressing", "Finished"}, {0.4}},
        {"hardware then software",
         VideoTool::compress,
         false,
         false,
         2,
         {"Preparing", "Compressing", QStringLiteral("Compressing · software fallback"), "Finished"},
         {0.4, 0.0}},
        {"two passes",
         VideoTool::compress,
         true,
         true,
         2,
         {"Preparing", QStringLiteral("Measuring · pass 1 of 2"), QStringLiteral("Compressing · pass 2 of 2"),
          "Finished"},
         {0.4, 0.4}},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player = nullptr;
        auto model = make(c.tool);
        chooseLoaded(*model, editortest::lumaClip25(), 12);
        // Null for the tools without compression settings, whose cases skip this block.
        if (CompressionOptionsModel* compression = model->compression()) {
            compression->setUsesTargetSize(c.targetSize);
            compression->setAccurateSize(c.accurate);
            // Matters only in the case with a target size, where it must be a target that the
            // planner accepts for the probed clip. In the other cases the text is set but not
            // used.
            compression->setTargetSizeText(QStringLiteral("20"));
        }
        model->editing()->setStartText(QStringLiteral("0"));
        model->editing()->setEndText(QStringLiteral("2"));
        QStringList phases;
        model->start();
        ASSERT_TRUE(model->run()->isRunning());
        phases << model->run()->phase();
        QList<double> progressAfterEach;
        std::vector<std::shared_ptr<platform::ProcessHandle>> children;
        for (int i = 0; i < c.launches; ++i) {
            // The report comes before the launch so that a reset made by the launch can be seen
            // afterwards. In the opposite order the fallback case would read 0.4 as well.
            runner.progress(0.4, 1000 * (i + 1));
            children.push_back(sleeper());
            runner.launched(children.back());
            phases << model->run()->phase();
            // An empty progress is turned into -1, a value that no case expects, so losing it
            // would fail the comparison.
            progressAfterEach << model->run()->progress().value_or(-1);
            EXPECT_FALSE(children.back()->terminationRequested());
        }
        runner.progress(0.9, 5000);
        // The size is that of the latest report, not a sum over the children.
        EXPECT_EQ(model->run()->outputBytes(), 5000);
        const QString output = folder.filePath(QStringLiteral("out.mp4"));
        // A null error marks success. The model then sets progress to 1.0 on its own, although the
        // last report was 0.9.
        runner.completed(VideoToolResult{{output}, nullptr});
        phases << model->run()->phase();
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(progressAfterEach, c.progressAfterEach);
        EXPECT_FALSE(model->run()->isRunning());
        EXPECT_EQ(model->run()->progress(), 1.0);
        EXPECT_EQ(model->run()->results(), QStringList{output});
        EXPECT_TRUE(model->run()->error().isEmpty());
        // These children only stand in for ffmpeg and do no work that ends with the run, so the
        // test stops them itself.
        for (const auto& child : children)
            child->terminate();
    }
}

TEST_F(ToolsModelTest, CancelStopsTheChildBeforeOrAfterItsLaunchAndShowsCancelled)
{
    for (bool beforeLaunch : {true, false}) {
        SCOPED_TRACE(beforeLaunch ? "before launch" : "after launch");
        auto model = make(VideoTool::removeAudio);
        // Without a run there is nothing to cancel, and the page must not get stuck in the
        // cancelling state.
        model->cancel(); // idle: nothing
        EXPECT_FALSE(model->run()->isCancelling());
        EXPECT_EQ(model->run()->phase(), "");
        // The player is not told to finish loading, and the run starts all the same: removing
        // audio does not depend on the preview.
        model->setInputs({editortest::lumaClip25()});
        model->start();
        const auto child = sleeper();
        if (!beforeLaunch)
            runner.launched(child);
        model->cancel();
        // Cancelling is only a request. The run counts as running until the runner reports its
        // end, so a new run cannot start while the old child is still going down.
        EXPECT_TRUE(model->run()->isCancelling());
        EXPECT_TRUE(model->run()->isRunning());
        EXPECT_EQ(model->run()->phase(), "Cancelling");
        if (beforeLaunch) {
            // The model does not know this child yet. The cancellation is remembered and applied
            // as soon as the child is handed over.
            EXPECT_FALSE(child->terminationRequested());
            runner.launched(child);
        }
        EXPECT_TRUE(child->terminationRequested());
        // The launch after the cancellation must not bring back "Processing", which a launch sets
        // in a normal run.
        EXPECT_EQ(model->run()->phase(), "Cancelling");
        // A second child of the same run (a later pass) is stopped on arrival too.
        const auto second = sleeper();
        runner.launched(second);
        EXPECT_TRUE(second->terminationRequested());
        // The outcome comes from the runner, and only then do the flags fall back and the message
        // appear. Progress becomes empty, unlike the 1.0 left behind by a success.
        runner.completed(VideoToolResult{{}, std::make_exception_ptr(CancellationError())});
        EXPECT_FALSE(model->run()->isRunning());
        EXPECT_FALSE(model->run()->isCancelling());
        EXPECT_EQ(model->run()->error(), "Cancelled.");
        EXPECT_FALSE(model->run()->progress());
        EXPECT_EQ(model->run()->phase(), "");
        EXPECT_TRUE(model->run()->results().isEmpty());
    }
}

TEST_F(ToolsModelTest, AFailureShowsItsOwnMessageNeverCancelled)
{
    auto model = make(VideoTool::removeAudio);
    model->setInputs({editortest::lumaClip25()});
    model->start();
    runner.launched(sleeper());
    runner.progress(0.5, 2048);
    runner.completed(VideoToolResult{{},
                                     std::make_exception_ptr(DownloadError::commandFailed(
                                         QStringLiteral("Invalid data found when processing input")))});
    // The text of the error is shown unchanged. Only a cancellation error is turned into the fixed
    // word "Cancelled.".
    EXPECT_EQ(model->run()->error(), "Invalid data found when processing input");
    EXPECT_FALSE(model->run()->progress());
    // The size of what was written stays after a failure, while progress and phase are cleared.
    EXPECT_EQ(model->run()->outputBytes(), 2048);
    EXPECT_EQ(model->run()->phase(), "");
    EXPECT_TRUE(model->run()->results().isEmpty());
    EXPECT_FALSE(model->run()->isRunning());
}

// The page brings the run's card into view at every answer to a press and at every end, also when a
// refusal repeats the message already shown (no value changes then).
TEST_F(ToolsModelTest, EveryAnswerToAPressAndEveryEndIsReported)
{
    auto model = make(VideoTool::removeAudio);
    QStringList reports; // the error at each report, or "running"
    // The state is read while the signal is being delivered, so it must already be up to date when
    // the signal is sent. Otherwise the list would hold the state from before the press.
    QObject::connect(model->run(), &ToolRunModel::reported, [&] {
        reports << (model->run()->isRunning() ? QStringLiteral("running") : model->run()->error());
    });
    // Two presses on an empty page give the same message twice. The error does not change the
    // second time, so a signal tied to a change of value would miss that answer.
    model->start();
    model->start();
    model->setInputs({editortest::lumaClip25()});
    model->start();
    model->start(); // pressed during the run: no answer
    runner.completed(VideoToolResult{{QStringLiteral("/out/a.mp4")}, nullptr});
    model->start();
    runner.completed(VideoToolResult{{}, std::make_exception_ptr(CancellationError())});
    // Six reports for five presses and two ends, because the press during the run gives none. The
    // empty text is the successful end, which leaves no error behind.
    EXPECT_EQ(reports,
              QStringList({"Choose a video first.", "Choose a video first.", "running", "", "running", "Cancelled."}));
}

// The runner keeps its callbacks after the model is gone, so they have to work without it: a child
// that arrives late must still be stopped, since nobody else is left to do it.
TEST_F(ToolsModelTest, ReleasingAModelStopsItsRunEvenAChildLaunchedAfterwards)
{
    for (bool launchedBefore : {true, false}) {
        SCOPED_TRACE(launchedBefore ? "child running" : "child not yet launched");
        auto model = make(VideoTool::speed);
        model->setInputs({editortest::lumaClip25()});
        model->start();
        const auto child = sleeper();
        if (launchedBefore)
            runner.launched(child);
        // Destroying the model takes the place of a cancel. No completion has been reported yet,
        // so the run is still active here.
        model.reset();
        if (!launchedBefore)
            runner.launched(child);
        EXPECT_TRUE(child->terminationRequested());
        // The late outcome finds nobody and changes nothing.
        runner.progress(0.5, 10);
        // Called on the callbacks of a destroyed model. They must notice that it is gone and not
        // touch it.
        runner.completed(VideoToolResult{{}, std::make_exception_ptr(CancellationError())});
    }
}

// --- editing ---

TEST_F(ToolsModelTest, PanelsChooseInputsSecondaryAndFolderAndACancelledPanelChangesNothing)
{
    auto merge = make(VideoTool::merge);
    panels->files = QStringList{QStringLiteral("/m/a.mp4"), QStringLiteral("/m/b.mp4")};
    merge->chooseInputs();
    // Put there so the next choice can be seen to clear it: picking new inputs answers the old
    // message.
    merge->run()->setError(QStringLiteral("shown"));
    panels->files = QStringList{QStringLiteral("/m/c.mp4"), QStringLiteral("/m/a.mp4"), QStringLiteral("/m/d.mp4")};
    merge->chooseInputs();
    // A merge adds to its list, keeps the order and skips files it already has: a and b plus c, a
    // and d give a, b, c, d.
    EXPECT_EQ(merge->inputs(), (QStringList{"/m/a.mp4", "/m/b.mp4", "/m/c.mp4", "/m/d.mp4"}));
    EXPECT_TRUE(merge->run()->error().isEmpty());

    auto trim = make(VideoTool::trimSplit);
    panels->files = QStringList{QStringLiteral("/m/a.mp4")};
    trim->chooseInputs();
    panels->files = QStringList{QStringLiteral("/m/b.mp4")};
    trim->chooseInputs();
    // A tool for a single video replaces its input instead of adding to it.
    EXPECT_EQ(trim->inputs(), QStringList{"/m/b.mp4"});

    auto subtitles = make(VideoTool::subtitles);
    panels->files = QStringList{QStringLiteral("/m/captions.srt")};
    subtitles->run()->setError(QStringLiteral("Choose a subtitle file."));
    subtitles->chooseSecondary();
    EXPECT_EQ(subtitles->secondary(), "/m/captions.srt");
    EXPECT_TRUE(subtitles->run()->error().isEmpty());
    auto audio = make(VideoTool::replaceAudio);
    // Called only for the title of its panel, which is checked in the list below. The file that
    // the fake returns is still the one from the subtitle step.
    audio->chooseSecondary();

    panels->folder = QStringLiteral("/out/here");
    // Kept because the folder panel opens at the current output folder, which the fake notes after
    // "folder:".
    const QString before = audio->outputDirectory();
    audio->run()->setError(QStringLiteral("kept"));
    audio->chooseOutputDirectory();
    EXPECT_EQ(audio->outputDirectory(), "/out/here");
    // Unlike a choice of input or secondary file, a new output folder leaves the message in place.
    EXPECT_EQ(audio->run()->error(), "kept");

    EXPECT_EQ(panels->asked,
              (QStringList{"Add videos (several)", "Add videos (several)", "Choose video (one)", "Choose video (one)",
                           "Choose subtitles (one)", "Choose audio (one)", QStringLiteral("folder:") + before}));

    // Cancelled panels: nothing changes, not even the message.
    panels->files.reset();
    panels->folder.reset();
    // The secondary panel is called on merge and trim as well, so a cancelled panel is shown to be
    // harmless on pages that have no second file too.
    for (VideoToolsModel* model : {merge.get(), trim.get(), subtitles.get()}) {
        model->run()->setError(QStringLiteral("kept"));
        const QStringList inputs = model->inputs();
        const QString secondary = model->secondary();
        const QString folder = model->outputDirectory();
        model->chooseInputs();
        model->chooseSecondary();
        model->chooseOutputDirectory();
        EXPECT_EQ(model->inputs(), inputs);
        EXPECT_EQ(model->secondary(), secondary);
        EXPECT_EQ(model->outputDirectory(), folder);
        EXPECT_EQ(model->run()->error(), "kept");
    }
}

TEST_F(ToolsModelTest, ANewFileResetsRangeCropAndMarkersOnce)
{
    // A fresh selection covers the whole clip for a trim but at most the first 5 seconds for a
    // GIF. With a clip of 12.5 seconds that gives "12.500" and "5.000".
    for (const auto& [tool, endText] :
         std::vector<std::pair<VideoTool, QString>>{{VideoTool::gif, "5.000"}, {VideoTool::trimSplit, "12.500"}}) {
        SCOPED_TRACE(endText.toStdString());
        player = nullptr;
        auto model = make(tool);
        // These edits are made before a file is chosen, so the load has something to reset.
        // Without them the defaults would pass the checks below by themselves.
        model->editing()->setStartText(QStringLiteral("1"));
        model->editing()->setCropX(0.1);
        model->editing()->setCropZoom(2);
        model->editing()->setSplitTimes({3.0});
        chooseLoaded(*model, editortest::lumaClip25(), 12.5);
        EXPECT_EQ(model->editing()->startText(), "0");
        EXPECT_EQ(model->editing()->endText(), endText);
        EXPECT_EQ(model->editing()->cropX(), 0.5);
        EXPECT_EQ(model->editing()->cropZoom(), 1.0);
        EXPECT_TRUE(model->editing()->splitTimes().isEmpty());

        // The page is shown again for the same file: the user's choices stay.
        model->editing()->setStartText(QStringLiteral("2"));
        model->editing()->setCropY(0.2);
        model->editing()->setSplitTimes({4.0});
        // Stands for coming back to the page. The input is the same as before, so this must not
        // count as a new file and the reset must not run a second time.
        model->refreshEditor();
        ASSERT_TRUE(waitUntil([&] { return !model->editor()->isLoading(); }, 20000));
        EXPECT_EQ(model->editing()->startText(), "2");
        EXPECT_EQ(model->editing()->cropY(), 0.2);
        EXPECT_EQ(model->editing()->splitTimes(), QList<double>{4.0});
    }
}

// A handle moves one end only and writes it back as text with three decimals. The other end is
// read from its field as it stands.
TEST_F(ToolsModelTest, RangeHandlesKeepTheirGapAndStayInsideTheClip)
{
    auto model = make(VideoTool::trimSplit);
    chooseLoaded(*model, editortest::lumaClip25(), 20);
    struct Case {
        const char* start;
        const char* end;
        bool moveStart;
        double seconds;
        const char* expected;
    };
    // The handles stay 0.05 seconds apart and inside the clip. Moving the start to 8 with the end
    // at 5 gives 4.950, and moving the end to 1 with the start at 3 gives 3.050. An unreadable
    // start counts as 0, so an end moved to 0 becomes 0.050. The value 1.23456 is rounded to
    // 1.235.
    for (const Case& c : std::vector<Case>{{"0", "5", true, 8, "4.950"},
                                           {"0", "5", true, -2, "0.000"},
                                           {"0", "5", true, 1.23456, "1.235"},
                                           {"3", "10", false, 1, "3.050"},
                                           {"x", "10", false, 1, "1.000"},
                                           {"x", "10", false, 0, "0.050"},
                                           {"3", "10", false, 30, "20.000"}}) {
        model->editing()->setStartText(QString::fromUtf8(c.start));
        model->editing()->setEndText(QString::fromUtf8(c.end));
        if (c.moveStart) {
            model->setRangeStart(c.seconds);
            EXPECT_EQ(model->editing()->startText(), c.expected) << c.seconds;
        } else {
            model->setRangeEnd(c.seconds);
            EXPECT_EQ(model->editing()->endText(), c.expected) << c.seconds;
        }
    }
}

TEST_F(ToolsModelTest, SplitMarkersAreAddedAtThePlayheadKeepingTheirMargins)
{
    auto model = make(VideoTool::trimSplit);
    chooseLoaded(*model, editortest::lumaClip25(), 10);
    // addSplit takes its time from the playhead, so the seek has to come first.
    const auto splitAt = [&](double t) {
        model->editor()->seek(t, false);
        model->addSplit();
    };
    // Both times are too near an edge of the 10 second clip, 0.03 from the start and 0.02 from the
    // end. No marker is set, and the trim mode stays as it was.
    splitAt(0.03);
    splitAt(9.98);
    EXPECT_TRUE(model->editing()->splitTimes().isEmpty());
    EXPECT_EQ(model->options()->trimMode(), TrimMode::trimClip);
    splitAt(6);
    splitAt(2);
    splitAt(6.04);
    // Markers are kept sorted whatever the order they were added in. The one at 6.04 is dropped
    // because it lies only 0.04 from the marker at 6.
    EXPECT_EQ(model->editing()->splitTimes(), (QList<double>{2, 6}));
    // Accepting a marker also switches the mode, so that a run started next will use it.
    EXPECT_EQ(model->options()->trimMode(), TrimMode::splitAtMarkers);

    // While running, handles and the split button change nothing.
    model->start();
    // The run has to be active for the next calls to mean anything: 4 is a valid place for a
    // marker and would be accepted on an idle page.
    ASSERT_TRUE(model->run()->isRunning());
    splitAt(4);
    model->setRangeStart(1);
    model->setRangeEnd(3);
    EXPECT_EQ(model->editing()->splitTimes(), (QList<double>{2, 6}));
    EXPECT_EQ(model->editing()->startText(), "0");
    EXPECT_EQ(model->editing()->endText(), "10.000");
}

// --- recent compression outputs ---

namespace {

// Builds an entry whose path, date and size all follow from n, so entries in a list can be told
// apart. Passing an empty original size gives an entry whose source size is unknown.
RecentCompressionOutput entry(int n, std::optional<qint64> original = 1000)
{
    RecentCompressionOutput output;
    output.id = QUuid::createUuid();
    output.path = QStringLiteral("/out/clip %1.mp4").arg(n);
    // Steps of 1.5 seconds give odd entries half a second, so a date format that dropped the
    // fraction would fail the round trip.
    output.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000 + n * 1500, Qt::UTC);
    output.bytes = 100 + n;
    output.originalBytes = original;
    output.quality = QStringLiteral("Default");
    return output;
}

// Writes the bytes as they are, past the encoder, so that damaged data can be stored too. It has
// to run before the model is built, because that is when the list is read.
void storeRaw(const QByteArray& data)
{
    platform::SettingsStore::shared().setValue(recentcompressionoutputs::settingsKey(), data);
}

} // namespace

TEST_F(ToolsModelTest, StoredOutputsRoundTripInTheirStoredForm)
{
    const QList<RecentCompressionOutput> outputs{entry(1), entry(2, std::nullopt)};
    const QByteArray data = recentcompressionoutputs::encode(outputs);
    const QJsonArray array = QJsonDocument::fromJson(data).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject first = array.at(0).toObject();
    // The id is stored in upper case without braces, while QUuid by itself writes lower case with
    // braces.
    EXPECT_EQ(first.value("id").toString(), outputs[0].id.toString(QUuid::WithoutBraces).toUpper());
    // The date is stored as seconds with a fraction, 978307200 less than the Unix time: entry 1
    // becomes 721692801.5.
    EXPECT_DOUBLE_EQ(first.value("createdAt").toDouble(), 1700000001.5 - 978307200);
    EXPECT_EQ(first.value("bytes").toInteger(), 101);
    EXPECT_EQ(first.value("originalBytes").toInteger(), 1000);
    // An unknown source size is left out when writing. Reading also accepts null for it, as the
    // next data shows.
    EXPECT_FALSE(array.at(1).toObject().contains("originalBytes"));
    // The data is compact JSON on a single line.
    EXPECT_FALSE(data.contains('\n'));
    EXPECT_EQ(recentcompressionoutputs::decode(data), outputs);

    // Written by the other platform: lower-case id, members in another order, null source size, unknown member.
    const QByteArray foreign =
        R"([{"quality":"Target size","extra":1,"bytes":5,"originalBytes":null,)"
        R"("createdAt":722700000.25,"path":"/x.mp4","id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}])";
    const auto decoded = recentcompressionoutputs::decode(foreign);
    // Decoding gives an optional list, so data that cannot be read is told apart from a list that
    // is merely empty.
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->at(0).id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_FALSE(decoded->at(0).originalBytes);
    // The same shift in the other direction: 722700000.25 + 978307200 is 1701007200.25 seconds, or
    // 1701007200250 milliseconds. The quarter second has to survive.
    EXPECT_EQ(decoded->at(0).createdAt.toMSecsSinceEpoch(), qint64(1701007200250));
}

TEST_F(ToolsModelTest, BadStoredDataLoadsAsAnEmptyListAndStaysUntilTheNextSave)
{
    // One kind of damage each: no JSON, an object in place of the list, an id that is no UUID, a
    // missing size, a size given as text, and an element that is no object.
    for (const char* bad :
         {"not json", "{}", R"([{"id":"nope","path":"/a","createdAt":1,"bytes":1,"quality":"q"}])",
          R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","path":"/a","createdAt":1,"quality":"q"}])",
          R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","path":"/a","createdAt":1,"bytes":"1","quality":"q"}])",
          "[1]"}) {
        storeRaw(QByteArray(bad));
        VideoToolsModel model(VideoTool::compress);
        EXPECT_TRUE(model.recentOutputs().isEmpty()) << bad;
        // Loading must not write. The unreadable bytes stay as they were, so merely opening the
        // page does not destroy them.
        EXPECT_EQ(platform::SettingsStore::shared().value(recentcompressionoutputs::settingsKey()).toByteArray(),
                  QByteArray(bad));
    }
}

TEST_F(ToolsModelTest, CompressRunsAddTheirOutputsNewestFirstKeepThirtyAndClearingRemovesTheKey)
{
    QList<RecentCompressionOutput> forty;
    for (int n = 0; n < 40; ++n)
        forty << entry(n);
    // More entries than the model keeps, which shows that the limit is applied on loading as well
    // as on adding.
    storeRaw(recentcompressionoutputs::encode(forty));
    auto model = make(VideoTool::compress);
    EXPECT_EQ(model->recentOutputs(), forty.mid(0, 30));

    QTemporaryDir folder;
    QStringList outputs;
    for (const char* name : {"part 1.mp4", "part 2.mp4", "part 3.mp4"}) {
        outputs << folder.filePath(QString::fromUtf8(name));
        QFile file(outputs.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(777, 'x'));
    }
    // Named as an output but never created, to show what is remembered for a file that is no
    // longer there.
    outputs << folder.filePath(QStringLiteral("gone.mp4"));
    chooseLoaded(*model, editortest::lumaClip25(), 12);
    model->compression()->setUsesTargetSize(true);
    model->compression()->setTargetSizeText(QStringLiteral("20"));
    // A quality is chosen as well, but with a target size in use the entries are labelled "Target
    // size" and not by this quality.
    model->compression()->setQuality(CompressionQuality::veryHigh);
    model->start();
    ASSERT_EQ(runner.requests.size(), 1);
    runner.launched(sleeper());
    runner.completed(VideoToolResult{outputs, nullptr});

    const QList<RecentCompressionOutput> recent = model->recentOutputs();
    ASSERT_EQ(recent.size(), 30);
    // The outputs of one run keep their own order at the head of the list, so "part 1" comes first
    // and is not pushed down by "part 2".
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recent[i].path, outputs[i]);
        EXPECT_EQ(recent[i].quality, "Target size");
        // The source size comes from the probe answer that make sets up.
        EXPECT_EQ(recent[i].originalBytes, 50000000);
        EXPECT_FALSE(recent[i].id.isNull());
    }
    EXPECT_EQ(recent[0].bytes, 777);
    EXPECT_TRUE(recent[0].exists());
    // A missing file is still remembered, with a size of 0. Its exists() looks for the file and
    // says no.
    EXPECT_EQ(recent[3].bytes, 0);
    EXPECT_FALSE(recent[3].exists());
    // Four new entries leave room for 26 old ones under the limit of 30, so the oldest four of
    // those shown before fall off the end.
    EXPECT_EQ(recent.mid(4), forty.mid(0, 26));
    // Kept across a restart.
    EXPECT_EQ(VideoToolsModel(VideoTool::compress).recentOutputs(), recent);

    model->clearRecentOutputs();
    EXPECT_TRUE(model->recentOutputs().isEmpty());
    // Clearing removes the key itself instead of storing an empty list.
    EXPECT_FALSE(platform::SettingsStore::shared().contains(recentcompressionoutputs::settingsKey()));
    EXPECT_TRUE(VideoToolsModel(VideoTool::compress).recentOutputs().isEmpty());
}

TEST_F(ToolsModelTest, ATargetSizeRunSaysWhenItsOutputCameOutLarger)
{
    QTemporaryDir folder;
    // Makes a file of an exact size by resizing it, without writing any data. The size is part of
    // the name, so the cases do not share a file.
    auto output = [&folder](qint64 bytes) {
        const QString path = folder.filePath(QStringLiteral("out-%1.avi").arg(bytes));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(bytes));
        return path;
    };
    struct Case {
        const char* name;
        bool usesTarget;
        QString targetText;
        qint64 bytes;
        bool missed;
    };
    // A megabyte is 1,000,000 bytes here, and an output counts as too large only above 105 percent
    // of the target. For "1" the limit is 1,050,000, so one byte more is a miss. "2,5" is read as
    // 2.5 with a limit of 2,625,000, which 2,700,000 exceeds. A run by quality ignores the target
    // text that is still in the field.
    const Case cases[] = {
        {"within five percent", true, QStringLiteral("1"), 1050000, false},
        {"one byte more", true, QStringLiteral("1"), 1050001, true},
        {"decimal comma kept as typed", true, QStringLiteral("2,5"), 2700000, true},
        {"blanks around the number", true, QStringLiteral(" 2 "), 2200000, true},
        {"smaller than the target", true, QStringLiteral("2"), 900000, false},
        {"quality run", false, QStringLiteral("1"), 5000000, false},
    };
    // One model serves all the cases, so a miss from one run would still be visible in the next if
    // start() did not clear it.
    auto model = make(VideoTool::compress);
    chooseLoaded(*model, editortest::lumaClip25(), 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->compression()->setUsesTargetSize(c.usesTarget);
        model->compression()->setTargetSizeText(c.targetText);
        model->start();
        ASSERT_TRUE(model->run()->isRunning()) << model->run()->error().toStdString();
        EXPECT_FALSE(model->run()->missedTarget()); // a new run forgets the last one's
        runner.launched(sleeper());
        const QString file = output(c.bytes);
        runner.completed(VideoToolResult{{file}, nullptr});

        EXPECT_EQ(model->run()->phase(), "Finished");
        // A missed target is a note on a successful run, not an error.
        EXPECT_TRUE(model->run()->error().isEmpty());
        ASSERT_EQ(model->run()->missedTarget().has_value(), c.missed);
        if (c.missed) {
            EXPECT_EQ(model->run()->missedTarget()->file, file);
            EXPECT_EQ(model->run()->missedTarget()->bytes, c.bytes);
            // The text is kept as the user wrote it, comma included, and loses only the blanks
            // around it.
            EXPECT_EQ(model->run()->missedTarget()->targetText, c.targetText.trimmed());
        }
        // Remembered like every other output.
        ASSERT_FALSE(model->recentOutputs().isEmpty());
        EXPECT_EQ(model->recentOutputs().first().path, file);
        EXPECT_EQ(model->recentOutputs().first().bytes, c.bytes);
        EXPECT_EQ(model->recentOutputs().first().quality,
                  c.usesTarget ? QStringLiteral("Target size") : QStringLiteral("Default"));
    }

    // Other tools have no target size and never compare against one.
    auto speed = make(VideoTool::speed);
    ASSERT_EQ(speed->compression(), nullptr);
    chooseLoaded(*speed, editortest::lumaClip25(), 12);
    speed->start();
    runner.launched(sleeper());
    // Larger than the target in any of the cases above, and still no note is expected.
    runner.completed(VideoToolResult{{output(5000001)}, nullptr});
    EXPECT_EQ(speed->run()->phase(), "Finished");
    EXPECT_FALSE(speed->run()->missedTarget());
}

TEST_F(ToolsModelTest, OtherToolsNeverReadOrWriteTheRecentOutputs)
{
    const QByteArray stored = recentcompressionoutputs::encode({entry(1)});
    storeRaw(stored);
    auto model = make(VideoTool::speed);
    // A valid entry is in the settings, so an empty list means that this tool did not load it.
    EXPECT_TRUE(model->recentOutputs().isEmpty());
    chooseLoaded(*model, editortest::lumaClip25(), 12);
    model->start();
    // Completed without a launch: a run may end before any child was reported, and the model must
    // accept that.
    runner.completed(VideoToolResult{{QStringLiteral("/out/fast.mp4")}, nullptr});
    EXPECT_EQ(model->run()->results(), QStringList{"/out/fast.mp4"});
    EXPECT_TRUE(model->recentOutputs().isEmpty());
    // Clearing from another tool's page must leave the compress page's list alone, so the stored
    // bytes are compared afterwards.
    model->clearRecentOutputs();
    EXPECT_EQ(platform::SettingsStore::shared().value(recentcompressionoutputs::settingsKey()).toByteArray(), stored);
}

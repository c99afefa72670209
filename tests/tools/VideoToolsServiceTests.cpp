/*
 * Runs the video tools from request to finished file with real ffmpeg processes on short clips,
 * then checks the result, the progress reports, the processes launched and what is left on disk. A
 * test fills a request, hands it to runToEnd, and reads everything from the Observed that the
 * RunProbe collected. Hooks on the probe act in the middle of a run, to cancel it, damage its
 * input or look into its temporary folder, so they must be set before the run starts. The fixture
 * steers runs through the TMPDIR environment variable, which is shared by the whole process and
 * has to be put back after a change. A table of expected shapes feeds one parameterised test,
 * while moving outputs into place and quoting filter values are tested without a full run.
 */
#include "MediaFixtures.h"
#include "SmallDisk.h"
#include "ToolRunner.h"
#include "ToolsTestSupport.h"

#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "platform/Files.h"
#include "platform/ProcessHandle.h"
#include "tools/CompressionPlan.h"
#include "tools/VideoToolCommand.h"
#include "tools/VideoToolsService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace toolstest;
using vantle::test::MediaFixtures;

namespace {

// Each test gets its own temporary location (where the runs make their private folders) and destination.
class VideoToolsServiceTest : public ::testing::Test {
protected:
    // The order matters: the old TMPDIR is saved before it is replaced, and the leftovers of an
    // earlier run are removed before the new folders are made. Otherwise old outputs would change
    // the numbered names that tests expect. A fatal failure here makes GoogleTest skip the test
    // body but still call TearDown.
    void SetUp() override
    {
        m_previousTemp = qgetenv("TMPDIR");
        // A parameterised test has a slash in its name, so "ShapeAndDuration/0_speed_4_" becomes
        // the single folder "ShapeAndDuration_0_speed_4_". The suite name is not part of the path:
        // two tests of the same name in different suites would share a folder, and the removal
        // below would delete the other's files.
        m_root =
            QDir(workFolder())
                .absoluteFilePath(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                      .replace('/', '_'));
        QDir(m_root).removeRecursively();
        m_temp = QDir(m_root).absoluteFilePath(temporaryName());
        ASSERT_TRUE(QDir().mkpath(m_temp));
        qputenv("TMPDIR", QFile::encodeName(m_temp));
        // Only the path is set; the folder is not created. Runs have to create it themselves, and
        // a test that needs files in it beforehand calls mkpath first.
        m_destination = QDir(m_root).absoluteFilePath(QStringLiteral("out"));
    }
    // GoogleTest calls this after a failed assertion too, so neither the changed TMPDIR nor an
    // overridden encoder profile reaches the next test.
    void TearDown() override
    {
        qputenv("TMPDIR", m_previousTemp);
        HardwareEncoder::resetProfileOverrideForTesting();
    }

    // SetUp calls this, not a constructor, so an override in a derived fixture takes effect.
    virtual QString temporaryName() const { return QStringLiteral("tmp"); }

    // Runs the request to its end; fails the test when it does not finish.
    Observed runToEnd(const VideoToolRequest& request, RunProbe& probe)
    {
        // Hooks such as onLaunch must already be on the probe, since a launch can be reported as
        // soon as the run starts.
        probe.start(request);
        // EXPECT is used because this function returns a value, and GoogleTest's fatal ASSERT
        // macros compile only in functions that return void.
        EXPECT_TRUE(probe.waitForResult()) << "the run did not finish";
        return probe.observed;
    }
    // For runs that nobody interferes with: the probe is new, carries no hooks and is gone
    // afterwards, so what the test needs is copied out in Observed.
    Observed runToEnd(const VideoToolRequest& request)
    {
        RunProbe probe;
        return runToEnd(request, probe);
    }

    // Hidden files are listed too, so a half-written file under a dotted name would also count as
    // a leftover. A destination that was never created gives an empty list, just like an empty
    // one.
    QStringList destinationFiles() const { return QDir(m_destination).entryList(QDir::Files | QDir::Hidden); }

    // The TMPDIR value from before the test, put back by TearDown.
    QByteArray m_previousTemp;
    QString m_root;
    // Where the run makes its private folder. Tests look for leftovers here with toolFolders.
    QString m_temp;
    QString m_destination;
};

// Fractions only rise, stay at most 0.99 while running, and the last report is (1.0, absent).
void expectProgressContract(const Observed& observed, double pass1Ceiling = 0.99)
{
    // last() needs a non-empty list, so this check is fatal. It leaves only this helper; the
    // calling test carries on.
    ASSERT_FALSE(observed.progress.isEmpty());
    const auto& last = observed.progress.last();
    EXPECT_EQ(last.first, 1.0);
    EXPECT_FALSE(last.second.has_value());
    // Starts at 0, so a negative first fraction fails as well.
    double previous = 0;
    bool sawBytes = false;
    // Stops before the last report, which was checked above and may be the only one to reach 1.0.
    for (qsizetype i = 0; i + 1 < observed.progress.size(); ++i) {
        const auto& [fraction, bytes] = observed.progress.at(i);
        // A report without a fraction is left out of the order check and does not reset it, but
        // its byte count still counts below.
        if (fraction) {
            // Equal fractions pass, as several reports can fall on the same value. The 1e-9
            // absorbs floating-point rounding.
            EXPECT_GE(*fraction, previous - 1e-9);
            EXPECT_LE(*fraction, 0.995 + 1e-9);
            if (*fraction <= 0.5) {
                EXPECT_LE(*fraction, std::max(pass1Ceiling, 0.5));
            }
            previous = *fraction;
        }
        // One positive byte count anywhere before the last report is enough, because some phases
        // report none.
        sawBytes = sawBytes || (bytes && *bytes > 0);
    }
    EXPECT_TRUE(sawBytes) << "no bytes written reported";
}

} // namespace

TEST_F(VideoToolsServiceTest, ProgressRisesToOneAndTheNamedOutputAppears)
{
    // Neither "new" nor "deeper" exists yet, so this also covers creating nested destination
    // folders.
    VideoToolRequest request = requestFor(VideoTool::speed, MediaFixtures::mp4(), m_destination + "/new/deeper");
    request.speed = 0.5;
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    // A plain tool needs exactly one ffmpeg process; a second would mean a retry or fallback that
    // nobody asked for.
    EXPECT_EQ(observed.launches.size(), 1);
    expectProgressContract(observed);
    ASSERT_EQ(observed.result->files.size(), 1);
    EXPECT_EQ(observed.result->files.first(), m_destination + "/new/deeper/clip - Speed.mp4");
    // The run's private folder must be gone once the result has been moved out, on success as well
    // as on failure.
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

// A raw H.264 stream has no container to state a length, so there is nothing to divide the
// progress by. The run reports once with both values absent and then goes straight to 1.0.
TEST_F(VideoToolsServiceTest, UnknownDurationReportsIndeterminateUntilTheEnd)
{
    const Observed observed = runToEnd(requestFor(VideoTool::removeAudio, rawH264(), m_destination));
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    // Exactly two reports: this also catches a run that repeats the indeterminate one.
    ASSERT_EQ(observed.progress.size(), 2);
    EXPECT_FALSE(observed.progress.first().first.has_value());
    EXPECT_FALSE(observed.progress.first().second.has_value());
    EXPECT_EQ(observed.progress.last().first, 1.0);
    EXPECT_EQ(QFileInfo(observed.result->files.value(0)).fileName(), "raw - Muted.mp4");
}

TEST_F(VideoToolsServiceTest, FailureGivesFfmpegsSpecificMessageAndLeavesNothing)
{
    const QString garbage = QDir(m_root).absoluteFilePath("broken.srt");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists, has a subtitle extension and is not empty, so the failure has to come from
    // ffmpeg reading its content.
    file.write(QByteArray(4096, '\x01'));
    file.close();
    // Muxed as a track, ffmpeg names the file it cannot read. Burned in, it reads a private copy: the
    // filter's own complaint names that copy, and the generic lines ffmpeg writes after it do not win.
    const struct {
        SubtitleMode mode;
        QRegularExpression message;
    } cases[] = {
        {SubtitleMode::selectable,
         QRegularExpression("^" + QRegularExpression::escape(garbage) + ": Invalid data found when processing input$")},
        {SubtitleMode::burnIn, QRegularExpression("^Unable to open /.*/VantleTools-[^/]+/captions\\.srt$")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(subtitlemode::title(c.mode).toStdString());
        VideoToolRequest request = requestFor(VideoTool::subtitles, MediaFixtures::mp4(), m_destination);
        request.secondary = garbage;
        request.subtitleMode = c.mode;
        const Observed observed = runToEnd(request);
        ASSERT_FALSE(observed.result->succeeded());
        const QString message = observed.result->message();
        EXPECT_TRUE(c.message.match(message).hasMatch()) << message.toStdString();
        // Both cases share one destination, so a file left by the first would also show up in the
        // second.
        EXPECT_TRUE(destinationFiles().isEmpty());
        EXPECT_TRUE(toolFolders(m_temp).isEmpty());
    }
}

TEST_F(VideoToolsServiceTest, RefusalsBeforeFfmpeg)
{
    struct Case {
        const char* name;
        // Applied to a compress request on a normal clip, so a case states only what makes it
        // invalid. The first case keeps the compress tool and swaps just the input.
        std::function<void(VideoToolRequest&)> change;
        QString message;
    };
    const Case cases[] = {
        {"no video", [](VideoToolRequest& r) { r.inputs = {MediaFixtures::m4a()}; },
         "Every selected file must contain video."},
        {"silent soundtrack",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::replaceAudio;
             r.secondary = MediaFixtures::videoOnlyMp4();
         },
         "The replacement file has no audio stream."},
        {"end past the video",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::trimSplit;
             // The clip is 2 s long, so this is 0.2 s past the end and beyond the 0.1 s of slack
             // tested at the bottom.
             r.end = 2.2;
         },
         "The end time is beyond the end of this video."},
        {"subtitle type",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::subtitles;
             r.secondary = MediaFixtures::m4a();
         },
         "Choose an SRT, VTT, ASS, or SSA subtitle file."},
        {"cleanup without audio",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::cleanup;
             r.inputs = {MediaFixtures::videoOnlyMp4()};
         },
         "This video has no audio to clean."},
        {"speed range",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::speed;
             // Just over the upper limit of 4, which itself is accepted by the "speed 4×" shape
             // case.
             r.speed = 4.01;
         },
         "Speed must be between 0.25× and 4×."},
        {"markers outside",
         [](VideoToolRequest& r) {
             r.tool = VideoTool::trimSplit;
             r.trim.mode = TrimMode::splitAtMarkers;
             // None of the three lies inside the 2 s clip: 0 is its start, -3 comes before it and
             // 200 after it. With no marker left, there is nothing to split.
             r.trim.splitTimes = {0, -3, 200};
         },
         "Add a valid split marker inside the video."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoToolRequest request = requestFor(VideoTool::compress, MediaFixtures::mp4(), m_destination);
        c.change(request);
        const Observed observed = runToEnd(request);
        // The comparison is not fatal, so one wrong message does not hide the remaining cases.
        EXPECT_EQ(observed.result->message(), c.message);
        // Shows that the refusal came from the checks made beforehand and not from a failed ffmpeg
        // run.
        EXPECT_TRUE(observed.launches.isEmpty());
        EXPECT_TRUE(toolFolders(m_temp).isEmpty());
    }
    // 0.1 s of slack past the end: 2.05 on a 2 s clip trims.
    VideoToolRequest slack = requestFor(VideoTool::trimSplit, MediaFixtures::mp4(), m_destination);
    slack.start = 1.5;
    slack.end = 2.05;
    // 2.05 is 0.05 s past the end, inside the slack, where 2.2 above was outside it.
    EXPECT_TRUE(runToEnd(slack).result->succeeded());
}

TEST_F(VideoToolsServiceTest, CancelAfterFirstProgressLeavesNothing)
{
    VideoToolRequest request = requestFor(VideoTool::compress, noisyClip(), m_destination);
    request.compression.goal = CompressionGoal::smallerFile;
    RunProbe probe;
    // Terminating the ffmpeg process through its handle is how these tests cancel. The run must
    // recognise this as a cancellation and not as an ffmpeg failure.
    probe.onProgress = [](RunProbe& p) {
        // Progress may be reported before a process exists, and last() on an empty list is not
        // allowed. Later reports call terminate again on the same process.
        if (!p.observed.launches.isEmpty())
            p.observed.launches.last()->terminate();
    };
    const Observed observed = runToEnd(request, probe);
    EXPECT_TRUE(observed.result->isCancelled());
    EXPECT_EQ(observed.result->message(), "Cancelled.");
    // A cancelled process must not be followed by another attempt.
    EXPECT_EQ(observed.launches.size(), 1);
    EXPECT_TRUE(destinationFiles().isEmpty());
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

// The input cut short while a tool reads it (as a file still being copied in can be): ffmpeg ends with status
// 0 and a whole file of what it could read. The run fails in plain words and leaves nothing.
TEST_F(VideoToolsServiceTest, AnInputCutShortDuringTheRunGivesNoShortResult)
{
    const QString input = QDir(m_root).absoluteFilePath(QStringLiteral("growing.mp4"));
    // The clip is shared between tests, so a copy is cut and the original stays whole.
    ASSERT_TRUE(QFile::copy(longNoisyClip(), input));
    RunProbe probe;
    bool cut = false;
    probe.onProgress = [&](RunProbe& p) {
        const auto& last = p.observed.progress.last();
        // Waits for a fraction above zero, so ffmpeg has opened the input and begun to write. The
        // flag takes resize's result: a failed cut is tried again at the next report, and a
        // successful one is not repeated. An input of 1,000,000 bytes is left with 150,000.
        if (!cut && last.first.value_or(0) > 0)
            cut = QFile::resize(input, QFileInfo(input).size() * 15 / 100);
    };
    const Observed observed = runToEnd(requestFor(VideoTool::compress, input, m_destination), probe);
    // Without a cut the run would simply succeed and the test would say nothing about short
    // results, so this is checked first.
    ASSERT_TRUE(cut);
    ASSERT_TRUE(observed.result);
    EXPECT_FALSE(observed.result->succeeded());
    // The planned length is fixed at 0:20, that of the clip. The length reached depends on how far
    // ffmpeg had read when the cut came, so any two digits are accepted there.
    static const QRegularExpression shortText(
        QStringLiteral("^The new file is shorter than planned \\(0:\\d\\d of 0:20\\), so it was not saved\\. A "
                       "selected file may have changed while the tool ran\\. Try again\\.$"));
    EXPECT_TRUE(shortText.match(observed.result->message()).hasMatch()) << observed.result->message().toStdString();
    EXPECT_TRUE(destinationFiles().isEmpty()) << destinationFiles().join(", ").toStdString();
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

TEST_F(VideoToolsServiceTest, CompressToAQualityLevel)
{
    VideoToolRequest request = requestFor(VideoTool::compress, noisyClip(), m_destination);
    request.compression.quality = CompressionQuality::low;
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    expectProgressContract(observed);
    const QString output = observed.result->files.value(0);
    EXPECT_EQ(QFileInfo(output).fileName(), "noisy - Compressed.mp4");
    const ConversionMediaInfo info = ConversionService::inspect(output);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.height, 360);
    // A file without a readable duration counts as 0 and so fails, instead of dereferencing an
    // empty optional. The same idiom is used in the other duration checks.
    EXPECT_NEAR(info.duration.value_or(0), 4.0, 0.15);
    // Compared with the source and not with a fixed size, which would depend on the encoder's
    // version.
    EXPECT_LT(info.fileSize, QFileInfo(noisyClip()).size());
}

TEST_F(VideoToolsServiceTest, CompressToATargetSizeInOneAndTwoPasses)
{
    // A megabyte is 1,000,000 bytes here, matching targetMegabytes = 1 below.
    const double target = 1000000;
    // The order sets the file names: both runs write to the same destination, so the one-pass file
    // gets the plain name and the two-pass file gets " 2".
    for (const bool accurate : {false, true}) {
        SCOPED_TRACE(accurate ? "two passes" : "one pass");
        VideoToolRequest request = requestFor(VideoTool::compress, noisyClip(), m_destination);
        request.compression.usesTargetSize = true;
        request.compression.targetMegabytes = 1;
        request.compression.accurateSize = accurate;
        request.compression.audio = CompressionAudio::compress;
        RunProbe probe;
        bool logsBetweenPasses = false;
        // The second launch is the moment between the passes: the first has ended and written its
        // statistics, and the run's private folder has not been removed yet. After the run there
        // would be nothing left to look at.
        probe.onLaunch = [&](RunProbe& p) {
            // The one-pass run never gets beyond this line, as it launches a single process.
            if (p.observed.launches.size() != 2)
                return;
            for (const QString& folder : toolFolders(m_temp)) {
                const QDir dir(QDir(m_temp).absoluteFilePath(folder));
                // The trailing star is needed because the encoder adds its own endings to the log
                // name it is given.
                logsBetweenPasses = !dir.entryList({QStringLiteral("compression-pass*")}).isEmpty();
            }
        };
        const Observed observed = runToEnd(request, probe);
        ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
        EXPECT_EQ(observed.launches.size(), accurate ? 2 : 1);
        expectProgressContract(observed, accurate ? 0.495 : 0.99);
        if (accurate) {
            EXPECT_TRUE(logsBetweenPasses);
            // Pass 1 reports no bytes, pass 2 does.
            for (const auto& [fraction, bytes] : observed.progress) {
                // The first pass covers the lower half of the progress range. It only measures, so
                // a byte count there would describe a file that is not the result.
                if (fraction && *fraction < 0.5) {
                    EXPECT_FALSE(bytes.has_value());
                }
            }
        }
        // 1.0 means exactly on target, so 950,000 bytes gives 0.95.
        const double ratio = double(QFileInfo(observed.result->files.value(0)).size()) / target;
        GTEST_LOG_(INFO) << (accurate ? "two-pass" : "one-pass") << " size / target = " << ratio;
        if (accurate) {
            // Two passes know the whole clip before they spend bits, so they are held to 5
            // percent; a single pass has to guess ahead and gets 10.
            EXPECT_GE(ratio, 0.95);
            EXPECT_LE(ratio, 1.05);
        } else {
            EXPECT_GE(ratio, 0.90);
            EXPECT_LE(ratio, 1.10);
        }
    }
    // The second run did not overwrite the first.
    EXPECT_EQ(destinationFiles(), QStringList({"noisy - Compressed 2.mp4", "noisy - Compressed.mp4"}));
}

TEST_F(VideoToolsServiceTest, CancelInTheFirstPassNeverStartsTheSecond)
{
    VideoToolRequest request = requestFor(VideoTool::compress, noisyClip(), m_destination);
    request.compression.usesTargetSize = true;
    request.compression.targetMegabytes = 1;
    request.compression.accurateSize = true;
    RunProbe probe;
    // Terminates at the launch itself, before any progress, so the first pass cannot finish by
    // chance on a fast machine.
    probe.onLaunch = [](RunProbe& p) { p.observed.launches.last()->terminate(); };
    const Observed observed = runToEnd(request, probe);
    EXPECT_TRUE(observed.result->isCancelled());
    // An uncancelled run with these options launches twice, as the target size test shows.
    EXPECT_EQ(observed.launches.size(), 1);
    EXPECT_TRUE(destinationFiles().isEmpty());
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

TEST_F(VideoToolsServiceTest, AMissingHardwareEncoderFallsBackToSoftware)
{
    // The hardware encoder this ffmpeg lacks: its run fails at once, the software run makes the file.
    HardwareEncoderProfile missing;
    missing.name = QStringLiteral("Test");
    // ffmpeg has no encoder of this name and exits before it encodes anything, which stands for a
    // machine whose hardware encoder is not usable.
    missing.h264Encoder = QStringLiteral("vantle_missing_h264");
    missing.hevcEncoder = QStringLiteral("vantle_missing_hevc");
    // The override applies to the whole process. TearDown resets it, even if an assertion ends
    // this test early.
    HardwareEncoder::overrideProfileForTesting(missing);
    VideoToolRequest request = requestFor(VideoTool::compress, MediaFixtures::mp4(), m_destination);
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    // One failed hardware launch and one software launch. The final result hides the first
    // failure.
    EXPECT_EQ(observed.launches.size(), 2);
    EXPECT_EQ(ConversionService::inspect(observed.result->files.value(0)).videoCodec, "h264");

    // Without hardware: one software launch.
    HardwareEncoder::overrideProfileForTesting(std::nullopt);
    EXPECT_EQ(runToEnd(request).launches.size(), 1);
}

TEST_F(VideoToolsServiceTest, CancellingTheHardwareRunStartsNoSoftwareRun)
{
    // A stand-in "hardware" profile that names a software encoder, so the first run really encodes.
    HardwareEncoderProfile standIn;
    standIn.name = QStringLiteral("Test");
    // The software encoder exists and works, so a failure can come only from the termination
    // below. With an encoder that fails by itself, the test could not tell a cancellation from a
    // fallback.
    standIn.h264Encoder = QStringLiteral("libx264");
    HardwareEncoder::overrideProfileForTesting(standIn);
    RunProbe probe;
    probe.onLaunch = [](RunProbe& p) { p.observed.launches.last()->terminate(); };
    const Observed observed = runToEnd(requestFor(VideoTool::compress, noisyClip(), m_destination), probe);
    EXPECT_TRUE(observed.result->isCancelled());
    // The process ends with a failure in both cases, so the run must check for cancellation before
    // it falls back to software, or the user's cancel would start a second encode.
    EXPECT_EQ(observed.launches.size(), 1);
    EXPECT_TRUE(destinationFiles().isEmpty());
}

TEST_F(VideoToolsServiceTest, AviTargetTooLowForTwoPassesFallsBackToOnePass)
{
    // 1 MB over 20 s of noise: MPEG-4's second pass gives up ("bitrate too low") or aborts.
    VideoToolRequest request = requestFor(VideoTool::compress, longNoisyClip(), m_destination);
    // AVI output is encoded as MPEG-4 and not as H.264, as the codec check below confirms.
    request.compression.format = CompressionFormat::avi;
    request.compression.usesTargetSize = true;
    // 8,000,000 bits over 20 s leave 400 kbit/s for picture and sound together, very little for
    // noise.
    request.compression.targetMegabytes = 1;
    request.compression.accurateSize = true;
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    EXPECT_EQ(observed.launches.size(), 3); // measure, compress (failed), one pass
    const ConversionMediaInfo info = ConversionService::inspect(observed.result->files.value(0));
    EXPECT_EQ(info.videoCodec, "mpeg4");
    EXPECT_EQ(QFileInfo(observed.result->files.value(0)).suffix(), "avi");
    // The one-pass result must cover the full 20 s, so a partial file from the failed second pass
    // would not do.
    EXPECT_NEAR(info.duration.value_or(0), 20, 0.2);
}

TEST_F(VideoToolsServiceTest, ResolutionLimitBoundsTheShorterSideOfTheShownPicture)
{
    // A phone's portrait video (stored 1920 × 1080, turned a quarter) is limited like its landscape twin,
    // and the estimate's picture share follows the picture written.
    struct Case {
        QString input;
        CompressionResolution resolution;
        // The picture size after rotation is applied, which is what a viewer sees, not the size
        // stored in the stream.
        QSize shown;
    };
    const Case cases[] = {
        {turnedClip(), CompressionResolution::lines720, QSize(720, 1280)},
        {turnedClip(), CompressionResolution::lines1080, QSize(1080, 1920)},
        {wideClip(), CompressionResolution::lines720, QSize(1280, 720)},
        {wideClip(), CompressionResolution::lines1080, QSize(1920, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFileInfo(c.input).fileName().toStdString() + " at " +
                     compressionresolution::title(c.resolution).toStdString());
        VideoToolRequest request = requestFor(VideoTool::compress, c.input, m_destination);
        request.compression.resolution = c.resolution;
        const Observed observed = runToEnd(request);
        EXPECT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
        const QString output = observed.result->files.value(0);
        const QSize shown = displayedSize(output);
        EXPECT_EQ(shown, c.shown);

        const ConversionMediaInfo source = ConversionService::inspect(c.input);
        // The same options without the limit: dividing the two planned bit rates cancels
        // everything but the effect of the resolution.
        CompressionOptions original = request.compression;
        original.resolution = CompressionResolution::original;
        const double planned = double(CompressionPlan::make(source, request.compression).videoBitRate) /
                               double(CompressionPlan::make(source, original).videoBitRate);
        const QSize shownSource = displayedSize(c.input);
        // At 720 lines this is 720 × 1280 / (1080 × 1920) = 0.444, and at 1080 lines it is 1. The
        // plan has to arrive at the same share from the source's rotation, before anything is
        // encoded.
        const double written =
            double(shown.width() * shown.height()) / double(shownSource.width() * shownSource.height());
        EXPECT_NEAR(planned, written, 0.01);
        // Frees the name, as the same clip is compressed again by another case.
        QFile::remove(output);
    }
}

TEST_F(VideoToolsServiceTest, MergeKeepsEveryClipsChannels)
{
    // A mono first clip plays on both channels and does not fold the stereo clip after it into mono.
    VideoToolRequest request = requestFor(VideoTool::merge, monoClip(), m_destination);
    // The order is essential: with the stereo clip first, a merge that copies the first clip's
    // layout would pass by accident.
    request.inputs << leftOnlyClip();
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    const QString output = observed.result->files.value(0);
    EXPECT_EQ(streamEntry(output, "a:0", "channels"), "2");
    EXPECT_EQ(streamEntry(output, "a:0", "sample_rate"), "48000");
    // The mono clip, on both sides.
    EXPECT_GT(channelVolume(output, 0, 0.2, 0.6), -30);
    EXPECT_GT(channelVolume(output, 1, 0.2, 0.6), -30);
    // The stereo clip: its left side sounds, its right side stays silent.
    EXPECT_GT(channelVolume(output, 0, 1.2, 0.6), -30);
    // The two limits are far apart so that encoder noise in a silent channel does not count as
    // sound. If the stereo clip had been folded to mono, its left side would be heard here too.
    EXPECT_LT(channelVolume(output, 1, 1.2, 0.6), -60);
}

namespace {

// What ffprobe must find in one output.
struct Shape {
    // The trailing values have defaults that mean "not checked", so Shape{640, 360, 0.5, 1} tests
    // just size, duration and the presence of sound.
    Shape(int w, int h, double d, int audio, QString codec = {}, QString rate = {}, QString aspect = {},
          int subtitles = -1)
        : width(w), height(h), duration(d), audioStreams(audio), videoCodec(std::move(codec)),
          sampleRate(std::move(rate)), sampleAspect(std::move(aspect)), subtitleStreams(subtitles)
    {
    }
    int width;
    int height;
    double duration;
    // expectShape only distinguishes zero from more than zero; it does not count the streams.
    int audioStreams;
    QString videoCodec; // empty: not checked
    QString sampleRate;
    QString sampleAspect;
    int subtitleStreams; // below 0: not checked
};

// One row of the shape table. The request is a function because GoogleTest reads the table when it
// registers the tests, before a destination exists; the clips are likewise asked for only when the
// test runs.
struct ShapeCase {
    const char* name;
    std::function<VideoToolRequest(const QString& destination)> request;
    QStringList names; // expected file names in order
    QList<Shape> shapes;
};

// The checks are not fatal, so one wrong property still lets the others be reported. The trace
// adds the file name, which matters for a split with many parts.
void expectShape(const QString& file, const Shape& shape)
{
    SCOPED_TRACE(file.toStdString());
    const ConversionMediaInfo info = ConversionService::inspect(file);
    EXPECT_EQ(info.width, shape.width);
    EXPECT_EQ(info.height, shape.height);
    // A missing duration becomes -1, which is outside the tolerance of every length in the table.
    // With 0 it would be a closer call for the parts of 0.2 s.
    EXPECT_NEAR(info.duration.value_or(-1), shape.duration, 0.12);
    // The presence of an audio codec stands for the presence of an audio stream.
    EXPECT_EQ(info.audioCodec.has_value(), shape.audioStreams > 0);
    if (!shape.videoCodec.isEmpty()) {
        EXPECT_EQ(info.videoCodec, shape.videoCodec);
    }
    if (!shape.sampleRate.isEmpty()) {
        EXPECT_EQ(streamEntry(file, "a:0", "sample_rate"), shape.sampleRate);
    }
    if (!shape.sampleAspect.isEmpty()) {
        EXPECT_EQ(streamEntry(file, "v:0", "sample_aspect_ratio"), shape.sampleAspect);
    }
    if (shape.subtitleStreams >= 0) {
        EXPECT_EQ(streamCount(file, "subtitle"), shape.subtitleStreams);
    }
}

// Lets a table row or test build and adjust a request in one expression. The change is applied at
// once to a local request, so it may safely capture by reference.
VideoToolRequest with(VideoTool tool, const QString& input, const QString& destination,
                      const std::function<void(VideoToolRequest&)>& change)
{
    VideoToolRequest request = requestFor(tool, input, destination);
    change(request);
    return request;
}

} // namespace

// The position of a row is the test's parameter and part of its name, so inserting a row in the
// middle renames the tests after it. Adding at the end keeps the existing names.
const QList<ShapeCase>& shapeCases()
{
    // Built once on first use. Test registration and the running tests therefore see the same
    // list, whatever the order of static initialisation.
    static const QList<ShapeCase> all = [] {
        QList<Shape> elevenParts;
        QStringList elevenNames;
        // Going past nine shows that parts are returned by number. Plain text order would put
        // "Part 10" and "Part 11" before "Part 2".
        for (int i = 1; i <= 11; ++i) {
            elevenParts << Shape{320, 180, 0.2, 1};
            elevenNames << QStringLiteral("longer - Part %1.mp4").arg(i);
        }
        return QList<ShapeCase>{
            {"speed 4×",
             [](const QString& d) {
                 // 2 s played at four times the speed last 2 / 4 = 0.5 s.
                 return with(VideoTool::speed, MediaFixtures::mp4(), d, [](auto& r) { r.speed = 4; });
             },
             {"clip - Speed.mp4"},
             {Shape{640, 360, 0.5, 1}}},
            {"speed 0.25×",
             [](const QString& d) {
                 // The slowest allowed speed: 2 / 0.25 = 8 s.
                 return with(VideoTool::speed, MediaFixtures::smallMp4(), d, [](auto& r) { r.speed = 0.25; });
             },
             {"small - Speed.mp4"},
             {Shape{320, 180, 8.0, 1}}},
            {"speed 1.5× without audio",
             [](const QString& d) {
                 // Without an audio stream the command must leave out the audio filter, or ffmpeg
                 // would fail to find its input.
                 return with(VideoTool::speed, MediaFixtures::videoOnlyMp4(), d, [](auto& r) { r.speed = 1.5; });
             },
             {"video-only - Speed.mp4"},
             {Shape{640, 360, 2.0 / 1.5, 0}}},
            {"trim",
             [](const QString& d) {
                 return with(VideoTool::trimSplit, MediaFixtures::mp4(), d, [](auto& r) {
                     r.start = 0.5;
                     r.end = 1.5;
                 });
             },
             {"clip - Trimmed.mp4"},
             {Shape{640, 360, 1.0, 1}}},
            {"split at markers",
             [](const QString& d) {
                 return with(VideoTool::trimSplit, MediaFixtures::mp4(), d, [](auto& r) {
                     r.trim.mode = TrimMode::splitAtMarkers;
                     // Unsorted on purpose, with 0 and 7 not inside the 2 s clip. What remains is
                     // 0.8 and 1.6, which gives parts of 0.8, 0.8 and 0.4 s.
                     r.trim.splitTimes = {1.6, 0, 0.8, 7};
                 });
             },
             {"clip - Part 1.mp4", "clip - Part 2.mp4", "clip - Part 3.mp4"},
             {Shape{640, 360, 0.8, 1}, Shape{640, 360, 0.8, 1}, Shape{640, 360, 0.4, 1}}},
            {"split into eleven parts",
             [](const QString& d) {
                 return with(VideoTool::trimSplit, longerClip(), d, [](auto& r) {
                     r.trim.mode = TrimMode::splitIntoParts;
                     // Eleven parts of 0.2 s make 2.2 s in total.
                     r.trim.segmentLength = 0.2;
                 });
             },
             elevenNames, elevenParts},
            {"crop to portrait",
             [](const QString& d) {
                 return with(VideoTool::cropResize, MediaFixtures::mp4(), d, [](auto& r) {
                     r.crop.canvas = OutputCanvas::portrait1080;
                     // Zoom and position choose the part of the picture that is used, while the
                     // canvas fixes the size of the result, so the output stays 1080 × 1920.
                     r.crop.zoom = 6;
                     r.crop.x = -1;
                 });
             },
             {"clip - Resized.mp4"},
             {Shape{1080, 1920, 2.0, 1, "h264", {}, "1:1"}}},
            {"crop to the standard canvas",
             [](const QString& d) { return with(VideoTool::cropResize, MediaFixtures::mp4(), d, [](auto&) {}); },
             {"clip - Resized.mp4"},
             {Shape{1920, 1080, 2.0, 1, "h264", {}, "1:1"}}},
            {"merge mixed sizes, with and without audio",
             [](const QString& d) {
                 return with(VideoTool::merge, MediaFixtures::mp4(), d,
                             [](auto& r) { r.inputs << portraitClip() << MediaFixtures::smallMp4(); });
             },
             {"clip - Merged.mp4"},
             {Shape{1280, 720, 6.0, 1, "h264", "48000"}}},
            {"gif",
             [](const QString& d) {
                 return with(VideoTool::gif, MediaFixtures::mp4(), d, [](auto& r) {
                     r.start = 0.5;
                     r.end = 1.5;
                     // The first value is the width; the height follows the source's shape: 360 ×
                     // 160 / 640 = 90.
                     r.gif = {160, 10};
                 });
             },
             {"clip - GIF.gif"},
             {Shape{160, 90, 1.0, 0, "gif"}}},
            {"remove audio",
             [](const QString& d) { return with(VideoTool::removeAudio, MediaFixtures::mp4(), d, [](auto&) {}); },
             {"clip - Muted.mp4"},
             {Shape{640, 360, 2.0, 0, "h264"}}},
            {"replace audio with a shorter one",
             [](const QString& d) {
                 return with(VideoTool::replaceAudio, MediaFixtures::mp4(), d,
                             [](auto& r) { r.secondary = shortAudio(); });
             },
             {"clip - New Audio.mp4"},
             {Shape{640, 360, 2.0, 1, "h264"}}},
            {"selectable captions",
             [](const QString& d) {
                 return with(VideoTool::subtitles, MediaFixtures::mp4(), d,
                             [](auto& r) { r.secondary = MediaFixtures::srtCaptions(); });
             },
             {"clip - Subtitled.mkv"},
             {Shape{640, 360, 2.0, 1, "h264", {}, {}, 1}}},
            {"normalize",
             [](const QString& d) { return with(VideoTool::cleanup, quietClip(), d, [](auto&) {}); },
             {"quiet - Clean Audio.mp4"},
             {Shape{320, 180, 4.0, 1, "h264", "48000"}}},
        };
    }();
    return all;
}

class ToolShapeTest : public VideoToolsServiceTest, public ::testing::WithParamInterface<int> {};

TEST_P(ToolShapeTest, ShapeAndDuration)
{
    // The parameter is an index into the table and not the row itself, which keeps GoogleTest's
    // printed parameter short.
    const ShapeCase& c = shapeCases().at(GetParam());
    SCOPED_TRACE(c.name);
    const Observed observed = runToEnd(c.request(m_destination));
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    QStringList names;
    for (const QString& file : observed.result->files)
        names << QFileInfo(file).fileName();
    EXPECT_EQ(names, c.names);
    // The shorter list sets the bound, so a wrong number of files cannot index past the end; the
    // comparison of names above has already reported it.
    for (qsizetype i = 0; i < std::min(observed.result->files.size(), c.shapes.size()); ++i)
        expectShape(observed.result->files.at(i), c.shapes.at(i));
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

// Range leaves out its upper bound, so the indexes run from 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(Tools, ToolShapeTest, ::testing::Range(0, int(shapeCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromUtf8(shapeCases().at(info.param).name);
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name. A run of other characters becomes one underscore,
                             // and the index in front keeps names unique: "speed 0.25×" turns into
                             // "1_speed_0_25_".
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return QStringLiteral("%1_%2").arg(info.param).arg(name).toStdString();
                         });

TEST_F(VideoToolsServiceTest, RemovingAudioCopiesTheVideoStream)
{
    const Observed observed = runToEnd(requestFor(VideoTool::removeAudio, MediaFixtures::mp4(), m_destination));
    ASSERT_TRUE(observed.result->succeeded());
    const QString output = observed.result->files.value(0);
    // Codec, frame count, bit rate and profile together identify a copied stream. An encoder could
    // match one of them, but hardly all four.
    for (const char* entry : {"codec_name", "nb_frames", "bit_rate", "profile"})
        EXPECT_EQ(streamEntry(output, "v:0", entry), streamEntry(MediaFixtures::mp4(), "v:0", entry)) << entry;
}

TEST_F(VideoToolsServiceTest, NormalizeReachesTheLoudnessTarget)
{
    const Observed normalized = runToEnd(requestFor(VideoTool::cleanup, quietClip(), m_destination));
    ASSERT_TRUE(normalized.result->succeeded()) << normalized.result->message().toStdString();
    // The target is -16 LUFS with 1 LU of tolerance either way, measured on the encoded file, so
    // losses from the AAC encode are included.
    EXPECT_NEAR(integratedLoudness(normalized.result->files.value(0)), -16, 1);
}

TEST_F(VideoToolsServiceTest, BoostRaisesTheLevel)
{
    const Observed boosted = runToEnd(
        with(VideoTool::cleanup, quietClip(), m_destination, [](auto& r) { r.cleanup = AudioCleanup::boostQuiet; }));
    ASSERT_TRUE(boosted.result->succeeded());
    // At least 2 dB louder than the same clip before, which is more than encoding alone would
    // change.
    EXPECT_GT(meanVolume(boosted.result->files.value(0)), meanVolume(quietClip()) + 2);
}

TEST_F(VideoToolsServiceTest, DenoiseLowersTheNoise)
{
    const Observed denoised = runToEnd(
        with(VideoTool::cleanup, noiseClip(), m_destination, [](auto& r) { r.cleanup = AudioCleanup::reduceNoise; }));
    ASSERT_TRUE(denoised.result->succeeded());
    // At least 3 dB quieter. The source is the noise clip, so a lower mean level means less noise
    // here.
    EXPECT_LT(meanVolume(denoised.result->files.value(0)), meanVolume(noiseClip()) - 3);
}

TEST_F(VideoToolsServiceTest, OutputNamesNeverClash)
{
    // Existing outputs push the new one to " 3"; a base name keeps its inner dots.
    const QString input = QDir(m_root).absoluteFilePath("a.b.mov");
    ASSERT_TRUE(QFile::copy(MediaFixtures::mp4(), input));
    // The destination has to exist before the run, since the clashing files are put there first.
    ASSERT_TRUE(QDir().mkpath(m_destination));
    for (const char* name : {"a.b - Trimmed.mp4", "a.b - Trimmed 2.mp4"}) {
        QFile existing(QDir(m_destination).absoluteFilePath(name));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    VideoToolRequest request = requestFor(VideoTool::trimSplit, input, m_destination);
    request.end = 1;
    const Observed observed = runToEnd(request);
    ASSERT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
    EXPECT_EQ(observed.result->files, QStringList{QDir(m_destination).absoluteFilePath("a.b - Trimmed 3.mp4")});
    QFile kept(QDir(m_destination).absoluteFilePath("a.b - Trimmed.mp4"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The number in the new name is not enough; the old file's content must be unchanged as well.
    EXPECT_EQ(kept.readAll(), "keep me");
}

// A full disk where the run's temporary folder is (ffmpeg's write fails there, with or without an error
// status) or where its result goes (the move fails): the run fails with the plain message naming that
// folder, places nothing and leaves no temporary folder.
TEST_F(VideoToolsServiceTest, AFullDiskFailsWithThePlainMessageAndLeavesNothing)
{
    VANTLE_REQUIRE_SMALL_DISK();
    const struct {
        const char* name;
        // Chooses which side of the run is put on the small disk: its temporary folder or its
        // destination. The other stays on the normal disk, so the message can name just one of
        // them.
        bool temporaryOnDisk;
        qint64 freeBytes;
        VideoTool tool;
    } cases[] = {
        {"no space for the temporary result", true, 0, VideoTool::removeAudio},
        {"the temporary result fills the disk", true, 100 * 1024, VideoTool::removeAudio},
        {"the temporary GIF fills the disk", true, 100 * 1024, VideoTool::gif},
        {"the result does not fit into the destination", false, 100 * 1024, VideoTool::removeAudio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vantle::test::SmallDisk disk(4 * 1024 * 1024);
        ASSERT_TRUE(disk.isMounted());
        const QString onDisk = disk.path() + QStringLiteral("/folder");
        // The folder is made before the disk is filled, as creating it also takes space.
        ASSERT_TRUE(QDir().mkpath(onDisk));
        const QString temporary = c.temporaryOnDisk ? onDisk : m_temp;
        const QString destination = c.temporaryOnDisk ? m_destination : onDisk;
        ASSERT_TRUE(disk.leaveFree(c.freeBytes));

        // The clip is requested while TMPDIR still points to the normal disk, so preparing it does
        // not depend on the full one.
        VideoToolRequest request = requestFor(c.tool, noisyClip(), destination);
        request.start = 0;
        request.end = 4;
        qputenv("TMPDIR", QFile::encodeName(temporary));
        const Observed observed = runToEnd(request);
        // Restored before the assertions, because a fatal one would leave the test with TMPDIR
        // pointing into a disk that is about to go away.
        qputenv("TMPDIR", QFile::encodeName(m_temp));

        ASSERT_TRUE(observed.result);
        EXPECT_FALSE(observed.result->succeeded()) << observed.result->files.join(", ").toStdString();
        EXPECT_FALSE(observed.result->isCancelled());
        // Here ffmpeg did start, so the failure comes from writing or moving, not from a check
        // beforehand.
        EXPECT_FALSE(observed.launches.isEmpty());
        // The text is built by the same function the service's message must match, with "no space"
        // and the folder on the full disk. The other folder, or ffmpeg's own wording, would fail.
        EXPECT_EQ(observed.result->message().toStdString(),
                  platform::files::writeFailureText(ENOSPC, c.temporaryOnDisk ? temporary : destination).toStdString());
        EXPECT_TRUE(QDir(destination).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(destination).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
        EXPECT_TRUE(toolFolders(temporary).isEmpty());
    }
}

// Burning in starts by copying the subtitle file into the run's temporary folder. Where that disk is full
// the run fails in the same plain words, before any encode, and leaves nothing.
TEST_F(VideoToolsServiceTest, ASubtitleCopyOnAFullDiskFailsInPlainWords)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString temporary = disk.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    // The ending in capitals also checks that the subtitle type is recognised regardless of case.
    const QString captions = QDir(m_root).absoluteFilePath("Talk.SRT");
    QFile file(captions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
    file.close();
    // Comes after the folder is made, and leaves no room for even this tiny subtitle file.
    ASSERT_TRUE(disk.leaveFree(0));

    VideoToolRequest request = requestFor(VideoTool::subtitles, MediaFixtures::mp4(), m_destination);
    request.secondary = captions;
    request.subtitleMode = SubtitleMode::burnIn;
    qputenv("TMPDIR", QFile::encodeName(temporary));
    const Observed observed = runToEnd(request);
    qputenv("TMPDIR", QFile::encodeName(m_temp));

    ASSERT_TRUE(observed.result);
    EXPECT_FALSE(observed.result->succeeded());
    EXPECT_EQ(observed.result->message().toStdString(),
              platform::files::writeFailureText(ENOSPC, temporary).toStdString());
    // The copy comes before the encode, so a failed copy must stop the run before ffmpeg starts.
    EXPECT_TRUE(observed.launches.isEmpty()) << observed.launches.size() << " ffmpeg runs started";
    EXPECT_TRUE(destinationFiles().isEmpty());
    EXPECT_TRUE(toolFolders(temporary).isEmpty());
}

// A read-only destination is said before any encode starts: no ffmpeg, no progress, no temporary folder.
TEST_F(VideoToolsServiceTest, AReadOnlyDestinationFailsBeforeTheEncode)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString destination = disk.path() + QStringLiteral("/out");
    // Must come before setReadOnly, after which no folder can be created.
    ASSERT_TRUE(QDir().mkpath(destination));
    ASSERT_TRUE(disk.setReadOnly(true));

    VideoToolRequest request = requestFor(VideoTool::compress, noisyClip(), destination);
    // A two-pass encode is the longest kind of run, and so the one where finding out at the end
    // would waste the most time.
    request.compression.usesTargetSize = true;
    request.compression.targetMegabytes = 1;
    request.compression.accurateSize = true;
    const Observed observed = runToEnd(request);

    ASSERT_TRUE(observed.result);
    EXPECT_FALSE(observed.result->succeeded());
    EXPECT_EQ(observed.result->message().toStdString(),
              platform::files::writeFailureText(EROFS, destination).toStdString());
    EXPECT_TRUE(observed.launches.isEmpty()) << observed.launches.size() << " ffmpeg runs started";
    // Not even the closing 1.0 is reported, as the run never got under way.
    EXPECT_TRUE(observed.progress.isEmpty());
    EXPECT_TRUE(QDir(destination).isEmpty());
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

TEST(PlaceOutputsTest, AFailedMoveTakesBackTheOutputsAlreadyMoved)
{
    QTemporaryDir root;
    const QString work = root.filePath("work");
    const QString destination = root.filePath("destination");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir().mkpath(destination));
    QStringList outputs;
    for (int i = 0; i < 3; ++i) {
        // The number is padded to three digits: "part-000.mp4", "part-001.mp4", "part-002.mp4".
        outputs << QDir(work).absoluteFilePath(QStringLiteral("part-%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        QFile file(outputs.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("part");
    }
    int moves = 0;
    // Takes the place of the real move, so a failure in the middle can be produced without a full
    // disk. The first two calls really move their file; the third sets the error text and returns
    // false.
    const auto failThird = [&moves](const QString& source, const QString& target, QString* error) {
        if (++moves == 3) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        return QFile::rename(source, target);
    };
    try {
        // The source path only supplies the name for the outputs. The callback turns the index,
        // which counts from 0, into the label "Part 1" and so on.
        VideoToolsService::placeOutputs(
            outputs, "/videos/Holiday.mov", [](int i) { return QStringLiteral("Part %1").arg(i + 1); }, "mp4",
            destination, failThird);
        FAIL() << "the failed move was not reported";
    } catch (const std::runtime_error& error) {
        // The text from the move must arrive unchanged in the exception.
        EXPECT_STREQ(error.what(), "No space left on device");
    }
    // Two files had already arrived, so an empty folder proves that they were taken out again: a
    // split is delivered whole or not at all.
    EXPECT_TRUE(QDir(destination).isEmpty());
}

// Temporary folders whose path holds the characters that filter descriptions, option lists and file
// patterns treat specially still work for burned-in subtitles, x265's two-pass statistics, numbered
// parts and the GIF palette.
class AwkwardTemporaryFolderTest : public VideoToolsServiceTest {
protected:
    // Comma, semicolon and brackets divide a filter description, the colon divides options, the
    // apostrophe starts a quotation and %d is a number pattern for output files. Each would change
    // the meaning of a path put in unquoted.
    QString temporaryName() const override { return QStringLiteral("tmp, it's [a:b];c 50%d"); }
};

TEST_F(AwkwardTemporaryFolderTest, SplitsAndGif)
{
    struct Case {
        const char* name;
        VideoTool tool;
        std::function<void(VideoToolRequest&)> change;
        QStringList names;
    };
    const Case cases[] = {
        {"split into parts",
         VideoTool::trimSplit,
         [](VideoToolRequest& r) {
             r.trim.mode = TrimMode::splitIntoParts;
             // The 2 s clip gives two parts of 1 s.
             r.trim.segmentLength = 1;
         },
         {"clip - Part 1.mp4", "clip - Part 2.mp4"}},
        {"split at markers",
         VideoTool::trimSplit,
         [](VideoToolRequest& r) {
             r.trim.mode = TrimMode::splitAtMarkers;
             r.trim.splitTimes = {0.8};
         },
         {"clip - Part 1.mp4", "clip - Part 2.mp4"}},
        {"gif",
         VideoTool::gif,
         [](VideoToolRequest& r) {
             r.start = 0;
             r.end = 1;
             r.gif = {160, 10};
         },
         {"clip - GIF.gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, since both splits make the same names and the second
        // would otherwise be numbered differently.
        const Observed observed = runToEnd(with(c.tool, MediaFixtures::mp4(), m_destination + "/" + c.name, c.change));
        EXPECT_TRUE(observed.result->succeeded()) << observed.result->message().toStdString();
        QStringList names;
        for (const QString& file : observed.result->files) {
            names << QFileInfo(file).fileName();
            // A codec can be read only from a real media file, so an empty file under the right
            // name would not pass.
            EXPECT_TRUE(ConversionService::inspect(file).videoCodec.has_value());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(toolFolders(m_temp).isEmpty());
    }
}

TEST_F(AwkwardTemporaryFolderTest, BurnedSubtitles)
{
    VideoToolRequest burn = requestFor(VideoTool::subtitles, blackClip(), m_destination);
    const QString captions = QDir(m_root).absoluteFilePath("Talk.SRT");
    QFile file(captions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cue ends at 1.5 s, so the picture at 0.5 s shows it and the one at 2.5 s does not.
    file.write("1\n00:00:00,000 --> 00:00:01,500\nHELLO THERE\n");
    file.close();
    burn.secondary = captions;
    burn.subtitleMode = SubtitleMode::burnIn;
    const Observed burned = runToEnd(burn);
    ASSERT_TRUE(burned.result->succeeded()) << burned.result->message().toStdString();
    const QString output = burned.result->files.value(0);
    EXPECT_EQ(QFileInfo(output).fileName(), "black - Subtitled.mp4");
    EXPECT_GT(brightestPixel(output, 0.5), 120); // the cue is drawn
    EXPECT_LT(brightestPixel(output, 2.5), 40);  // after it, black again
    // The text is part of the picture, so no separate caption track may remain.
    EXPECT_EQ(streamCount(output, "subtitle"), 0);
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

TEST_F(AwkwardTemporaryFolderTest, HevcTwoPassLogs)
{
    VideoToolRequest hevc = requestFor(VideoTool::compress, smallNoisyClip(), m_destination);
    hevc.compression.format = CompressionFormat::mkv;
    hevc.compression.codec = CompressionCodec::hevc;
    hevc.compression.usesTargetSize = true;
    hevc.compression.accurateSize = true;
    hevc.compression.targetMegabytes = 1;
    const Observed compressed = runToEnd(hevc);
    ASSERT_TRUE(compressed.result->succeeded()) << compressed.result->message().toStdString();
    // Two launches mean that the second pass found the statistics of the first under the awkward
    // path. A fallback to one pass would add a third.
    EXPECT_EQ(compressed.launches.size(), 2);
    EXPECT_EQ(ConversionService::inspect(compressed.result->files.value(0)).videoCodec, "hevc");
    EXPECT_TRUE(toolFolders(m_temp).isEmpty());
}

// Paths that ffmpeg's filter syntax treats specially, burned in by the real ffmpeg: each must be read from
// exactly the path given. Beside every path whose ends hold white space lies a decoy at the trimmed path
// with a cue at another time, so reading the wrong file shows. A relative path (ffmpeg run in the case's
// folder) is the only way a value can begin with white space.
TEST(FilterValueTest, AwkwardSubtitlePathsAreReadFromTheRightFile)
{
    struct Case {
        const char* name; // inside the case's folder
        bool relative;
    };
    const Case cases[] = {
        {" notes.srt", true},
        {"\tnotes.srt", true},
        {"  both ends .srt  ", true},
        {" it's [a], b; c\\d 50%.srt ", true},
        {"notes.srt ", false},
        {"notes.srt\t", false},
        {"clips /notes.srt", false},
        {" clips/ notes.srt", false},
        {"it's \"quoted\".srt", false},
        {"a:b=c.srt", false},
        {"a,b;c.srt", false},
        {"[in] brackets [out].srt", false},
        {"back\\slash\\.srt", false},
        {"50%d 100%.srt", false},
        {"all: 'a', [b]; c\\d 50% .srt ", false},
    };
    const QString black = blackClip();
    QTemporaryDir root(QDir(workFolder()).absoluteFilePath("paths-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    int index = 0;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(QStringLiteral("\"%1\"").arg(name).toStdString());
        const QDir folder(root.filePath(QString::number(index++)));
        // Some names contain a folder of their own, such as "clips /notes.srt", which has to exist
        // before the file can be written.
        ASSERT_TRUE(QDir().mkpath(folder.absoluteFilePath(QFileInfo(name).path())));
        const auto write = [](const QString& path, const QByteArray& cue) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("1\n" + cue + "\nHELLO THERE\n") > 0;
        };
        // A relative value keeps its leading white space at the very front, while an absolute one
        // begins with the folder's path.
        const QString value = c.relative ? name : folder.absoluteFilePath(name);
        ASSERT_TRUE(write(folder.absoluteFilePath(name), "00:00:00,000 --> 00:00:01,500"));
        // For "notes.srt " this is the path without the last space, where a filter that trims its
        // values would look.
        const QString trimmed = folder.absoluteFilePath(value.trimmed());
        // Names with white space only in the middle, such as "clips /notes.srt", trim to
        // themselves. A decoy there would overwrite the real file.
        if (trimmed != folder.absoluteFilePath(name)) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(trimmed).path()));
            ASSERT_TRUE(write(trimmed, "00:00:02,000 --> 00:00:02,900"));
        }
        const QString output = folder.absoluteFilePath("burned.mp4");
        // ffmpeg runs in the case's folder, given as the last argument, so relative values resolve
        // to the file written above. A path that cannot be opened makes ffmpeg fail, and the check
        // after it shows its error text.
        const auto result = vantle::test::runTool(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), black,
             QStringLiteral("-vf"), QStringLiteral("subtitles=filename=") + VideoToolCommands::filterValue(value),
             QStringLiteral("-an"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
             QStringLiteral("ultrafast"), output},
            120000, folder.absolutePath());
        ASSERT_TRUE(result.succeeded()) << result.standardError.toStdString();
        EXPECT_GT(brightestPixel(output, 0.5), 120); // the file's own cue
        // The decoy's cue runs from 2.0 to 2.9 s, so bright pixels at 2.5 s mean that the trimmed
        // path was read.
        EXPECT_LT(brightestPixel(output, 2.5), 40);  // and not the decoy's
    }
}

#include "ChildScenario.h"
#include "ConverterMedia.h"
#include "MediaFixtures.h"
#include "SmallDisk.h"
#include "ToolRunner.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "platform/Files.h"
#include "platform/MainThread.h"
#include "platform/ProcessHandle.h"
#include "platform/UnfinishedOutputs.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>

#include <signal.h>

#include <functional>
#include <memory>

using vantle::test::MediaFixtures;

namespace {

// Everything one conversion reported, in order, as seen on the main thread.
struct Recorded {
    QStringList events; // "launched", "progress", "completed"
    QStringList methods;
    QList<std::shared_ptr<platform::ProcessHandle>> processes;
    QList<std::pair<std::optional<double>, std::optional<qint64>>> progress;
    std::optional<ConversionResult> result;
    bool offMainThread = false;

    QString file() const { return result && result->file ? *result->file : QString(); }
    QString error() const { return result ? result->errorDescription() : QStringLiteral("no result"); }
};

struct Hooks {
    std::function<void(Recorded&)> onLaunched;
    std::function<void(Recorded&)> onProgress;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 180000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

Recorded convert(const QString& source, ConversionPreset preset, const QString& destination, const Hooks& hooks = {})
{
    auto run = std::make_shared<Recorded>();
    QObject receiver;
    ConversionService::convert(
        source, preset, destination, &receiver,
        [run, hooks](const std::shared_ptr<platform::ProcessHandle>& process, const QString& method) {
            run->offMainThread |= !platform::isMainThread();
            run->events << QStringLiteral("launched");
            run->methods << method;
            run->processes << process;
            if (hooks.onLaunched)
                hooks.onLaunched(*run);
        },
        [run, hooks](std::optional<double> fraction, std::optional<qint64> bytes) {
            run->offMainThread |= !platform::isMainThread();
            run->events << QStringLiteral("progress");
            run->progress.append({fraction, bytes});
            if (hooks.onProgress)
                hooks.onProgress(*run);
        },
        [run](const ConversionResult& result) {
            run->offMainThread |= !platform::isMainThread();
            run->events << QStringLiteral("completed");
            run->result = result;
        });
    EXPECT_TRUE(waitUntil([&] { return run->result.has_value(); })) << "the conversion did not complete";
    return *run;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

const QRegularExpression
    kTemporaryName(QStringLiteral("^\\.Vantle-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.(\\w+)$"));

class ConverterRun : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        HardwareEncoder::overrideProfileForTesting(std::nullopt);
    }
    void TearDown() override
    {
        platform::files::setCloneFunctionForTesting({});
        HardwareEncoder::overrideProfileForTesting(std::nullopt);
    }
    QString folder(const QString& name = QStringLiteral("out")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

// A hardware profile whose encoders this ffmpeg lacks: the hardware run fails like missing hardware.
HardwareEncoderProfile missingHardware()
{
    HardwareEncoderProfile profile;
    profile.name = QStringLiteral("Missing");
    profile.h264Encoder = QStringLiteral("vantle_missing_h264_encoder");
    profile.hevcEncoder = QStringLiteral("vantle_missing_hevc_encoder");
    return profile;
}

struct RoadCase {
    QString source;
    ConversionPreset preset;
    QStringList methods;
    const char* video; // expected codec of the result; nullptr: no video stream
    const char* audio;
    QString name;
};

// Converts each source and checks the road taken, the callbacks, the folder and the produced codecs.
void checkRoads(const QString& root, const std::vector<RoadCase>& cases)
{
    int index = 0;
    for (const RoadCase& c : cases) {
        SCOPED_TRACE((c.name + " from " + c.source).toStdString());
        const QString destination = QDir(root).filePath(QStringLiteral("out%1").arg(index++));
        const QByteArray sourceDigest = digest(c.source);
        const Recorded run = convert(c.source, c.preset, destination);
        ASSERT_TRUE(run.result && run.result->succeeded()) << run.error().toStdString();
        EXPECT_FALSE(run.offMainThread);
        EXPECT_EQ(run.file(), QDir(destination).filePath(c.name));
        EXPECT_EQ(run.methods, c.methods);
        EXPECT_EQ(entries(destination), QStringList{c.name}); // no temporary file left
        EXPECT_EQ(digest(c.source), sourceDigest);            // the source is untouched

        // Launched first (with progress 0; a clone attempt posts progress 0 before it), completed last,
        // progress 1 with the file's size just before.
        ASSERT_GE(run.events.size(), 4);
        EXPECT_EQ(run.events.indexOf("launched"), run.events.first() == "progress" ? 1 : 0);
        EXPECT_EQ(run.events.last(), "completed");
        EXPECT_EQ(run.progress.first().first, 0.0);
        EXPECT_EQ(run.progress.first().second, 0);
        EXPECT_EQ(run.progress.last().first, 1.0);
        EXPECT_EQ(run.progress.last().second, QFileInfo(run.file()).size());
        for (int i = 1; i + 1 < run.progress.size(); ++i) {
            ASSERT_TRUE(run.progress.at(i).first.has_value());
            EXPECT_GE(*run.progress.at(i).first, 0.0);
            EXPECT_LE(*run.progress.at(i).first, 0.99);
        }

        // The real ffprobe sees the preset's codecs and nothing but the first video and audio streams.
        EXPECT_EQ(convertertest::probeCodec(run.file(), "video"), c.video ? QString::fromUtf8(c.video) : QString());
        EXPECT_EQ(convertertest::probeCodec(run.file(), "audio"), QString::fromUtf8(c.audio));
        EXPECT_NO_THROW(ConversionService::inspect(run.file()));
    }
}

} // namespace

TEST_F(ConverterRun, CopyRoadsKeepCompatibleStreams)
{
    using P = ConversionPreset;
    // Compatible streams on ext4 (no reflinks): the clone fails quietly and ffmpeg copies.
    checkRoads(
        folder(),
        {
            RoadCase{
                MediaFixtures::mp4(), P::mp4H264, {"Copying compatible streams"}, "h264", "aac", "clip - H264.mp4"},
            RoadCase{
                convertertest::h264M4v(), P::mp4H264, {"Copying compatible streams"}, "h264", "aac", "h264 - H264.mp4"},
            RoadCase{MediaFixtures::smallMp4(),
                     P::movH264,
                     {"Copying compatible streams"},
                     "h264",
                     "aac",
                     "small - MOV.mov"},
            RoadCase{convertertest::hevc10M4v(),
                     P::mp4HEVC,
                     {"Copying compatible streams"},
                     "hevc",
                     "aac",
                     "hevc10 - HEVC.mp4"},
            RoadCase{
                MediaFixtures::webm(), P::webmVP9, {"Copying compatible streams"}, "vp9", "opus", "clip - WebM.webm"},
            RoadCase{
                MediaFixtures::webm(), P::mkvOriginal, {"Copying compatible streams"}, "vp9", "opus", "clip - MKV.mkv"},
        });
}

TEST_F(ConverterRun, EncodeRoadsReencodeWhatDoesNotFit)
{
    using P = ConversionPreset;
    checkRoads(
        folder(),
        {
            RoadCase{convertertest::h264Mp3Mp4(),
                     P::mp4H264,
                     {"Copying video · encoding audio"},
                     "h264",
                     "aac",
                     "h264-mp3 - H264.mp4"},
            RoadCase{MediaFixtures::hevcMkv(),
                     P::mp4H264,
                     {"Fast software encoding"},
                     "h264",
                     "aac",
                     "clip-hevc - H264.mp4"},
            RoadCase{
                convertertest::yuv444Mp4(), P::mp4H264, {"Fast software encoding"}, "h264", "aac", "yuv444 - H264.mp4"},
            RoadCase{
                MediaFixtures::smallMp4(), P::webmVP9, {"Fast software encoding"}, "vp9", "opus", "small - WebM.webm"},
        });
}

TEST_F(ConverterRun, AudioPresetsCopyOrEncodeTheFirstAudioStream)
{
    using P = ConversionPreset;
    checkRoads(
        folder(),
        {
            RoadCase{
                MediaFixtures::mp3(), P::mp3Audio, {"Copying compatible streams"}, nullptr, "mp3", "audio - MP3.mp3"},
            RoadCase{
                MediaFixtures::m4a(), P::m4aAudio, {"Copying compatible streams"}, nullptr, "aac", "audio - M4A.m4a"},
            RoadCase{MediaFixtures::wav(), P::m4aAudio, {"Fast audio encoding"}, nullptr, "aac", "audio - M4A.m4a"},
            RoadCase{MediaFixtures::mp4(), P::mp3Audio, {"Fast audio encoding"}, nullptr, "mp3", "clip - MP3.mp3"},
            RoadCase{convertertest::coverArtMp3(),
                     P::mp3Audio,
                     {"Copying compatible streams"},
                     nullptr,
                     "mp3",
                     "cover - MP3.mp3"},
        });
}

TEST_F(ConverterRun, CloneRoadWhenTheFileAlreadyFits)
{
    int clones = 0;
    platform::files::setCloneFunctionForTesting([&](const QString& source, const QString& destination, QString*) {
        ++clones;
        return QFile::copy(source, destination);
    });
    const QString destination = folder();
    const Recorded run = convert(MediaFixtures::mp4(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(run.result && run.result->succeeded()) << run.error().toStdString();
    EXPECT_EQ(clones, 1);
    EXPECT_TRUE(run.methods.isEmpty()); // no ffmpeg run
    EXPECT_EQ(run.events, (QStringList{"progress", "progress", "completed"}));
    EXPECT_EQ(run.progress.at(0), (std::pair<std::optional<double>, std::optional<qint64>>{0.0, 0}));
    EXPECT_EQ(run.progress.at(1).first, 1.0);
    EXPECT_EQ(run.progress.at(1).second, QFileInfo(MediaFixtures::mp4()).size());
    EXPECT_EQ(run.file(), QDir(destination).filePath("clip - H264.mp4"));
    EXPECT_EQ(digest(run.file()), digest(MediaFixtures::mp4()));

    // A file that needs work is never cloned, even when cloning would succeed.
    const Recorded m4v = convert(convertertest::h264M4v(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(m4v.result && m4v.result->succeeded()) << m4v.error().toStdString();
    EXPECT_EQ(clones, 1);
    EXPECT_EQ(m4v.methods, QStringList{"Copying compatible streams"});
}

TEST_F(ConverterRun, ClonedFileThatDoesNotValidateIsRemoved)
{
    // The clone "succeeds" but leaves something that is not media: the check fails and nothing remains.
    platform::files::setCloneFunctionForTesting([](const QString&, const QString& destination, QString*) {
        QFile file(destination);
        return file.open(QIODevice::WriteOnly) && file.write("garbage") == 7;
    });
    const QString destination = folder();
    const Recorded run = convert(MediaFixtures::mp4(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(run.result && !run.result->succeeded());
    EXPECT_EQ(run.error(), "This file does not contain readable media.");
    EXPECT_TRUE(entries(destination).isEmpty());
}

TEST_F(ConverterRun, MissingStreamsFailBeforeAnyFolderIsMade)
{
    const QString destination = folder(QStringLiteral("not/yet/there"));
    const Recorded wav = convert(MediaFixtures::wav(), ConversionPreset::mp4H264, destination);
    EXPECT_EQ(wav.error(), "This file has no video stream.");
    EXPECT_TRUE(wav.events == QStringList{"completed"});
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("not"))));

    const Recorded silent = convert(MediaFixtures::videoOnlyMp4(), ConversionPreset::m4aAudio, destination);
    EXPECT_EQ(silent.error(), "This file has no audio stream.");
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("not"))));

    const Recorded missing = convert(m_dir.filePath("gone.mp4"), ConversionPreset::mkvOriginal, destination);
    EXPECT_EQ(missing.error(), "The selected file could not be found.");
    EXPECT_FALSE(QFileInfo::exists(folder(QStringLiteral("not"))));
}

TEST_F(ConverterRun, NamesCountUpAndMissingFoldersAreCreated)
{
    const QString destination = folder(QStringLiteral("a/b/c"));
    const Recorded first = convert(MediaFixtures::smallMp4(), ConversionPreset::mkvOriginal, destination);
    ASSERT_TRUE(first.result && first.result->succeeded()) << first.error().toStdString();
    const Recorded second = convert(MediaFixtures::smallMp4(), ConversionPreset::mkvOriginal, destination);
    ASSERT_TRUE(second.result && second.result->succeeded()) << second.error().toStdString();
    EXPECT_EQ(first.file(), QDir(destination).filePath("small - MKV.mkv"));
    EXPECT_EQ(second.file(), QDir(destination).filePath("small - MKV 2.mkv"));
    EXPECT_EQ(entries(destination), (QStringList{"small - MKV 2.mkv", "small - MKV.mkv"}));

    // A relative destination is taken from the current folder, and the result path is absolute.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const Recorded relative = convert(MediaFixtures::smallMp4(), ConversionPreset::mkvOriginal, QStringLiteral("rel"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(relative.result && relative.result->succeeded()) << relative.error().toStdString();
    EXPECT_EQ(relative.file(), QDir(m_dir.filePath("rel")).filePath("small - MKV.mkv"));
}

TEST_F(ConverterRun, MkvOriginalKeepsOnlyTheFirstVideoAndAudio)
{
    const Recorded run = convert(convertertest::twoAudioMkv(), ConversionPreset::mkvOriginal, folder());
    ASSERT_TRUE(run.result && run.result->succeeded()) << run.error().toStdString();
    EXPECT_EQ(convertertest::countStreams(run.file(), "video"), 1);
    EXPECT_EQ(convertertest::countStreams(run.file(), "audio"), 1);
    EXPECT_EQ(convertertest::countStreams(run.file(), "subtitle"), 0);
}

TEST_F(ConverterRun, FailedHardwareRunFallsBackToSoftware)
{
    HardwareEncoder::overrideProfileForTesting(missingHardware());
    const QString destination = folder();
    const Recorded run = convert(MediaFixtures::hevcMkv(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(run.result && run.result->succeeded()) << run.error().toStdString();
    EXPECT_EQ(run.methods, (QStringList{"Hardware encoding", "Fast software encoding"}));
    EXPECT_EQ(run.processes.size(), 2);
    EXPECT_EQ(convertertest::probeCodec(run.file(), "video"), "h264");
    EXPECT_EQ(entries(destination), QStringList{"clip-hevc - H264.mp4"});

    const Recorded hevc = convert(MediaFixtures::smallMp4(), ConversionPreset::mp4HEVC, destination);
    ASSERT_TRUE(hevc.result && hevc.result->succeeded()) << hevc.error().toStdString();
    EXPECT_EQ(hevc.methods, (QStringList{"Hardware encoding", "Fast software encoding"}));
    EXPECT_EQ(convertertest::probeCodec(hevc.file(), "video"), "hevc");

    // A profile without an HEVC encoder sends HEVC straight to software.
    HardwareEncoderProfile h264Only = missingHardware();
    h264Only.hevcEncoder.clear();
    HardwareEncoder::overrideProfileForTesting(h264Only);
    const Recorded direct = convert(MediaFixtures::smallMp4(), ConversionPreset::mp4HEVC, destination);
    ASSERT_TRUE(direct.result && direct.result->succeeded()) << direct.error().toStdString();
    EXPECT_EQ(direct.methods, QStringList{"Fast software encoding"});
}

TEST_F(ConverterRun, FailingRunReportsFfmpegsLastMessageAndLeavesNothing)
{
    // libx264 cannot make 4:2:0 of a one-pixel picture: a real ffmpeg failure with error lines.
    const QString destination = folder();
    const Recorded run = convert(convertertest::oddSizeMp4(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->succeeded());
    EXPECT_FALSE(run.result->isCancelled());
    EXPECT_EQ(run.methods, QStringList{"Fast software encoding"});
    EXPECT_FALSE(run.error().isEmpty());
    EXPECT_NE(run.error(), "Could not convert this file.");
    EXPECT_FALSE(run.error().contains(QLatin1Char('\n')));
    EXPECT_TRUE(entries(destination).isEmpty()) << entries(destination).join(", ").toStdString();

    // Hardware and then software both fail: one error, the software run's, and still nothing left.
    HardwareEncoder::overrideProfileForTesting(missingHardware());
    const Recorded both = convert(convertertest::oddSizeMp4(), ConversionPreset::mp4H264, destination);
    ASSERT_TRUE(both.result);
    EXPECT_EQ(both.methods, (QStringList{"Hardware encoding", "Fast software encoding"}));
    EXPECT_EQ(both.error(), run.error());
    EXPECT_TRUE(entries(destination).isEmpty());
}

// An output disk that fills up during the run, or has no space at all, or is read-only: the conversion is
// never reported done, leaves neither a hidden nor a named file, and says in plain words which folder is
// full. ffmpeg 5.1 exits 0 after "Error writing trailer of …: No space left on device" for MP3 (the
// truncated file still probes as whole), and with no space at all fails at the header of an MP4 with
// "Error initializing output stream 0:0 --".
TEST_F(ConverterRun, AFullOrReadOnlyOutputDiskFailsWithThePlainMessageAndLeavesNothing)
{
    VANTLE_REQUIRE_SMALL_DISK();
    const QString source = convertertest::longH264Mp4(); // 30 s: about 130 KB as MP3, 2.6 MB as MP4
    constexpr qint64 kReadOnly = -1;
    for (const qint64 freeBytes : {qint64(0), qint64(40 * 1024), qint64(100 * 1024), kReadOnly}) {
        for (const ConversionPreset preset : {ConversionPreset::mp3Audio, ConversionPreset::mp4H264}) {
            SCOPED_TRACE((ConversionPresets::fileExtension(preset) + QStringLiteral(" with ") +
                          (freeBytes == kReadOnly ? QStringLiteral("a read-only disk")
                                                  : QString::number(freeBytes) + QStringLiteral(" bytes free")))
                             .toStdString());
            vantle::test::SmallDisk disk(2 * 1024 * 1024);
            ASSERT_TRUE(disk.isMounted());
            const QString destination = disk.path() + QStringLiteral("/out");
            ASSERT_TRUE(QDir().mkpath(destination));
            if (freeBytes == kReadOnly)
                ASSERT_TRUE(disk.setReadOnly(true));
            else
                ASSERT_TRUE(disk.leaveFree(freeBytes));

            const Recorded run = convert(source, preset, destination);
            ASSERT_TRUE(run.result);
            EXPECT_FALSE(run.result->succeeded()) << "reported complete: " << run.file().toStdString();
            EXPECT_FALSE(run.result->isCancelled());
            EXPECT_EQ(run.error(),
                      platform::files::writeFailureText(freeBytes == kReadOnly ? EROFS : ENOSPC, destination));
            EXPECT_EQ(run.methods.size(), 1) << run.methods.join(", ").toStdString();
            EXPECT_TRUE(entries(destination).isEmpty()) << entries(destination).join(", ").toStdString();
        }
    }
}

TEST_F(ConverterRun, CancelDuringSoftwareEncodeLeavesNothing)
{
    const QString destination = folder();
    Hooks hooks;
    bool cancelled = false;
    QStringList seenWhileEncoding;
    hooks.onProgress = [&](Recorded& run) {
        // Once ffmpeg is really encoding (a minute of video: far from done), the folder holds only the
        // hidden temporary file; then cancel.
        if (!cancelled && !run.processes.isEmpty() && run.progress.size() >= 3) {
            seenWhileEncoding = entries(destination);
            cancelled = true;
            run.processes.last()->terminate();
        }
    };
    const Recorded run = convert(convertertest::longMpeg4Mkv(), ConversionPreset::mp4HEVC, destination, hooks);
    ASSERT_TRUE(cancelled);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->isCancelled()) << run.error().toStdString();
    EXPECT_EQ(run.methods, QStringList{"Fast software encoding"});
    ASSERT_EQ(seenWhileEncoding.size(), 1) << seenWhileEncoding.join(", ").toStdString();
    const auto match = kTemporaryName.match(seenWhileEncoding.first());
    ASSERT_TRUE(match.hasMatch()) << seenWhileEncoding.first().toStdString();
    EXPECT_EQ(match.captured(1), "mp4");
    EXPECT_TRUE(entries(destination).isEmpty()) << entries(destination).join(", ").toStdString();
    ASSERT_EQ(run.processes.size(), 1);
    EXPECT_FALSE(run.processes.first()->isRunning());
    EXPECT_NE(::kill(pid_t(run.processes.first()->pid()), 0), 0); // ffmpeg is gone
}

TEST_F(ConverterRun, CancelDuringHardwareRunNeverStartsTheFallback)
{
    // A "hardware" encoder that works but is slow enough to be cancelled mid-run.
    HardwareEncoderProfile slow;
    slow.name = QStringLiteral("Slow");
    slow.h264Encoder = QStringLiteral("libx264");
    slow.hevcEncoder = QStringLiteral("libx265");
    slow.encoderArguments = {QStringLiteral("-preset"), QStringLiteral("veryslow")};
    HardwareEncoder::overrideProfileForTesting(slow);

    const QString destination = folder();
    Hooks hooks;
    bool cancelled = false;
    hooks.onProgress = [&](Recorded& run) {
        if (!cancelled && !run.processes.isEmpty() && run.progress.size() >= 3) {
            cancelled = true;
            run.processes.last()->terminate();
        }
    };
    const Recorded run = convert(convertertest::longMpeg4Mkv(), ConversionPreset::mp4H264, destination, hooks);
    ASSERT_TRUE(cancelled);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->isCancelled()) << run.error().toStdString();
    EXPECT_EQ(run.methods, QStringList{"Hardware encoding"});
    EXPECT_TRUE(entries(destination).isEmpty());
}

TEST_F(ConverterRun, CancelAtLaunchStopsTheRun)
{
    // The owner cancels as soon as it learns of the process (the user pressed Cancel earlier).
    const QString destination = folder();
    Hooks hooks;
    hooks.onLaunched = [](Recorded& run) { run.processes.last()->terminate(); };
    const Recorded run = convert(convertertest::longMpeg4Mkv(), ConversionPreset::webmVP9, destination, hooks);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->isCancelled()) << run.error().toStdString();
    EXPECT_TRUE(entries(destination).isEmpty());
}

TEST_F(ConverterRun, AFileThatAppearsAtTheOutputNameIsNeverReplaced)
{
    // Two conversions that picked the same name: the later move must fail, not replace the first file.
    const QString destination = folder();
    const QString taken = QDir(destination).filePath("long-mpeg4 - H264.mp4");
    Hooks hooks;
    hooks.onLaunched = [&](Recorded&) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("first conversion's output");
    };
    // A minute of video to encode leaves ample time for the file to appear before the move.
    const Recorded run = convert(convertertest::longMpeg4Mkv(), ConversionPreset::mp4H264, destination, hooks);
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->succeeded());
    EXPECT_FALSE(run.result->isCancelled());
    EXPECT_FALSE(run.error().isEmpty());
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first conversion's output"));
    EXPECT_EQ(entries(destination), QStringList{"long-mpeg4 - H264.mp4"});
}

TEST_F(ConverterRun, ReleasedReceiverGetsNoCallbacks)
{
    bool called = false;
    auto receiver = std::make_unique<QObject>();
    ConversionService::convert(
        MediaFixtures::smallMp4(), ConversionPreset::mkvOriginal, folder(), receiver.get(),
        [&](const std::shared_ptr<platform::ProcessHandle>&, const QString&) { called = true; },
        [&](std::optional<double>, std::optional<qint64>) { called = true; },
        [&](const ConversionResult&) { called = true; });
    receiver.reset();
    ASSERT_TRUE(platform::WorkerPool::waitForDone(120000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(ConverterHardware, NoRenderNodeMeansNoProfile)
{
    HardwareEncoder::resetProfileOverrideForTesting();
    if (QFileInfo::exists(HardwareEncoder::defaultRenderNode())) {
        HardwareEncoder::overrideProfileForTesting(std::nullopt);
        GTEST_SKIP() << "this computer has a render node";
    }
    EXPECT_EQ(HardwareEncoder::usableProfile(QStringLiteral("/usr/bin/ffmpeg")), std::nullopt);
    HardwareEncoder::overrideProfileForTesting(std::nullopt);
}

TEST(ConverterHardware, ProbeKeepsOnlyEncodersThatWork)
{
    const QString ffmpeg = vantle::test::findTool(QStringLiteral("ffmpeg"));
    ASSERT_FALSE(ffmpeg.isEmpty());
    // Software encoders stand in for hardware ones: what matters is that a working encoder is kept and a
    // missing one dropped.
    HardwareEncoderProfile profile;
    profile.name = QStringLiteral("Stand-in");
    profile.h264Encoder = QStringLiteral("libx264");
    profile.hevcEncoder = QStringLiteral("vantle_missing_hevc_encoder");
    const auto kept = HardwareEncoder::keepWorkingEncoders(ffmpeg, profile);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->h264Encoder, "libx264");
    EXPECT_TRUE(kept->hevcEncoder.isEmpty());

    profile.h264Encoder = QStringLiteral("vantle_missing_h264_encoder");
    EXPECT_EQ(HardwareEncoder::keepWorkingEncoders(ffmpeg, profile), std::nullopt);

    // The VAAPI profile on a device that does not exist is refused by ffmpeg itself.
    EXPECT_EQ(HardwareEncoder::keepWorkingEncoders(
                  ffmpeg, HardwareEncoder::vaapiProfile(QStringLiteral("/nonexistent/renderD999"))),
              std::nullopt);
}

TEST_F(ConverterRun, OddSourceNamesAreReadAsFiles)
{
    // A relative name that starts with a dash and looks like an ffmpeg protocol is still just a file.
    const QString name = QStringLiteral("-odd concat:name.mp4");
    ASSERT_TRUE(QFile::copy(MediaFixtures::smallMp4(), m_dir.filePath(name)));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const Recorded run = convert(name, ConversionPreset::mkvOriginal, QStringLiteral("out"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(run.result && run.result->succeeded()) << run.error().toStdString();
    EXPECT_EQ(run.file(), QDir(m_dir.filePath("out")).filePath("-odd concat:name - MKV.mkv"));
    EXPECT_EQ(convertertest::probeCodec(run.file(), "video"), "h264");
}

TEST(ConverterErrors, DescriptionsAndCancellation)
{
    EXPECT_EQ(ConversionService::describeError({}), QString());
    EXPECT_EQ(ConversionService::describeError(std::make_exception_ptr(DownloadError::missingTool("FFmpeg"))),
              "FFmpeg is missing from Vantle. Rebuild or download a complete copy of the app.");
    EXPECT_EQ(ConversionService::describeError(std::make_exception_ptr(std::runtime_error("No space left on device"))),
              "No space left on device");
    const auto cancelled = ConversionResult::failure(std::make_exception_ptr(CancellationError()));
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_FALSE(cancelled.succeeded());
    const auto done = ConversionResult::success("/x/y.mp4");
    EXPECT_TRUE(done.succeeded());
    EXPECT_FALSE(done.isCancelled());
    EXPECT_TRUE(done.errorDescription().isEmpty());
}

// The source cut short while it is converted (as a file still being copied in can be): ffmpeg ends with
// status 0 and a whole file of what it could read. The conversion fails in plain words, with nothing under
// the final name and no hidden file left.
TEST_F(ConverterRun, ASourceCutShortDuringTheRunGivesNoShortResult)
{
    const QString source = m_dir.filePath(QStringLiteral("growing.mkv"));
    ASSERT_TRUE(QFile::copy(convertertest::longMpeg4Mkv(), source));
    const QString destination = folder();
    bool cut = false;
    Hooks hooks;
    hooks.onProgress = [&](Recorded& run) {
        if (!cut && run.progress.size() >= 3 && run.progress.last().first.value_or(0) > 0) {
            cut = QFile::resize(source, QFileInfo(source).size() * 15 / 100);
        }
    };
    const Recorded run = convert(source, ConversionPreset::mp4HEVC, destination, hooks);
    ASSERT_TRUE(cut);
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->succeeded());
    static const QRegularExpression shortText(
        QStringLiteral("^The converted file is shorter than the selected file \\(0:\\d\\d of 1:00\\), so it was not "
                       "saved\\. The selected file may have changed during the conversion\\. Try again\\.$"));
    EXPECT_TRUE(shortText.match(run.error()).hasMatch()) << run.error().toStdString();
    EXPECT_TRUE(entries(destination).isEmpty()) << entries(destination).join(", ").toStdString();
}

// The output folder removed while ffmpeg writes into it: ffmpeg is stopped at once (it would encode the
// whole file into a folder no longer reachable) and the message names the folder, not the source.
TEST_F(ConverterRun, AnOutputFolderRemovedDuringTheRunIsNamed)
{
    const QString destination = folder(QStringLiteral("Converted"));
    bool removed = false;
    Hooks hooks;
    hooks.onProgress = [&](Recorded& run) {
        if (!removed && run.progress.size() >= 3)
            removed = QDir(destination).removeRecursively();
    };
    const Recorded run = convert(convertertest::longMpeg4Mkv(), ConversionPreset::mp4HEVC, destination, hooks);
    ASSERT_TRUE(removed);
    ASSERT_TRUE(run.result);
    EXPECT_FALSE(run.result->isCancelled());
    EXPECT_EQ(run.error(), QStringLiteral("The output folder \u201C%1\u201D no longer exists, so the converted file "
                                          "could not be saved. Choose another output folder, then try again.")
                               .arg(destination));
    ASSERT_EQ(run.processes.size(), 1);
    EXPECT_TRUE(run.processes.first()->terminationRequested());
    EXPECT_FALSE(QFileInfo::exists(destination));
}

// ---- The application killed during a conversion, then started again ----

// The child's part: a conversion that runs until ffmpeg writes the hidden file; then it tells ffmpeg's
// process and its state folder and waits to be killed.
TEST(ConverterKillScenario, DISABLED_KilledDuringAnEncode)
{
    const QString dir = vantle::test::ChildScenario::folder();
    ASSERT_FALSE(dir.isEmpty());
    bool told = false;
    Hooks hooks;
    hooks.onProgress = [&](Recorded& run) {
        if (told || run.processes.isEmpty() || run.progress.size() < 3)
            return;
        told = vantle::test::ChildScenario::tell(QStringLiteral("encoding"),
                                                 {QByteArray::number(run.processes.last()->pid()),
                                                  QFile::encodeName(platform::UnfinishedOutputs::folder())});
        QThread::sleep(120);
    };
    convert(convertertest::longMpeg4Mkv(), ConversionPreset::mp4HEVC, dir + QStringLiteral("/Converted"), hooks);
}

// Killed while ffmpeg writes the hidden file beside the output: the next start removes that file and
// nothing else in the folder (a hidden file of the user's that looks alike stays).
TEST(ConverterKillTest, TheHiddenFileOfAKilledConversionGoesAtTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString destination = dir.filePath(QStringLiteral("Converted"));
    ASSERT_TRUE(QDir().mkpath(destination));
    const QString userHidden = destination + QStringLiteral("/.Vantle-mine.mp4");
    ASSERT_TRUE(platform::files::writeWholeFile(userHidden, "mine", false));

    vantle::test::ChildScenario child(QStringLiteral("ConverterKillScenario.DISABLED_KilledDuringAnEncode"),
                                      dir.path());
    const QList<QByteArray> told = child.waitForTold(QStringLiteral("encoding"));
    const qint64 ffmpeg = told.value(0).toLongLong();
    child.kill();
    // The application's children end with it; here the test ends ffmpeg in its place.
    if (ffmpeg > 0)
        ::kill(-pid_t(ffmpeg), SIGKILL);
    ASSERT_EQ(told.size(), 2) << child.output().toStdString();
    QStringList hidden = entries(destination);
    hidden.removeAll(QFileInfo(userHidden).fileName());
    ASSERT_EQ(hidden.size(), 1) << entries(destination).join(", ").toStdString();
    EXPECT_TRUE(kTemporaryName.match(hidden.first()).hasMatch()) << hidden.first().toStdString();

    // The next start.
    EXPECT_EQ(platform::UnfinishedOutputs::removeAbandoned(QFile::decodeName(told.at(1))),
              QStringList{QDir(destination).filePath(hidden.first())});
    EXPECT_EQ(entries(destination), QStringList{QFileInfo(userHidden).fileName()});
    QFile kept(userHidden);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
}

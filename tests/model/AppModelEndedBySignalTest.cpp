// The program ended by a signal while the real ffmpeg encodes a conversion and the real yt-dlp runs the MP3
// extraction of a download (its own ffmpeg): nothing they started is left running 2 s later. SIGTERM takes the
// normal quit path (the program exits with status 0 and removes the conversion's hidden file); after SIGKILL
// the child guard stops them.
//
// The program is a child copy of this test program (the disabled test below) that sets up the quit signals
// as the application does, serves a long generated recording on its own loopback server and runs both jobs
// through the application model with the real engine. The test catches whatever outlives it (OrphanCatcher),
// however deep.
#include "LoopbackHttpServer.h"
#include "ModelTestSupport.h"
#include "ProcessTree.h"
#include "TestEnvironment.h"
#include "engine/common/ToolLookup.h"
#include "model/AppModel.h"
#include "platform/ChildGuard.h"
#include "platform/ProcessHandle.h"
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

#include <unistd.h>

using namespace modeltest;
using vantle::test::OrphanCatcher;
using vantle::test::ProcessEntry;

namespace {

const char* const scenarioDirVariable = "VANTLE_SIGNAL_SCENARIO_DIR";

// Long enough that its encodes take seconds: 20 minutes of tone, quick to make as FLAC.
constexpr int kRecordingSeconds = 1200;

QString makeRecording(const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("talk.flac"));
    platform::ProcessOptions options;
    options.program = YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));
    options.arguments = {QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(kRecordingSeconds),
                         QStringLiteral("-ac"),
                         QStringLiteral("1"),
                         QStringLiteral("-c:a"),
                         QStringLiteral("flac"),
                         path};
    const platform::ProcessOutput output = platform::runToCompletion(platform::ProcessHandle::create(options));
    return output.exit.code == 0 && !output.exit.crashed ? path : QString();
}

// The MP3 extraction: an ffmpeg encoding MP3 below one of `root`'s children (yt-dlp).
bool extractionRuns(qint64 root)
{
    for (const ProcessEntry& entry : vantle::test::runningDescendantsOf(root)) {
        if (entry.name == "ffmpeg" && entry.parent != root &&
            vantle::test::commandLine(entry.pid).contains("libmp3lame"))
            return true;
    }
    return false;
}

// The conversion: ffmpeg as a child of `root` itself.
bool conversionRuns(qint64 root)
{
    for (const ProcessEntry& entry : vantle::test::runningDescendantsOf(root)) {
        if (entry.name == "ffmpeg" && entry.parent == root)
            return true;
    }
    return false;
}

void publish(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

QStringList hiddenFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".Vantle-*")}, QDir::Hidden | QDir::Files);
}

} // namespace

// The child's part: a conversion of the recording to AAC and, once it runs, an audio-only MP3 download of the
// recording; once its extraction runs too, the event loop, until a signal ends the program.
TEST(AppModelEndedBySignalTest, DISABLED_Scenario)
{
    const QString dir = qEnvironmentVariable(scenarioDirVariable);
    ASSERT_FALSE(dir.isEmpty());
    platform::QuitSignals quitSignals; // as the application sets it up
    vantle::test::LoopbackHttpServer server;
    server.addFile(QStringLiteral("/media/talk.flac"), QDir(dir).filePath(QStringLiteral("talk.flac")));
    const QString downloads = QDir(dir).filePath(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));

    AppModel model; // the real engine
    // The conversion to AAC, the slower encode, runs first; the download's extraction then runs beside it.
    model.converter()->prepareConversion(QUrl::fromLocalFile(QDir(dir).filePath(QStringLiteral("talk.flac"))),
                                         std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model.converter()->isInspectingConverterFile(); }, 60000));
    model.converter()->setConverterPreset(ConversionPreset::m4aAudio);
    ASSERT_TRUE(model.converter()->canConvert())
        << model.converter()->converterError().value_or(QString()).toStdString();
    model.converter()->startConversion();
    ASSERT_TRUE(waitUntil([] { return conversionRuns(::getpid()); }, 60000));

    VideoInfo info;
    info.title = QStringLiteral("Talk");
    model.queue()->enqueue(DownloadQueueModel::makeJob(info, QUrl(server.url(QStringLiteral("/media/talk.flac"))),
                                                       std::nullopt, true, RecipeOptions(),
                                                       QUrl::fromLocalFile(downloads), std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([] { return extractionRuns(::getpid()); }, 120000));
    publish(QDir(dir).filePath(QStringLiteral("running")));
    QCoreApplication::exec();
}

class AppModelEndedBySignal : public ::testing::TestWithParam<int> {};

TEST_P(AppModelEndedBySignal, NothingItStartedRunsOn)
{
    const int signalNumber = GetParam();
    OrphanCatcher catcher;
    ASSERT_TRUE(catcher.isActive());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(makeRecording(dir.path()).isEmpty());

    platform::ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=AppModelEndedBySignalTest.DISABLED_Scenario")};
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment << QString::fromLatin1(scenarioDirVariable) + QLatin1Char('=') + dir.path();
    options.environment = environment;
    options.mergeStderrIntoStdout = true;
    auto program = platform::ProcessHandle::create(options);
    program->start();
    const qint64 pid = program->pid();
    QByteArray output;
    std::thread reader([&] { output = program->readAll().first; });
    catcher.keep(pid);
    catcher.keep(platform::childguard::guardPid());

    // Both encodes run at once: the extraction below yt-dlp and the conversion.
    const bool running = waitUntil(
        [&] {
            return (QFile::exists(dir.filePath(QStringLiteral("running"))) && extractionRuns(pid) &&
                    conversionRuns(pid)) ||
                   !program->isRunning();
        },
        180000);
    const bool bothRan = running && program->isRunning();
    qint64 programGuard = 0;
    for (const ProcessEntry& entry : vantle::test::runningDescendantsOf(pid)) {
        if (entry.name == "vantle-guard")
            programGuard = entry.pid;
    }
    if (bothRan)
        ::kill(static_cast<pid_t>(pid), signalNumber);

    // Within 2 s no child of the program is left; the program itself (and its guard) may still be on its
    // quit path.
    QList<ProcessEntry> left;
    const bool childrenGone = waitUntil(
        [&] {
            left = catcher.leftOver({pid, programGuard});
            return left.isEmpty();
        },
        2000);
    const auto exit = program->waitForExit(60000);
    if (!exit)
        program->kill();
    reader.join();
    ASSERT_TRUE(bothRan) << output.toStdString();
    EXPECT_TRUE(childrenGone) << vantle::test::describe(left).toStdString();
    ASSERT_TRUE(exit) << "the program did not exit\n" << output.toStdString();
    EXPECT_GT(programGuard, 0);

    // Once the program has ended, its guard goes too.
    EXPECT_TRUE(waitUntil(
        [&] {
            left = catcher.leftOver();
            return left.isEmpty();
        },
        2000))
        << vantle::test::describe(left).toStdString();

    if (signalNumber == SIGKILL) {
        EXPECT_TRUE(exit->crashed);
        EXPECT_EQ(exit->code, SIGKILL);
    } else {
        // The normal quit path: a clean exit, and the conversion's hidden file removed.
        EXPECT_FALSE(exit->crashed) << output.toStdString();
        EXPECT_EQ(exit->code, 0) << output.toStdString();
        const QStringList hidden = hiddenFiles(dir.path());
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, AppModelEndedBySignal, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGKILL ? "SIGKILL" : "SIGTERM");
                         });

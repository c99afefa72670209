// Quitting while an analysis, a download and a conversion run: every child process is gone at once, the hidden
// conversion file is removed, and the process exits.
//
// The scenario runs in a child copy of this test program (the disabled test below), so that the parent
// can watch it exit. yt-dlp and ffmpeg are stand-ins that only sleep: a real download or conversion of
// the test media ends too quickly to be caught running, and no real tool can be told to hang offline.
#include "MediaFixtures.h"
#include "ModelTestSupport.h"
#include "TestEnvironment.h"
#include "model/AppModel.h"
#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

using namespace modeltest;

namespace {

const char* const scenarioDirVariable = "VANTLE_QUIT_SCENARIO_DIR";

// Writes an executable script atomically (never open for writing while another thread forks).
void writeScript(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::rename(temporary, path));
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The process exists and is not a zombie.
bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    const QByteArray stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

} // namespace

// The child's part: start an analysis, a download and a conversion with the sleeping stand-ins, then quit the event
// loop the way the application does.
TEST(AppModelQuitTest, DISABLED_QuitScenario)
{
    const QString dir = qEnvironmentVariable(scenarioDirVariable);
    ASSERT_FALSE(dir.isEmpty());
    const QString tools = vantle::test::TestEnvironment::home() + QStringLiteral("/.local/bin");
    // Each stand-in publishes its pid file whole (written aside, then renamed), so the test never reads a
    // pid file that exists but is still empty.
    // yt-dlp names its pid file after its run: the link analysis asks for the video's JSON.
    const QByteArray quotedDir = "'" + QFile::encodeName(dir) + "'";
    writeScript(tools + QStringLiteral("/yt-dlp"),
                "run=yt-dlp\nfor a in \"$@\"; do [ \"$a\" = --dump-single-json ] && run=analysis; done\n"
                "echo $$ > " +
                    quotedDir + "/$run.pid.new && mv " + quotedDir + "/$run.pid.new " + quotedDir +
                    "/$run.pid\nexec sleep 120\n");
    writeScript(tools + QStringLiteral("/ffmpeg"),
                "for a in \"$@\"; do case \"$a\" in */.Vantle-*) : > \"$a\";; esac; done\n"
                "echo $$ > '" +
                    QFile::encodeName(dir) + "/ffmpeg.pid.new' && mv '" + QFile::encodeName(dir) +
                    "/ffmpeg.pid.new' '" + QFile::encodeName(dir) + "/ffmpeg.pid'\nexec sleep 120\n");
    const QString source = dir + QStringLiteral("/source.mp4");
    ASSERT_TRUE(QFile::copy(vantle::test::MediaFixtures::mp4(), source));

    AppModel model;
    VideoFormat format;
    format.id = QStringLiteral("18");
    format.height = 360;
    format.sourceExtension = QStringLiteral("mp4");
    format.hasAudio = true;
    format.directMP4 = true;
    VideoInfo info;
    info.title = QStringLiteral("Sleeping");
    info.recipeFormats = {format};
    ASSERT_TRUE(
        model.queue()->enqueueQuickDownload(info, QUrl(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk")),
                                            format.id, false, RecipeOptions(), QUrl::fromLocalFile(dir), std::nullopt));
    model.analysis()->setLinkText(QStringLiteral("https://www.youtube.com/watch?v=bcdefghijkl"));
    model.analysis()->analyze();
    ASSERT_TRUE(model.analysis()->isAnalyzing());
    model.converter()->prepareConversion(QUrl::fromLocalFile(source), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model.converter()->isInspectingConverterFile(); }, 60000));
    model.converter()->setConverterPreset(ConversionPreset::mkvOriginal);
    ASSERT_TRUE(model.converter()->canConvert())
        << model.converter()->converterError().value_or(QString()).toStdString();
    model.converter()->startConversion();

    ASSERT_TRUE(waitUntil(
        [&] {
            return QFile::exists(dir + QStringLiteral("/yt-dlp.pid")) &&
                   QFile::exists(dir + QStringLiteral("/analysis.pid")) &&
                   QFile::exists(dir + QStringLiteral("/ffmpeg.pid"));
        },
        60000));
    // Both runs hold their process now.
    ASSERT_TRUE(waitUntil([&] { return model.converter()->converterMethod().has_value(); }, 60000));

    QFile marker(dir + QStringLiteral("/quitting"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

TEST(AppModelQuitTest, QuittingStopsTheAnalysisTheDownloadAndTheConversionAndTheProgramExits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=AppModelQuitTest.DISABLED_QuitScenario")};
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment << QString::fromLatin1(scenarioDirVariable) + QLatin1Char('=') + dir.path();
    options.environment = environment;
    options.mergeStderrIntoStdout = true;
    auto child = platform::ProcessHandle::create(options);
    child->start();
    QByteArray output;
    std::atomic<bool> outputEnded = false;
    std::thread reader([&] {
        output = child->readAll().first;
        outputEnded = true;
    });

    // Wait for the child to quit with both tools running.
    const bool quitting =
        waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("quitting"))) || outputEnded; }, 120000);
    const qint64 ytdlp = readText(dir.filePath(QStringLiteral("yt-dlp.pid"))).toLongLong();
    const qint64 ffmpeg = readText(dir.filePath(QStringLiteral("ffmpeg.pid"))).toLongLong();
    const qint64 analysis = readText(dir.filePath(QStringLiteral("analysis.pid"))).toLongLong();
    const bool sawQuit = quitting && QFile::exists(dir.filePath(QStringLiteral("quitting")));
    if (sawQuit) {
        // The three tools are gone within 2 s of the quit.
        EXPECT_TRUE(
            waitUntil([&] { return !processAlive(ytdlp) && !processAlive(analysis) && !processAlive(ffmpeg); }, 2000));
    }

    // The program itself ends (it does not wait forever on its worker threads).
    const auto exit = child->waitForExit(60000);
    if (!exit)
        child->kill();
    reader.join();
    ASSERT_TRUE(sawQuit) << output.toStdString();
    ASSERT_TRUE(exit) << "the program did not exit\n" << output.toStdString();
    EXPECT_FALSE(exit->crashed) << output.toStdString();
    EXPECT_EQ(exit->code, 0) << output.toStdString();
    EXPECT_GT(ytdlp, 0);
    EXPECT_GT(ffmpeg, 0);
    EXPECT_GT(analysis, 0);
    EXPECT_FALSE(processAlive(ytdlp));
    EXPECT_FALSE(processAlive(analysis));
    EXPECT_FALSE(processAlive(ffmpeg));

    // The conversion's hidden file is gone; nothing else appeared beside the source.
    const QStringList hidden = QDir(dir.path()).entryList({QStringLiteral(".Vantle-*")}, QDir::Hidden | QDir::Files);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("source - Original.mkv"))));
}

// The tools model driving the real runner: ffprobe for the compression details, ffmpeg for the run.
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "ToolsTestSupport.h"
#include "platform/Files.h"
#include "platform/ProcessHandle.h"
#include "platform/SettingsStore.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using vantle::test::waitUntil;

namespace {

// Gives each test its own temporary and output folder under one root that is deleted with the
// fixture. Runs put their working files below TMPDIR, so an empty listing of m_temp shows that a
// run cleaned up after itself.
class ToolsModelRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vantle::test::TestEnvironment::useFreshSettings();
        ASSERT_TRUE(m_root.isValid());
        m_temp = m_root.filePath(QStringLiteral("tmp"));
        m_out = m_root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        ASSERT_TRUE(QDir().mkpath(m_out));
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp));
    }
    void TearDown() override { qputenv("TMPDIR", m_previousTemp); }

    QTemporaryDir m_root;
    QString m_temp;
    QString m_out;
    QByteArray m_previousTemp;
};

} // namespace

TEST_F(ToolsModelRunTest, ACompressRunProducesItsOutputAndRemembersIt)
{
    const QString source = toolstest::smallNoisyClip();
    VideoToolsModel model(VideoTool::compress);
    model.setOutputDirectory(m_out);
    model.setInputs({source});
    // The probe answers from another thread, and start() refuses a compress run until its details
    // are there.
    ASSERT_TRUE(waitUntil([&] { return model.compression()->activeInfo().has_value(); }, 30000));
    ASSERT_TRUE(model.compression()->plan());
    model.compression()->setGoal(CompressionGoal::fast);
    model.compression()->setQuality(CompressionQuality::low);

    QStringList phases;
    // Phases are collected as they change, because "Compressing" is already gone when the wait for
    // the end returns.
    QObject::connect(model.run(), &ToolRunModel::phaseChanged, [&] { phases << model.run()->phase(); });
    model.start();
    ASSERT_TRUE(model.run()->isRunning()) << model.run()->error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !model.run()->isRunning(); }, 120000));

    EXPECT_TRUE(model.run()->error().isEmpty()) << model.run()->error().toStdString();
    ASSERT_EQ(model.run()->results().size(), 1);
    const QString output = model.run()->results().first();
    EXPECT_EQ(QFileInfo(output).absolutePath(), m_out);
    EXPECT_GT(QFileInfo(output).size(), 0);
    EXPECT_EQ(model.run()->phase(), "Finished");
    EXPECT_EQ(model.run()->progress(), 1.0);
    // The list is searched, not compared whole, since a software fallback may add a phase on some
    // machines.
    EXPECT_TRUE(phases.contains("Compressing")) << phases.join(", ").toStdString();

    ASSERT_EQ(model.recentOutputs().size(), 1);
    const RecentCompressionOutput entry = model.recentOutputs().first();
    EXPECT_EQ(entry.path, output);
    EXPECT_EQ(entry.bytes, QFileInfo(output).size());
    EXPECT_EQ(entry.originalBytes, QFileInfo(source).size());
    EXPECT_EQ(entry.quality, "Low Quality");
    // A second model reads its list from the settings, so equality shows that the entry was saved
    // and not only kept in memory.
    EXPECT_EQ(VideoToolsModel(VideoTool::compress).recentOutputs(), model.recentOutputs());
    EXPECT_TRUE(toolstest::toolFolders(m_temp).isEmpty());
}

TEST_F(ToolsModelRunTest, ReleasingTheModelStopsItsFfmpegAndLeavesNothingBehind)
{
    // The two rounds differ only in when the model goes: before its child exists, or while the
    // child is working.
    for (bool afterLaunch : {false, true}) {
        SCOPED_TRACE(afterLaunch ? "released while ffmpeg runs" : "released before ffmpeg starts");
        QList<std::shared_ptr<platform::ProcessHandle>> children;
        auto model = std::make_unique<VideoToolsModel>(VideoTool::speed);
        // The real runner; the test only keeps an eye on the children it launches.
        model->setRunner([&children](const VideoToolRequest& request, QObject* receiver,
                                     VideoToolsService::LaunchedCallback launched,
                                     VideoToolsService::ProgressCallback progress,
                                     VideoToolsService::CompletedCallback completed) {
            // Each child is noted before the model's own callback sees it, so one that is stopped
            // inside that callback is still in the list.
            VideoToolsService::run(
                request, receiver,
                [&children, launched](const std::shared_ptr<platform::ProcessHandle>& process) {
                    children << process;
                    launched(process);
                },
                progress, completed);
        });
        model->setOutputDirectory(m_out);
        // Half speed doubles the length of the output, which gives ffmpeg more to do and keeps it
        // running when the model is released.
        model->options()->setSpeed(0.5);
        model->setInputs({toolstest::longNoisyClip()});
        model->start();
        ASSERT_TRUE(model->run()->isRunning()) << model->run()->error().toStdString();
        if (afterLaunch) {
            ASSERT_TRUE(waitUntil([&] { return model->run()->phase() == "Processing"; }, 30000));
        }
        model.reset();

        // Even in the round without a launch a child is expected to turn up after the release. The
        // wait also guards first(), which needs a list that is not empty.
        ASSERT_TRUE(waitUntil([&] { return !children.isEmpty(); }, 30000));
        ASSERT_TRUE(waitUntil([&] { return !children.first()->isRunning(); }, 30000));
        // Tells a child that was stopped from one that simply reached the end of its work.
        EXPECT_TRUE(children.first()->terminationRequested());
        ASSERT_TRUE(waitUntil([&] { return toolstest::toolFolders(m_temp).isEmpty(); }, 30000));
        // Hidden entries are listed too, so a partial output under a dot name would also fail the
        // test.
        EXPECT_TRUE(QDir(m_out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

TEST_F(ToolsModelRunTest, AReadOnlyOutputFolderIsSaidBeforeAnyPassStarts)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString output = disk.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(output));
    // The folder has to be made before this switch, as nothing can be created on the volume
    // afterwards.
    ASSERT_TRUE(disk.setReadOnly(true));

    VideoToolsModel model(VideoTool::compress);
    model.setOutputDirectory(output);
    model.setInputs({toolstest::smallNoisyClip()});
    ASSERT_TRUE(waitUntil([&] { return model.compression()->activeInfo().has_value(); }, 30000));
    model.compression()->setUsesTargetSize(true);
    model.compression()->setTargetSizeText(QStringLiteral("1"));
    // A target size with the accurate option makes a two-pass run, so a launched first pass would
    // show up among the phases as a measuring one.
    model.compression()->setAccurateSize(true);

    QStringList phases;
    QObject::connect(model.run(), &ToolRunModel::phaseChanged, [&] { phases << model.run()->phase(); });
    model.start();
    ASSERT_TRUE(model.run()->isRunning()) << model.run()->error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !model.run()->isRunning(); }, 120000));

    EXPECT_EQ(model.run()->error().toStdString(), platform::files::writeFailureText(EROFS, output).toStdString());
    // Going from "Preparing" straight to the empty phase means that no child was launched: each
    // launch of a compress run sets a phase of its own.
    EXPECT_EQ(phases, (QStringList{"Preparing", ""})) << "phases: " << phases.join(", ").toStdString();
    EXPECT_TRUE(model.run()->results().isEmpty());
    EXPECT_TRUE(model.recentOutputs().isEmpty());
    EXPECT_TRUE(toolstest::toolFolders(m_temp).isEmpty());
}

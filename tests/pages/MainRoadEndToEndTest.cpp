// The main road in a real window under Xvfb with the real tools: paste a loopback DASH link, Analyze,
// choose a quality, Download, wait for the finished job, Convert to MKV and wait for "Conversion
// complete". The test starts its own Xvfb server (and falls back to the offscreen platform when Xvfb
// cannot be started), so it runs the same way under ctest and by hand.
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"

#include "app/ChoiceCard.h"
#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "model/AppModel.h"
#include "pages/ConverterPage.h"
#include "pages/DownloadBar.h"
#include "pages/DownloadPage.h"
#include "pages/MainWindowPages.h"
#include "pages/QualityContent.h"
#include "pages/QueueSection.h"
#include "platform/MainThread.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "views/downloads/QueueRow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;
using vantle::test::waitUntil;

namespace {

pid_t g_xvfb = 0;

// Starts Xvfb on a free display it picks itself; returns the display number, or -1.
int startXvfb()
{
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        return -1;
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    ssize_t total = 0;
    while (total < ssize_t(sizeof(buffer) - 1)) {
        const ssize_t n = ::read(fds[0], buffer + total, sizeof(buffer) - 1 - total);
        if (n <= 0)
            break;
        total += n;
        if (std::memchr(buffer, '\n', size_t(total)))
            break;
    }
    ::close(fds[0]);
    if (total <= 0) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    g_xvfb = child;
    return std::atoi(buffer);
}

void stopXvfb()
{
    if (g_xvfb > 0) {
        ::kill(g_xvfb, SIGTERM);
        ::waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}

// Measures how late a 4 ms timer fires on the GUI thread: the longest stall of the event loop while it
// runs. Reported, not asserted (timing on a loaded machine is no test).
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now > 150'000'000)
                m_steady = qMax(m_steady, now - m_last - 4'000'000);
            if (now - m_last - 4'000'000 > m_longest) {
                m_longest = now - m_last - 4'000'000;
                m_at = now;
            }
            m_last = now;
        });
        m_timer.start(4);
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    // When the longest stall ended, and how long the probe has run (ms).
    double longestAtMs() const { return double(m_at) / 1e6; }
    double runMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // The longest stall after the first 150 ms (the repaint that follows the click left out).
    double steadyMs() const { return double(m_steady) / 1e6; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_at = 0;
    qint64 m_steady = 0;
};

template <typename T> T* waitForChild(QWidget* root, const QString& name, int timeoutMs = 20000)
{
    T* found = nullptr;
    waitUntil([&] { return (found = root->findChild<T*>(name)) != nullptr && found->isVisible(); }, timeoutMs);
    return found;
}

void clickOn(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << qPrintable(button->objectName());
    ASSERT_TRUE(button->isEnabled()) << qPrintable(button->objectName());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Motion off for the run; reset afterwards, also after a failure.
class MainRoadEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    }
    void TearDown() override
    {
        platform::WorkerPool::waitForDone(30000);
        AccessibilitySettings::shared().clearForced();
    }
};

} // namespace

TEST_F(MainRoadEndToEndTest, DownloadThenConvertToMkvInARealWindow)
{
    vantle::test::TestEnvironment::useFreshSettings();
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);

    LoopbackHttpServer server;
    server.addFolder(QStringLiteral("/dash/"), MediaFixtures::dashFolder());
    server.addPage(
        QStringLiteral("/dash/page.html"),
        MediaFixtures::htmlPage(QStringLiteral("Loopback Dash"),
                                {{QStringLiteral("manifest.mpd"), QStringLiteral("application/dash+xml"), 0}}, {}));

    std::printf("window platform: %s\n", qPrintable(QGuiApplication::platformName()));
    {
        mainwindowpages::installAsDefault();
        VantleApp app; // the real engine
        app.model()->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(downloads.path()));
        app.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.window(), 20000));
        QMainWindow* window = app.window();

        // Paste the link and press Analyze.
        auto* field = waitForChild<LinkField>(window, QStringLiteral("linkField"));
        ASSERT_NE(field, nullptr);
        field->editor()->setFocus();
        QApplication::clipboard()->setText(server.url(QStringLiteral("/dash/page.html")));
        field->editor()->paste();
        if (field->text().isEmpty()) // no clipboard on this platform: type it
            QTest::keyClicks(field->editor(), server.url(QStringLiteral("/dash/page.html")));
        ASSERT_EQ(app.model()->analysis()->linkText().trimmed(), server.url(QStringLiteral("/dash/page.html")));
        clickOn(window->findChild<PrimaryButton*>(QStringLiteral("analyzeButton")));
        ASSERT_TRUE(waitUntil(
            [&] { return app.model()->analysis()->video().has_value() || app.model()->analysis()->analysisError(); },
            120000));
        ASSERT_FALSE(app.model()->analysis()->analysisError()) << qPrintable(*app.model()->analysis()->analysisError());

        // Choose the smallest quality in the panel, then Download.
        QList<ChoiceCard*> cards;
        ASSERT_TRUE(waitUntil([&] {
            cards = window->findChild<QualityContent*>()->qualityCards();
            return !cards.isEmpty() && cards.last()->isVisible();
        }));
        clickOn(cards.last());
        EXPECT_TRUE(cards.last()->isSelected());
        StallProbe downloadStalls;
        QElapsedTimer downloadClick;
        downloadClick.start();
        clickOn(window->findChild<PrimaryButton*>(QStringLiteral("downloadButton")));
        std::printf("the Download click itself took %.1f ms\n", double(downloadClick.nsecsElapsed()) / 1e6);
        ASSERT_EQ(app.model()->queue()->jobs().size(), 1);
        const QUuid job = app.model()->queue()->jobs().first().id;
        ASSERT_TRUE(waitUntil(
            [&] {
                const DownloadStatus s = app.model()->queue()->job(job)->status;
                return s == DownloadStatus::completed || s == DownloadStatus::failed || s == DownloadStatus::cancelled;
            },
            180000));
        ASSERT_EQ(app.model()->queue()->job(job)->status, DownloadStatus::completed)
            << qPrintable(app.model()->queue()->job(job)->errorMessage.value_or(QString()));
        const QString downloaded = *app.model()->queue()->job(job)->fileURL;
        std::printf("longest GUI stall while downloading: %.1f ms (ending at %.0f of %.0f ms; after the first 150 ms: "
                    "%.1f ms)\n",
                    downloadStalls.longestMs(), downloadStalls.longestAtMs(), downloadStalls.runMs(),
                    downloadStalls.steadyMs());
        ::testing::Test::RecordProperty("downloadStallMs",
                                        QString::number(downloadStalls.longestMs(), 'f', 1).toStdString());
        EXPECT_TRUE(QFileInfo::exists(downloaded)) << qPrintable(downloaded);

        // Convert from the queue line, choose MKV, Convert, wait for "Conversion complete".
        auto* queue = window->findChild<QueueSection*>();
        ASSERT_NE(queue, nullptr);
        // The row offers the conversion only for a file that needs it; otherwise the section's own
        // convert action (what the offer calls) hands the file over.
        ASSERT_TRUE(waitUntil([&] { return queue->line(job) != nullptr; }));
        if (app.model()->queue()->job(job)->requiresConversion) {
            ASSERT_TRUE(waitUntil([&] { return queue->line(job)->convertButton()->isVisible(); }));
            clickOn(queue->line(job)->convertButton());
        } else {
            queue->convertJob(job);
        }
        EXPECT_EQ(app.contentView()->shownPage(), WorkspacePage::converter());
        auto* page = window->findChild<ConverterPage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil(
            [&] { return app.model()->converter()->canConvert() || app.model()->converter()->converterError(); },
            60000));
        ASSERT_FALSE(app.model()->converter()->converterError())
            << qPrintable(*app.model()->converter()->converterError());
        auto* mkv = window->findChild<ChoiceCard*>(QStringLiteral("preset:") +
                                                   ConversionPresets::rawValue(ConversionPreset::mkvOriginal));
        clickOn(mkv);
        ASSERT_EQ(app.model()->converter()->converterPreset(), ConversionPreset::mkvOriginal);
        StallProbe conversionStalls;
        QElapsedTimer clickTime;
        clickTime.start();
        clickOn(window->findChild<PrimaryButton*>(QStringLiteral("convertButton")));
        std::printf("the Convert click itself took %.1f ms\n", double(clickTime.nsecsElapsed()) / 1e6);
        ASSERT_TRUE(waitUntil([&] { return page->showsCompletionCard() || app.model()->converter()->converterError(); },
                              180000));
        ASSERT_FALSE(app.model()->converter()->converterError())
            << qPrintable(*app.model()->converter()->converterError());
        std::printf("longest GUI stall while converting: %.1f ms (ending at %.0f of %.0f ms; after the first 150 ms: "
                    "%.1f ms)\n",
                    conversionStalls.longestMs(), conversionStalls.longestAtMs(), conversionStalls.runMs(),
                    conversionStalls.steadyMs());
        ::testing::Test::RecordProperty("conversionStallMs",
                                        QString::number(conversionStalls.longestMs(), 'f', 1).toStdString());
        ASSERT_TRUE(app.model()->converter()->converterOutput().has_value());
        const QString converted = app.model()->converter()->converterOutput()->toLocalFile();
        EXPECT_TRUE(converted.endsWith(QStringLiteral(".mkv"))) << qPrintable(converted);
        EXPECT_TRUE(QFileInfo(converted).size() > 0) << qPrintable(converted);
        EXPECT_EQ(page->completionFileName(), QFileInfo(converted).fileName());
    }
}

// Under LeakSanitizer: the desktop's D-Bus library (loaded with the X11 platform) keeps a buffer it
// never frees; that is the system library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strstr(argv[i], "--gtest_list_tests") != nullptr;
    const int display = listing ? -1 : startXvfb();
    if (display >= 0) {
        ::setenv("DISPLAY", QByteArray(":" + QByteArray::number(display)).constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const int result = vantle::test::runTestMain(argc, argv, [](int& count, char** values) {
        return std::unique_ptr<QCoreApplication>(std::make_unique<QApplication>(count, values));
    });
    stopXvfb();
    return result;
}

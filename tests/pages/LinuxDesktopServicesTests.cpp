// The desktop's file panels as the application builds them: what each panel says, where it opens and
// what it answers. Each test answers the real modal panel once it shows.
#include "pages/LinuxDesktopServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs call(), which opens a modal panel, and hands the panel to answer() as soon as it shows; answer()
// must close it. A panel that does not show within a minute is closed, so the test fails instead of
// hanging.
template <typename Call> auto answeringPanel(Call call, const std::function<void(QFileDialog*)>& answer)
{
    // The lambdas below capture this and the timers by reference, which holds because they are
    // locals that outlive call(). On return the timers are destroyed with the frame, so a leftover
    // timeout cannot close a panel opened by a later test.
    bool answered = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The panel is created somewhere inside call(), so there is no pointer to it here;
        // searching the application's top-level widgets finds it.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* panel = qobject_cast<QFileDialog*>(top);
            if (panel && panel->isVisible() && !answered) {
                answered = true;
                // Polling ends before answer() runs, so a nested event loop inside answer() cannot
                // hand over the same panel twice.
                poll.stop();
                answer(panel);
                return;
            }
        }
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        // Rejecting lets call() return with answered still false, and the expectation after it
        // then reports the failure.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(top))
                panel->reject();
        }
    });
    // Both timers have to start before call(), which blocks until the panel closes; they fire from
    // the event loop the modal panel runs meanwhile.
    poll.start();
    giveUp.start(60000);
    auto result = call();
    EXPECT_TRUE(answered) << "no panel showed";
    return result;
}

// Each test gets its own temporary folder and its own service object, so no files carry over from
// one test to the next.
class LinuxDesktopServicesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so nothing runs against an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString makeFolder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        // mkpath also creates missing parents and succeeds on an existing folder. ASSERT_TRUE
        // cannot be used in a function that returns a value, so a failure is recorded and the path
        // is still returned.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir m_dir;
    LinuxDesktopServices desktop;
};

TEST_F(LinuxDesktopServicesTest, FolderPanelShowsItsGuidanceAndPromptAndAnswersTheChosenFolder)
{
    const QString start = makeFolder(QStringLiteral("browser"));
    const QString profile = makeFolder(QStringLiteral("browser/Profile 1"));
    const QString message =
        QStringLiteral("Select your Firefox folder or the profile you use for YouTube (for example Default or "
                       "Profile 1).");
    QString title;
    QString accept;
    QString opened;
    // Starts at a value the test does not expect, so the later check passes only if the lambda
    // really read the panel's mode.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    const std::optional<QString> chosen =
        answeringPanel([&] { return desktop.chooseFolder(start, message, QStringLiteral("Use browser folder")); },
                       [&](QFileDialog* panel) {
                           title = panel->windowTitle();
                           accept = panel->labelText(QFileDialog::Accept);
                           opened = panel->directory().absolutePath();
                           mode = panel->fileMode();
                           panel->selectFile(profile);
                           // accept() is protected in QFileDialog but public in QDialog; being
                           // virtual, the call through the base still runs the file dialog's own
                           // checks.
                           static_cast<QDialog*>(panel)->accept(); // as the accept button does
                       });
    EXPECT_EQ(title.toStdString(), message.toStdString());
    EXPECT_EQ(accept.toStdString(), "Use browser folder");
    EXPECT_EQ(opened.toStdString(), start.toStdString());
    EXPECT_EQ(mode, QFileDialog::Directory);
    // An empty optional compares unequal to any string, so this also fails when the panel's answer
    // was lost.
    EXPECT_EQ(chosen, profile);
}

TEST_F(LinuxDesktopServicesTest, FilePanelShowsItsGuidanceAndPromptAndACancelAnswersNothing)
{
    const QString message = QStringLiteral("Choose a YouTube cookies.txt file in Netscape format.");
    QString title;
    QString accept;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    const std::optional<QString> chosen =
        answeringPanel([&] { return desktop.chooseFile(message, QStringLiteral("Use cookies file")); },
                       [&](QFileDialog* panel) {
                           title = panel->windowTitle();
                           accept = panel->labelText(QFileDialog::Accept);
                           mode = panel->fileMode();
                           panel->reject();
                       });
    EXPECT_EQ(title.toStdString(), message.toStdString());
    EXPECT_EQ(accept.toStdString(), "Use cookies file");
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(chosen, std::nullopt);

    // Accepted: the chosen file's absolute path.
    const QString cookies = m_dir.filePath(QStringLiteral("cookies.txt"));
    // Opening for writing creates an empty file. It must exist because a panel in ExistingFile
    // mode does not accept a missing name.
    QFile file(cookies);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const std::optional<QString> accepted =
        answeringPanel([&] { return desktop.chooseFile(message, QStringLiteral("Use cookies file")); },
                       [&](QFileDialog* panel) {
                           panel->selectFile(cookies);
                           static_cast<QDialog*>(panel)->accept(); // as the accept button does
                       });
    EXPECT_EQ(accepted, cookies);
}

// The save panel opens in the documents folder, or in the home folder when there is none: never in the
// folder the process happens to run in.
TEST_F(LinuxDesktopServicesTest, SavePanelOpensInDocumentsOrElseTheHomeFolder)
{
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    const QString working = makeFolder(QStringLiteral("working"));
    ASSERT_TRUE(QDir::setCurrent(working));
    // HOME and the current folder belong to the whole process, so the destructor puts them back
    // even when an ASSERT leaves the test early. It runs before the fixture removes the temporary
    // folder that contains the working folder.
    struct Restore {
        QByteArray home;
        QString current;
        ~Restore()
        {
            qputenv("HOME", home);
            QDir::setCurrent(current);
        }
    } restore{oldHome, oldCurrent};

    const struct {
        const char* name;
        bool hasDocuments;
    } cases[] = {{"home-without-documents", false}, {"home-with-documents", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = makeFolder(QString::fromLatin1(c.name));
        if (c.hasDocuments)
            makeFolder(QString::fromLatin1(c.name) + QStringLiteral("/Documents"));
        // Set before the panel opens, since the start folder is expected to follow HOME at the
        // time of the call.
        qputenv("HOME", QFile::encodeName(home));
        QString opened;
        QStringList suggested;
        const std::optional<QString> chosen = answeringPanel(
            [&] {
                return desktop.chooseSaveFile(QStringLiteral("Transcript.txt"), QStringLiteral("Plain text"),
                                              QStringLiteral("txt"));
            },
            [&](QFileDialog* panel) {
                opened = panel->directory().absolutePath();
                suggested = panel->selectedFiles();
                panel->reject();
            });
        // For "home-with-documents" this ends in home-with-documents/Documents, and the suggested
        // file in Documents/Transcript.txt; for the other case both sit directly in the home
        // folder.
        const QString expected = c.hasDocuments ? home + QStringLiteral("/Documents") : home;
        EXPECT_EQ(opened.toStdString(), expected.toStdString());
        EXPECT_NE(opened.toStdString(), working.toStdString());
        // Fatal, because first() on an empty list is undefined.
        ASSERT_EQ(suggested.size(), 1);
        EXPECT_EQ(suggested.first().toStdString(), (expected + QStringLiteral("/Transcript.txt")).toStdString());
        EXPECT_EQ(chosen, std::nullopt);
    }
}

} // namespace

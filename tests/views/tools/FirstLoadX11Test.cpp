// A fresh process on its own virtual X server (Xvfb, whose OpenGL is Mesa's software renderer), prepared as
// main() prepares the application: the first file it opens in the editor shows its picture and plays,
// instead of being refused ("This system could not play this file…"), both with the GL integration the
// application chooses itself and with the one a user may set. The test starts this same program again as
// that process; the process ends with _Exit, like the backend's tests, because GStreamer's threads may
// still be winding down.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "XvfbServer.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "platform/GraphicsSetup.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using vantle::test::waitUntil;

namespace {

// Set in the environment of the process that opens the file: the file's path.
constexpr const char* kClipVariable = "VANTLE_FIRST_LOAD_CLIP";

// The process that opens the file: prepared as main() prepares the application, then the editor with the
// real player and the player view in a window, as the tool page has them. Prints what happened; exits 0 when
// the first frame showed and the file played for a second and a half.
[[noreturn]] void openFirstFile(int argc, char** argv)
{
    platform::graphics::prepareApplicationEnvironment();
    QApplication app(argc, argv);
    std::printf("platform %s, QT_XCB_GL_INTEGRATION %s\n", qPrintable(QGuiApplication::platformName()),
                qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") ? qgetenv("QT_XCB_GL_INTEGRATION").constData()
                                                                   : "unset");
    int code = 1;
    {
        VideoEditorModel editor;
        editor.setPlayerFactory(MultimediaEditorPlayer::factory());
        EditorPlayerView view(editor);
        view.resize(640, 360);
        view.show();
        int shown = 0;
        QObject::connect(&view, &EditorPlayerView::frameShown, &view, [&] { ++shown; });

        editor.load(qEnvironmentVariable(kClipVariable));
        const bool opened = waitUntil([&] { return !editor.isLoading(); }, 60000);
        // The first frame reaches the view once the file is open; the player gives up on a frame that is
        // not taken in time, which the editor reports as a file it cannot play.
        const bool framed = opened && waitUntil([&] { return shown > 0 || !editor.canPlay(); }, 30000);
        bool played = false;
        if (framed && editor.canPlay()) {
            const int before = shown;
            editor.togglePlayback();
            played =
                waitUntil([&] { return !editor.canPlay() || (editor.time() >= 1.5 && shown > before + 5); }, 30000) &&
                editor.canPlay();
        }
        if (played && editor.previewError().isEmpty()) {
            std::printf("plays: %.2f s, %d frames shown\n", editor.time(), shown);
            code = 0;
        } else {
            std::printf("refused: opened %d, frames shown %d, at %.2f s, can play %d, preview error \"%s\"\n", opened,
                        shown, editor.time(), editor.canPlay(), qPrintable(editor.previewError()));
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

// Starts this program as a fresh process that opens an ordinary clip (H.264 and AAC, 640 × 360, 4 s) on
// its own Xvfb, as a desktop launcher starts the application: an X display and nothing chosen about Qt's
// plugins, except glIntegration when given (as a user may set it). Returns what the process printed;
// exitCode gets its exit code (-1 when it crashed or did not end).
QString openFirstFileInAFreshProcess(const char* glIntegration, int& exitCode)
{
    exitCode = -1;
    vantle::test::XvfbServer xvfb;
    if (!xvfb.isRunning())
        return QStringLiteral("Xvfb did not start");
    const QString clip = editortest::make(
        QStringLiteral("first-load-640x360.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-shortest")});

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION", "WAYLAND_DISPLAY", "LIBGL_ALWAYS_SOFTWARE"})
        environment.remove(QString::fromLatin1(name));
    if (glIntegration)
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QString::fromLatin1(glIntegration));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));
    environment.insert(QString::fromLatin1(kClipVariable), clip);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(20000))
        return child.errorString();
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished(20000);
        return QStringLiteral("the process did not end: ") + QString::fromLocal8Bit(child.readAllStandardOutput());
    }
    if (child.exitStatus() == QProcess::NormalExit)
        exitCode = child.exitCode();
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

} // namespace

TEST(FirstLoadX11, AFreshProcessPlaysTheFirstFileItOpensUnderTheDefaultGlIntegration)
{
    int exitCode = -1;
    const QString output = openFirstFileInAFreshProcess(nullptr, exitCode);
    EXPECT_EQ(exitCode, 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("plays:"))) << qPrintable(output);
    // Xvfb's OpenGL is drawn in software: the application runs without GL integration there.
    EXPECT_TRUE(output.contains(QStringLiteral("platform xcb, QT_XCB_GL_INTEGRATION none"))) << qPrintable(output);
}

// A user who keeps Qt's GL integration on the software renderer: the first frame's conversion then makes
// Qt build an OpenGL context, which takes far longer than the player waits for the frame to be taken. The
// view takes the frame at once and converts it afterwards, so the file still plays.
TEST(FirstLoadX11, TheFirstFilePlaysWithTheUsersOwnGlIntegrationOnSoftwareOpenGl)
{
    int exitCode = -1;
    const QString output = openFirstFileInAFreshProcess("xcb_glx", exitCode);
    EXPECT_EQ(exitCode, 0) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("plays:"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("platform xcb, QT_XCB_GL_INTEGRATION xcb_glx"))) << qPrintable(output);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kClipVariable))
        openFirstFile(argc, argv);
    return vantle::test::runTestMain(argc, argv);
}

// A fresh process on its own virtual X server (Xvfb, whose OpenGL is Mesa's software renderer), prepared as
// main() prepares the application: the first file it opens in the editor shows its picture and plays,
// instead of being refused ("This system could not play this file…"), both with the GL integration the
// application chooses itself and with the one a user may set. The test starts this same program again as
// that process (FirstLoadProcess.h).
#include "FirstLoadProcess.h"
#include "TestEnvironment.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

namespace {

// Starts this program as a fresh process that opens an ordinary clip on its own Xvfb, as a desktop launcher
// starts the application: an X display and nothing chosen about Qt's plugins, except glIntegration when given
// (as a user may set it).
firstload::Result openFirstFileInAFreshProcess(const QString& glIntegration)
{
    vantle::test::XvfbServer xvfb;
    if (!xvfb.isRunning()) {
        firstload::Result none;
        none.output = QStringLiteral("Xvfb did not start");
        return none;
    }
    firstload::Options options;
    options.clip = firstload::ordinaryClip();
    options.display = QString::fromLatin1(xvfb.display());
    options.glIntegration = glIntegration;
    return firstload::openInFreshProcess(options);
}

} // namespace

TEST(FirstLoadX11, AFreshProcessPlaysTheFirstFileItOpensUnderTheDefaultGlIntegration)
{
    const firstload::Result load = openFirstFileInAFreshProcess({});
    const QString& output = load.output;
    EXPECT_TRUE(load.played) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("plays:"))) << qPrintable(output);
    // Xvfb's OpenGL is drawn in software: the application runs without GL integration there.
    EXPECT_TRUE(output.contains(QStringLiteral("platform xcb, QT_XCB_GL_INTEGRATION none"))) << qPrintable(output);
}

// A user who keeps Qt's GL integration on the software renderer: the first frame's conversion then makes
// Qt build an OpenGL context, which takes far longer than the player waits for the frame to be taken. The
// view takes the frame at once and converts it afterwards, so the file still plays.
TEST(FirstLoadX11, TheFirstFilePlaysWithTheUsersOwnGlIntegrationOnSoftwareOpenGl)
{
    const firstload::Result load = openFirstFileInAFreshProcess(QStringLiteral("xcb_glx"));
    const QString& output = load.output;
    EXPECT_TRUE(load.played) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("plays:"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("platform xcb, QT_XCB_GL_INTEGRATION xcb_glx"))) << qPrintable(output);
}

int main(int argc, char** argv)
{
    firstload::runIfFreshProcess(argc, argv);
    return vantle::test::runTestMain(argc, argv);
}

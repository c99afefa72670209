// SIGTERM, SIGINT and SIGHUP end the event loop the normal way (QCoreApplication::quit), more of them while it
// ends change nothing, and the handling that was there before comes back when QuitSignals goes. The whole
// program ended by a signal is tried in tests/model/AppModelEndedBySignalTest.cpp and with the real program in
// tests/app/SingleCopyProgramTests.cpp.
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

TEST(QuitSignals, EachSignalQuitsTheEventLoopOnce)
{
    for (const int signalNumber : platform::QuitSignals::handledSignals()) {
        SCOPED_TRACE(strsignal(signalNumber));
        struct sigaction before;
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &before), 0);
        {
            platform::QuitSignals quitSignals;
            QList<int> received;
            QObject::connect(&quitSignals, &platform::QuitSignals::received, [&](int number) { received << number; });
            // Twice, as from a terminal's Ctrl-C pressed again: the program quits once and is not killed.
            QTimer::singleShot(0, [signalNumber] {
                ::raise(signalNumber);
                ::raise(signalNumber);
            });
            bool timedOut = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&] {
                timedOut = true;
                QCoreApplication::exit(1);
            });
            watchdog.start(20000);
            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_FALSE(timedOut);
            EXPECT_EQ(received, QList<int>{signalNumber});
        }
        struct sigaction after;
        ASSERT_EQ(::sigaction(signalNumber, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

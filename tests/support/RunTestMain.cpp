/*
 * Runs a test program in a fixed order: GoogleTest's arguments, the test environment, the
 * application object, the tests, then the clean-up.
 */
#include "TestEnvironment.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vantle::test {

int runTestMain(int& argc, char** argv, const ApplicationFactory& makeApplication)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::setUpProcess();
    int result = 0;
    {
        // The inner scope destroys the application before tearDownProcess() runs. An empty
        // makeApplication gives a plain QCoreApplication.
        std::unique_ptr<QCoreApplication> app =
            makeApplication ? makeApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
        platform::SettingsStore::useFile(TestEnvironment::settingsFile());
        result = RUN_ALL_TESTS();
        platform::SettingsStore::shared().sync(); // nothing left to write into the removed folder
    }
    TestEnvironment::tearDownProcess();
    return result;
}

} // namespace vantle::test

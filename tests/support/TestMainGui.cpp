// main() for widget tests: link the object library vantle_testmain_gui (LINKS vantle_testmain_gui). Being an
// object file, it is always linked, so the default main() of vantle_testmain is never pulled in.
#include "TestEnvironment.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return vantle::test::runTestMain(argc, argv, [](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, values);
    });
}

// The default main() of every test executable. It sits alone in this file so the linker takes it from
// the static library only when the test defines no main() of its own (widget tests link
// vantle_testmain_gui, whose object file brings a main() that creates a QApplication).
#include "TestEnvironment.h"

int main(int argc, char** argv)
{
    return vantle::test::runTestMain(argc, argv);
}

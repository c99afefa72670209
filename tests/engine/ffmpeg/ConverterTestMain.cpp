#include "TestEnvironment.h"

#include "engine/ffmpeg/HardwareEncoder.h"

// No test may depend on this computer's graphics hardware: unless a test says otherwise, the converter
// sees none.
int main(int argc, char** argv)
{
    HardwareEncoder::overrideProfileForTesting(std::nullopt);
    return vantle::test::runTestMain(argc, argv);
}

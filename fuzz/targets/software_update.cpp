// The output of the software-update tool's "--list".
#include "FuzzTarget.h"
#include "analysis/apps/SoftwareUpdateScanner.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(software_update)
{
    fuzz::scratchFolder();
    ChildProcess::Outcome outcome;
    // No tool is run: the outcome is filled in by hand as a normal exit with code 0, and the input
    // takes the place of its output.
    outcome.launched = true;
    outcome.exitedNormally = true;
    outcome.exitCode = 0;
    outcome.standardOutput = fuzz::bytes(data, size);
    const auto text = SoftwareUpdateScanner::outputText(outcome);
    if (text)
        (void)SoftwareUpdateScanner::parseUpdates(*text);
    return 0;
}

// A Parallels machine's XML configuration.
#include "VMFuzzMachine.h"
#include "analysis/vm/ParallelsVMAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_parallels)
{
    // The descriptor path repeats the machine folder VM.pvm as its first part, so a rename has to
    // change both strings.
    const fuzz::VMFuzzMachine m(VMProvider::parallels, QStringLiteral("VM.pvm"), QStringLiteral("VM.pvm/config.pvs"),
                                fuzz::bytes(data, size));
    m.parse(ParallelsVMAdapter());
    return 0;
}

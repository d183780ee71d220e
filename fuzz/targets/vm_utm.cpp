// A UTM machine's property list (XML or binary).
#include "VMFuzzMachine.h"
#include "analysis/vm/UTMVMAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_utm)
{
    const fuzz::VMFuzzMachine m(VMProvider::utm, QStringLiteral("VM.utm"), QStringLiteral("VM.utm/config.plist"),
                                fuzz::bytes(data, size));
    m.parse(UTMVMAdapter());
    return 0;
}

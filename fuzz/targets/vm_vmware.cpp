// A VMware machine's VMX key-value configuration.
#include "VMFuzzMachine.h"
#include "analysis/vm/VMwareFusionAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_vmware)
{
    // An empty input is not turned away here: size goes unchecked, so the .vmx content may be zero
    // bytes.
    const fuzz::VMFuzzMachine m(VMProvider::vmwareFusion, QStringLiteral("Dev.vmwarevm"),
                                QStringLiteral("Dev.vmwarevm/Dev.vmx"), fuzz::bytes(data, size));
    m.parse(VMwareFusionAdapter());
    return 0;
}

// A QEMU machine's JSON descriptor.
#include "VMFuzzMachine.h"
#include "analysis/vm/QEMUVMAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_qemu)
{
    // Unlike in vm_managed, the whole input is the descriptor; no leading byte is spent on picking
    // a form.
    const fuzz::VMFuzzMachine m(VMProvider::qemu, QStringLiteral("VM"), QStringLiteral("VM/qemu.json"), fuzz::bytes(data, size));
    m.parse(QEMUVMAdapter());
    return 0;
}

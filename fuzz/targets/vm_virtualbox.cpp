// A VirtualBox machine's XML configuration.
#include "VMFuzzMachine.h"
#include "analysis/vm/VirtualBoxVMAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_virtualbox)
{
    // The folder is plain VM, without a bundle suffix, and the .vbox file inside it repeats the
    // folder's name.
    const fuzz::VMFuzzMachine m(VMProvider::virtualBox, QStringLiteral("VM"), QStringLiteral("VM/VM.vbox"),
                                fuzz::bytes(data, size));
    m.parse(VirtualBoxVMAdapter());
    return 0;
}

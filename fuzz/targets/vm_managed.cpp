// The descriptors of managed machines: key-value text (Lima), JSON (Multipass) and property
// lists or JSON (the virtualization framework's own machines). The first byte picks the form.
#include "VMFuzzMachine.h"
#include "analysis/vm/ManagedVMAdapter.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_managed)
{
    if (size == 0)
        return 0;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const fuzz::VMFuzzMachine m(VMProvider::lima, QStringLiteral("VM"), QStringLiteral("VM/lima.yaml"), input, true);
        m.parse(ManagedVMAdapter(VMProvider::lima));
        (void)ManagedVMAdapter::keyValueDictionary(QString::fromUtf8(input));
        break;
    }
    case 1: {
        const fuzz::VMFuzzMachine m(VMProvider::multipass, QStringLiteral("VM"), QStringLiteral("VM/instance.json"), input, true);
        m.parse(ManagedVMAdapter(VMProvider::multipass));
        break;
    }
    default: {
        const fuzz::VMFuzzMachine m(VMProvider::appleVirtualization, QStringLiteral("VM"), QStringLiteral("VM/vm.plist"),
                                    input, true);
        m.parse(ManagedVMAdapter(VMProvider::appleVirtualization));
        break;
    }
    }
    return 0;
}

/*
 * Classifies free text and file extensions into the enumerations, answering `unknown` for what it
 * does not recognise instead of failing.
 */
#include "analysis/vm/VMEnums.h"

namespace drovenkel {

VMGuestOSFamily guestOSFamily(const std::optional<QString>& operatingSystem)
{
    if (!operatingSystem)
        return VMGuestOSFamily::unknown;
    const QString name = operatingSystem->toLower();
    const auto containsAny = [&name](std::initializer_list<const char*> needles) {
        for (const char* n : needles)
            if (name.contains(QLatin1String(n)))
                return true;
        return false;
    };
    if (containsAny({"macos", "darwin", "os x"}))
        return VMGuestOSFamily::macOS;
    // A bare "win" counts only at the start, so "win11" is Windows while "darwin" is not. Being
    // tested before Linux, a name holding both "windows" and "linux" gives `windows`.
    if (containsAny({"windows"}) || name.startsWith(QLatin1String("win")))
        return VMGuestOSFamily::windows;
    if (containsAny({"linux", "ubuntu", "debian", "fedora", "rhel", "suse"}))
        return VMGuestOSFamily::linuxOS;
    return VMGuestOSFamily::unknown;
}

VMPackageFormat packageFormat(const QString& pathExtension)
{
    if (pathExtension == QLatin1String("utm"))
        return VMPackageFormat::utm;
    if (pathExtension == QLatin1String("pvm"))
        return VMPackageFormat::pvm;
    if (pathExtension == QLatin1String("vmwarevm"))
        return VMPackageFormat::vmwarevm;
    return VMPackageFormat::unknown;
}

VirtualDiskFormat diskFormat(const QString& pathExtension)
{
    // Every case but `unknown` is named after its extension.
    if (pathExtension == QLatin1String("unknown"))
        return VirtualDiskFormat::unknown;
    // Looks the extension up among the raw values: "qcow2" finds its case, "iso" finds none and
    // becomes `unknown`.
    return enumFromRaw<VirtualDiskFormat>(pathExtension).value_or(VirtualDiskFormat::unknown);
}

} // namespace drovenkel

#pragma once

#include "analysis/vm/VMConfigValue.h"
#include "analysis/vm/VirtualMachine.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Why an adapter returned no machine. Thrown as the value itself; it carries no text: the
// detail analysis maps it to its own result.
enum class VMAdapterError {
    unsupportedProvider,
    missingConfiguration,
    outsideScope,
    inaccessible,
    oversizedConfiguration,
    malformedConfiguration,
    cancelled,
};

// The folder the user granted and the largest configuration an adapter may read.
struct VMAdapterContext {
    static constexpr qint64 detailAnalysisBytes = 4'194'304;
    // No configuration is read whole beyond this, whatever the caller asks for.
    static constexpr qint64 largestConfigurationBytes = 64 * 1'048'576;

    QUrl scopeRoot;
    qint64 maximumConfigurationBytes = 1;

    // Values below 1 become 1, values above `largestConfigurationBytes` that.
    VMAdapterContext(QUrl scopeRoot, qint64 maximumConfigurationBytes);
};

// Reads a machine's own configuration among the files discovery recorded and returns the
// machine enriched with what it states. Adapters are stateless and never write anything.
class VMProviderAdapter {
public:
    virtual ~VMProviderAdapter() = default;

    virtual VMProvider provider() const = 0;
    // Throws VMAdapterError. Runs on the caller's (worker) thread; `stop` is looked at around
    // the read, parsing runs to its end.
    virtual VirtualMachine parse(const VirtualMachine& machine, const VMAdapterContext& context,
                                 const std::stop_token& stop = {}) const = 0;
    // The configuration file `parse` reads for this machine, chosen among the recorded files
    // without touching any; the detail cache fingerprints this very file.
    virtual std::optional<QUrl> configurationURL(const VirtualMachine& machine) const = 0;

    // ---- what the adapters share

    // The package's configuration URL when its extension is allowed, else the first resource
    // file with an allowed extension, preferring the given file names. Touches no file.
    static std::optional<QUrl> locateConfiguration(const VirtualMachine& machine, const QSet<QString>& extensions,
                                                   const QSet<QString>& fileNames);
    // The file's bytes: within the scope (links resolved), a regular file, at most the
    // context's maximum. Never blocks on a FIFO or device. Throws outsideScope, cancelled,
    // inaccessible or oversizedConfiguration.
    static QByteArray readConfiguration(const QUrl& url, const VMAdapterContext& context, const std::stop_token& stop);
    // Whether `url` is `root` or lies below it, with symbolic links resolved.
    static bool isWithin(const QUrl& url, const QUrl& root);
    static VMIdentity nativeIdentity(const VirtualMachine& machine, const QString& nativeID);

    // The top-level object of a JSON document, or the top-level dictionary of a property list
    // (XML or binary); none for anything else. Size and nesting are checked before the parser.
    static std::optional<VMConfigValue> jsonObject(const QByteArray& bytes);
    static std::optional<VMConfigValue> propertyListDictionary(const QByteArray& bytes);

    // Coercions of configuration values.
    static std::optional<QString> configString(const VMConfigValue* value);
    static std::optional<qint64> configInt(const VMConfigValue* value);
    // An optional sign and ASCII digits only, within range.
    static std::optional<qint64> decimalInteger(QStringView text);

    // The discovered disk a configured path names, or a new disk that says where the path
    // points. Opens no file.
    static VirtualDisk resolveDiskReference(const QString& path, const VirtualMachine& machine,
                                            const VMAdapterContext& context);
    // Same standardised URL, or the same last path component.
    static bool diskMatches(const VirtualDisk& disk, const QUrl& url);
    // Parsed disks first, then the existing ones; one disk per storage identity (else id).
    static std::vector<VirtualDisk> mergeDisks(const std::vector<VirtualDisk>& parsed,
                                               const std::vector<VirtualDisk>& existing);

    // Sizes read from configurations: MiB to bytes, only for counts of at least 1 that fit.
    static std::optional<qint64> mebibytes(std::optional<qint64> count);
    // Processor counts and byte counts below 1 state nothing.
    static std::optional<qint64> positive(std::optional<qint64> value);
};

} // namespace drovenkel

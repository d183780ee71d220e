/*
 * Looks through the library folders for entries whose names match no installed application,
 * measures them and groups them into remnants. A scan lower-cases the installed identifiers once,
 * then sizedCandidates lists the folders and passes each entry name through isCandidateName. The
 * accepted entries are measured by a fan-out and become nodes, which scan groups by bundleIDOf and
 * sorts by total size. Names are judged before anything is measured, so no folder of an installed
 * application is walked.
 */
#include "analysis/apps/AppRemnantScanner.h"

#include "core/CancellationError.h"
#include "core/SaturatingMath.h"
#include "core/StandardizedPath.h"
#include "platform/BoundedFanOut.h"
#include "platform/DiagnosticLog.h"
#include "platform/FolderWalker.h"
#include "platform/UuidText.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <unordered_set>

namespace drovenkel {

namespace {

struct Candidate {
    QString name;
    QString path;
    bool isDirectory = true;
    qint64 ownAllocatedSize = 0; // of a plain file
};

bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// What lies below a folder, hidden files and folders left out, hard links once.
qint64 visibleAllocatedSize(const QString& path, DirectoryAccess* access, const std::stop_token& stop)
{
    qint64 total = 0;
    // Holds the files with several links that were already counted; a file with one link never
    // enters it, which keeps the set small.
    std::unordered_set<FileIdentity, FileIdentityHash> linked;
    FolderWalker::Options options;
    options.access = access;
    options.stop = stop;
    FolderWalker::walk(
        QFile::encodeName(path),
        [&](const QByteArray&, const DirectoryEntry& e) {
            if (isHidden(e.name))
                return false;
            // A folder's own blocks are not counted, and an entry without values has no size to
            // add; both still return true so that the walk goes on.
            if (e.type == DirectoryEntry::Type::directory || !e.hasValues)
                return true;
            if (e.linkCount > 1 && !linked.insert(e.identity).second)
                return true;
            total = saturatingAdd(total, e.allocatedSize);
            return true;
        },
        options);
    return total;
}

} // namespace

QString AppRemnantScanner::bundleIDOf(const QString& name)
{
    static const QLatin1StringView extension(".plist");
    const QString id = name.endsWith(extension, Qt::CaseInsensitive) ? name.chopped(extension.size()) : name;
    // "com.plist" names no identifier of its own.
    return id.contains(QLatin1Char('.')) ? id : name;
}

// The cheap tests on the name itself come first and the loop over the installed identifiers last.
// The name is reduced by bundleIDOf beforehand, so a preferences file is judged like the folder of
// the same identifier.
bool AppRemnantScanner::isCandidateName(const QString& name, const QSet<QString>& installedLowerCase)
{
    const QString lower = bundleIDOf(name).toLower();
    const QStringList parts = lower.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    if (std::none_of(identifierFirstComponents.begin(), identifierFirstComponents.end(),
                     [&](const char* first) { return parts.front() == QLatin1String(first); }))
        return false;
    if (lower.startsWith(QLatin1String("com.apple.")))
        return false;
    if (installedLowerCase.contains(lower))
        return false;
    // "com.example.tool" has the vendor "com.example". A name of two parts gets no vendor, because
    // there the first two parts are the whole name.
    const QString vendor = parts.size() >= 3 ? parts[0] + QLatin1Char('.') + parts[1] : QString();
    // The closing dot makes the match end at a component: "com.example." is a prefix of
    // "com.example.app" but not of "com.example2.app".
    const QString extended = lower + QLatin1Char('.');
    for (const QString& id : installedLowerCase) {
        if (id.startsWith(extended))
            return false;
        if (!vendor.isEmpty() && (id == vendor || id.startsWith(vendor + QLatin1Char('.'))))
            return false;
    }
    return true;
}

QString AppRemnantScanner::displayName(const QString& name)
{
    // Without a dot lastIndexOf gives -1, so mid(0) takes the whole name.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    QString result;
    for (const QChar c : last) {
        // Every capital but a leading one gets a space before it, so "MyTool" becomes "My Tool"
        // and "URLTool" becomes "U R L Tool".
        if (c.isUpper() && !result.isEmpty())
            result += QLatin1Char(' ');
        result += c;
    }
    return result.isEmpty() ? last : result;
}

std::vector<FSNodePtr> AppRemnantScanner::sizedCandidates(const QString& homeDirectory,
                                                          const QSet<QString>& installedLowerCase,
                                                          const std::stop_token& stop) const
{
    DirectoryAccess& access = m_access ? *m_access : DirectoryAccess::system();
    std::vector<Candidate> candidates;
    for (const char* relative : libraryFolders) {
        throwIfCancelled(stop);
        const QString folder = joinedPath(homeDirectory, QString::fromLatin1(relative));
        // A missing folder and one that cannot be listed both add nothing.
        FolderWalker::listFolder(access, QFile::encodeName(folder), [&](const DirectoryEntry& e) {
            const QString name = QFile::decodeName(QByteArray(e.name.data(), static_cast<qsizetype>(e.name.size())));
            if (!isCandidateName(name, installedLowerCase))
                return;
            // An entry whose values could not be read is treated as a folder, so its size comes
            // from a walk and not from an unset field.
            const bool isDirectory = e.type == DirectoryEntry::Type::directory || !e.hasValues;
            candidates.push_back({name, joinedPath(folder, name), isDirectory, isDirectory ? 0 : e.allocatedSize});
        });
    }

    // Sized before the fan-out so that each task writes to its own slot; growing the vector from
    // the tasks would need a lock.
    std::vector<qint64> sizes(candidates.size(), 0);
    BoundedFanOut::forEach(
        candidates.size(),
        [&](size_t i) {
            const Candidate& c = candidates[i];
            // A plain file (a preferences file, a cookie store) is data of its own.
            sizes[i] = c.isDirectory ? visibleAllocatedSize(c.path, m_access, stop) : c.ownAllocatedSize;
        },
        stop);
    // After a stop some slots may still be 0 and would look like empty entries, so the call throws
    // before any node is built.
    throwIfCancelled(stop);

    std::vector<FSNodePtr> nodes;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // An entry that measures 0 is dropped, which also covers a folder holding nothing but
        // hidden files.
        if (sizes[i] < 1)
            continue;
        const Candidate& c = candidates[i];
        nodes.push_back(FSNode::create(QUrl::fromLocalFile(c.path), c.name, c.isDirectory, sizes[i], std::nullopt,
                                       std::nullopt));
        // Records what is at the path now, so that a later step can tell whether the path still
        // names the same item.
        nodes.back()->setIdentity(ExpectedFile::capture(QFile::encodeName(c.path)));
    }
    return nodes;
}

std::vector<AppRemnant> AppRemnantScanner::scan(const QSet<QString>& installedBundleIDs, const QString& homeDirectory,
                                                std::stop_token stop) const
{
    DiagnosticLog::shared().info(QStringLiteral("AppRemnant-Scan gestartet"), QLatin1String(kComponent),
                                 {{QStringLiteral("installedApps"), QString::number(installedBundleIDs.size())}});
    QSet<QString> installedLowerCase;
    for (const QString& id : installedBundleIDs)
        installedLowerCase.insert(id.toLower());

    // Grouped by identifier (a preferences file joins its application's folders); records in
    // the order their first node was found, which is the folder table's order and then the
    // listing order.
    std::vector<QString> order;
    // The map sorts by identifier, so the separate order list keeps the sequence in which
    // identifiers were found. Each one enters that list once, when its node list is still empty,
    // which is why the list can be moved out below.
    std::map<QString, std::vector<FSNodePtr>> byName;
    for (FSNodePtr& node : sizedCandidates(homeDirectory, installedLowerCase, stop)) {
        const QString id = bundleIDOf(node->name());
        auto& list = byName[id];
        if (list.empty())
            order.push_back(id);
        list.push_back(std::move(node));
    }
    std::vector<AppRemnant> remnants;
    for (const QString& name : order)
        if (auto r = AppRemnant::make(newUuid(), displayName(name), name, std::move(byName[name]), TrustLevel::review))
            remnants.push_back(std::move(*r));
    // Stable, so remnants of equal size stay in the order they were found.
    std::stable_sort(remnants.begin(), remnants.end(), [](const AppRemnant& a, const AppRemnant& b) {
        return a.totalRemnantSize() > b.totalRemnantSize();
    });
    DiagnosticLog::shared().info(QStringLiteral("AppRemnant-Scan abgeschlossen"), QLatin1String(kComponent),
                                 {{QStringLiteral("remnants"), QString::number(remnants.size())}});
    return remnants;
}

} // namespace drovenkel

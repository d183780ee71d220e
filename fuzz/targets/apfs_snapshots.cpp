// The backup tool's listing of a volume's local snapshots, read in a zone with daylight saving
// time (gaps and repeated hours) and in UTC.
#include "FuzzTarget.h"
#include "analysis/backups/APFSSnapshotScanner.h"

#include <QTimeZone>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(apfs_snapshots)
{
    (void)fuzz::scratchFolder();
    static const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    (void)APFSSnapshotScanner::parseSnapshots(text, QTimeZone::utc());
    if (berlin.isValid())
        (void)APFSSnapshotScanner::parseSnapshots(text, berlin);
    return 0;
}

/*
 * Runs the snapshot listing tool for one volume and turns its output into at most one group. scan
 * judges how the process ended, parseSnapshots extracts and orders the names, and volumeName
 * supplies the label. Status and groups are independent, so a run that was cut off can still
 * deliver what it printed.
 */
#include "analysis/backups/APFSSnapshotScanner.h"

#include "platform/ChildProcess.h"
#include "platform/VolumeProbe.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace drovenkel {

namespace {

bool isBlank(QChar c)
{
    // A tab is a control character to Unicode, not a space separator, so it needs its own test.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

APFSSnapshotScanner::APFSSnapshotScanner() : APFSSnapshotScanner(Environment{}) {}

APFSSnapshotScanner::APFSSnapshotScanner(Environment environment) : m_environment(std::move(environment)) {}

APFSSnapshotScanner::Result APFSSnapshotScanner::scan(const QString& volumePath, std::stop_token stop) const
{
    ChildProcess::Request request;
    request.program = m_environment.program;
    request.arguments = {QStringLiteral("listlocalsnapshots"), volumePath};
    request.timeout = m_environment.timeout;
    request.killGrace = m_environment.killGrace;
    const ChildProcess::Outcome outcome = ChildProcess::run(request, std::move(stop));

    Result result;
    result.status = outcome.sourceStatus(QLatin1String(kToolName));
    // The listing's exit status says nothing more than its output; only a launch failure,
    // a time-out or a cut-off count against it.
    if (outcome.launched && !outcome.timedOut && !outcome.cancelled && !outcome.outputTruncated)
        result.status = SourceStatus::available();
    if (!outcome.launched)
        return result;
    // Stateless makes an incomplete sequence at the end an error instead of keeping it for a next
    // call. Decoding happens on conversion to QString, so hasError means something only after
    // that. On an error no group is returned, but the status stays as set above.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(outcome.standardOutput);
    if (utf8.hasError())
        return result;
    std::vector<APFSSnapshot> snapshots = parseSnapshots(text);
    // No snapshots means no group, rather than a group with an empty list.
    if (snapshots.empty())
        return result;
    result.groups.emplace_back(volumePath, volumeName(volumePath), std::move(snapshots));
    return result;
}

std::vector<APFSSnapshot> APFSSnapshotScanner::parseSnapshots(const QString& text, const QTimeZone& zone)
{
    static const QRegularExpression stamp(QStringLiteral("(\\d{4}-\\d{2}-\\d{2}-\\d{6})"));
    std::vector<APFSSnapshot> out;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString name = trimBlanks(raw);
        if (!name.startsWith(QLatin1String("com.apple.")))
            continue;
        APFSSnapshot s;
        s.id = name;
        const auto m = stamp.match(name);
        if (m.hasMatch()) {
            // Only the calendar date and time of this value are used; they are placed in the
            // requested zone below. A name without a valid stamp is still kept, just undated.
            QDateTime local = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
            if (local.isValid()) {
                const QDateTime inZone(local.date(), local.time(), zone);
                if (inZone.isValid())
                    s.date = Date::fromSecondsSince1970(static_cast<double>(inZone.toSecsSinceEpoch()));
            }
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(), [](const APFSSnapshot& a, const APFSSnapshot& b) {
        // Two undated snapshots compare as equal, which the sort requires and which keeps them in
        // listing order.
        if (!a.date || !b.date)
            return !a.date && b.date;
        return *a.date < *b.date;
    });
    return out;
}

QString APFSSnapshotScanner::volumeName(const QString& volumePath) const
{
    std::optional<QString> name;
    // A supplied function replaces the volume probe completely: if it returns nothing, the probe
    // is not asked and the path decides.
    if (m_environment.volumeName)
        name = m_environment.volumeName(volumePath);
    else if (const auto values = VolumeProbe::system().resourceValues(volumePath))
        name = values->volumeName;
    if (name && !name->isEmpty())
        return *name;
    // "/Volumes/Data" gives "Data"; "/" has no last component, so the path itself is returned.
    const QString last = QFileInfo(volumePath).fileName();
    return last.isEmpty() ? volumePath : last;
}

} // namespace drovenkel

#include "persistence/DiagnosticLogger.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/CalendarDays.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <mutex>

namespace drovenkel {

struct DiagnosticLogger::State {
    mutable std::mutex mutex;
    std::vector<DiagnosticEvent> events;
    bool pendingPersist = false;
    bool immediateFlush = false;
    std::optional<QString> filePath;
    Clock clock;

    Date cutoff() const { return calendarDaysBefore(clock(), retentionDays); }

    void pruneLocked()
    {
        const Date limit = cutoff();
        std::erase_if(events, [&](const DiagnosticEvent& e) { return e.timestamp < limit; });
        if (events.size() > static_cast<size_t>(maxEvents))
            events.erase(events.begin(), events.end() - maxEvents);
    }

    void persistLocked()
    {
        pendingPersist = false;
        if (!filePath)
            return;
        QByteArray bytes;
        try {
            ScopedDateCoding iso(DateCoding::iso8601);
            const std::string text = encode(events).dump(2, ' ', false, Json::error_handler_t::replace);
            bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        } catch (const std::exception&) {
            return; // nothing is written; the next append schedules a new write
        }
        AtomicFile::write(*filePath, bytes); // a failure leaves the events in memory
    }

    void load()
    {
        if (!filePath)
            return;
        QFile file(*filePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        try {
            ScopedDateCoding iso(DateCoding::iso8601);
            auto loaded = decodeDocument<std::vector<DiagnosticEvent>>(file.readAll());
            const Date limit = cutoff();
            for (auto& e : loaded)
                if (e.timestamp >= limit)
                    events.push_back(std::move(e));
        } catch (const std::exception&) {
            events.clear(); // an unreadable log starts empty; the next write replaces it
        }
    }
};

namespace {

QString defaultDateTime(Date d)
{
    const auto dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(d.secondsSince1970() * 1000.0));
    return QLocale().toString(dt, QLocale::ShortFormat);
}

// Abbreviated date (month as a word) and short time, in the user's locale.
QString abbreviatedDateTime(Date d)
{
    const QLocale locale;
    const auto dt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(d.secondsSince1970() * 1000.0));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    pattern.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd ")).remove(QStringLiteral("dddd"));
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(dt.date(), pattern.trimmed()) + QStringLiteral(", ")
        + locale.toString(dt.time(), QLocale::ShortFormat);
}

} // namespace

DiagnosticLogger::DiagnosticLogger(std::optional<QString> directory, bool immediateFlush)
    : DiagnosticLogger(directory, immediateFlush || directory.has_value(), &Date::now,
                       std::make_shared<ThreadDeferredRunner>())
{
}

DiagnosticLogger::DiagnosticLogger(std::optional<QString> directory, bool immediateFlush, Clock clock,
                                   std::shared_ptr<DeferredRunner> runner)
    : m_state(std::make_shared<State>()), m_runner(std::move(runner))
{
    m_state->clock = clock ? std::move(clock) : Clock(&Date::now);
    m_state->immediateFlush = immediateFlush;
    if (!directory && isRunningUnderTestHost())
        return;
    const QString folder = directory ? *directory : AppPaths::applicationSupportDirectory();
    if (folder.isEmpty())
        return;
    m_state->filePath = QDir(folder).filePath(QStringLiteral("diagnostics.json"));
    QDir().mkpath(folder); // a failure shows later as a failed write, which is ignored
    m_state->load();
}

DiagnosticLogger::~DiagnosticLogger()
{
    DiagnosticLog::uninstall(*this);
    std::lock_guard lock(m_state->mutex);
    if (m_state->pendingPersist)
        m_state->persistLocked();
}

DiagnosticLogger& DiagnosticLogger::shared()
{
    static DiagnosticLogger logger;
    static const bool installed = (DiagnosticLog::install(&logger), true);
    (void)installed;
    return logger;
}

bool DiagnosticLogger::looksLikePath(const QString& value)
{
    static const QStringList markers = {
        QStringLiteral("/Users/"), QStringLiteral("/Volumes/"), QStringLiteral("/private/"),
        QStringLiteral("/Library/"), QStringLiteral("/System/"),
        // The home and mount folders of Linux.
        QStringLiteral("/home/"), QStringLiteral("/root/"), QStringLiteral("/media/"),
        QStringLiteral("/run/media/"), QStringLiteral("/mnt/"), QStringLiteral("/tmp/"),
    };
    if (value.startsWith(QLatin1Char('~')) || value.startsWith(QLatin1String("file:")))
        return true;
    for (const auto& marker : markers)
        if (value.contains(marker))
            return true;
    return false;
}

bool DiagnosticLogger::isRunningUnderTestHost()
{
    if (qEnvironmentVariableIsSet("DROVENKEL_TEST_HOST"))
        return true;
    // The test binaries are named "*_tests".
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).fileName().endsWith(QLatin1String("_tests"));
}

void DiagnosticLogger::log(DiagnosticLevel level, const QString& component, const QString& message,
                           const LogContext& context)
{
    LogContext filtered;
    for (auto it = context.begin(); it != context.end(); ++it)
        if (!looksLikePath(it.value()))
            filtered.insert(it.key(), it.value());

    std::lock_guard lock(m_state->mutex);
    m_state->events.push_back({newUuid(), m_state->clock(), level, component, message, filtered});
    m_state->pruneLocked();
    if (m_state->pendingPersist)
        return; // the scheduled write carries this event as well
    m_state->pendingPersist = true;
    if (m_state->immediateFlush) {
        m_state->persistLocked();
        return;
    }
    std::weak_ptr<State> weak = m_state;
    m_runner->runAfter(persistDelay, [weak] {
        if (auto state = weak.lock()) {
            std::lock_guard inner(state->mutex);
            state->persistLocked();
        }
    });
}

std::vector<DiagnosticEvent> DiagnosticLogger::events(std::optional<DiagnosticLevel> level) const
{
    std::lock_guard lock(m_state->mutex);
    if (!level)
        return m_state->events;
    std::vector<DiagnosticEvent> out;
    for (const auto& e : m_state->events)
        if (e.level == *level)
            out.push_back(e);
    return out;
}

QString DiagnosticLogger::formatEventLine(const DiagnosticEvent& event)
{
    QString line = QLatin1Char('[') + defaultDateTime(event.timestamp) + QStringLiteral("] [")
        + rawValue(event.level).toUpper() + QStringLiteral("] [") + event.component + QStringLiteral("] ")
        + event.message;
    if (!event.context.isEmpty()) {
        QStringList pairs;
        for (auto it = event.context.begin(); it != event.context.end(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        line += QStringLiteral(" · ") + pairs.join(QStringLiteral(", "));
    }
    return line;
}

QString DiagnosticLogger::exportText(std::optional<Date> since) const
{
    std::lock_guard lock(m_state->mutex);
    QStringList lines;
    for (const auto& e : m_state->events)
        if (!since || e.timestamp >= *since)
            lines << formatEventLine(e);
    const QString range = since ? QStringLiteral(" · ab ") + abbreviatedDateTime(*since) : QString();
    return QStringLiteral("Drovenkel Diagnose-Export · ") + defaultDateTime(m_state->clock()) + QLatin1Char('\n')
        + QStringLiteral("Aufbewahrung: ") + QString::number(retentionDays)
        + QStringLiteral(" Tage · Kein Cloud-Upload") + range + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void DiagnosticLogger::prune()
{
    std::lock_guard lock(m_state->mutex);
    m_state->pruneLocked();
}

void DiagnosticLogger::persist()
{
    std::lock_guard lock(m_state->mutex);
    m_state->persistLocked();
}

void DiagnosticLogger::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->events.clear();
    m_state->persistLocked();
}

std::optional<QString> DiagnosticLogger::filePath() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->filePath;
}

bool DiagnosticLogger::hasPendingPersist() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pendingPersist;
}

} // namespace drovenkel

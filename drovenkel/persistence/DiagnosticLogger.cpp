#include "persistence/DiagnosticLogger.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/CalendarDays.h"
#include "platform/DataFolderLock.h"
#include "platform/FileSystemError.h"
#include "platform/StorageNotices.h"
#include "core/JsonCoding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace drovenkel {

struct DiagnosticLogger::State {
    mutable std::mutex mutex;
    std::vector<DiagnosticEvent> events;
    // Every event this logger has had: its own, those it loaded and those another run wrote.
    // What another run wrote meanwhile is what the file holds beyond these.
    QSet<QUuid> known;
    bool pendingPersist = false;
    bool immediateFlush = false;
    std::optional<QString> folder;
    std::optional<QString> filePath;
    Clock clock;

    Date cutoff() const { return calendarDaysBefore(clock(), retentionDays); }

    void append(DiagnosticEvent e)
    {
        known.insert(e.id);
        events.push_back(std::move(e));
    }

    void note(DiagnosticLevel level, const QString& message, const LogContext& context)
    {
        append({newUuid(), clock(), level, QStringLiteral("DiagnosticLogger"), message, context});
    }

    void pruneLocked()
    {
        const Date limit = cutoff();
        std::erase_if(events, [&](const DiagnosticEvent& e) { return e.timestamp < limit; });
        if (events.size() > static_cast<size_t>(maxEvents))
            events.erase(events.begin(), events.end() - maxEvents);
    }

    // Caller holds the folder and the mutex. The events of the file; nothing when it is missing.
    // Throws when it cannot be read.
    std::vector<DiagnosticEvent> readFile() const
    {
        QFile file(*filePath);
        if (!file.exists())
            return {};
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        ScopedDateCoding iso(DateCoding::iso8601);
        return decodeDocument<std::vector<DiagnosticEvent>>(file.readAll());
    }

    void removeStaleTemporaries()
    {
        const QStringList removed = AtomicFile::removeStaleTemporaries(
            *folder, {AtomicFile::temporaryPrefix(QFileInfo(*filePath).fileName())});
        if (!removed.isEmpty())
            note(DiagnosticLevel::info, QStringLiteral("Verwaiste temporäre Dateien entfernt"),
                 {{QStringLiteral("count"), QString::number(removed.size())},
                  {QStringLiteral("files"), removed.join(QLatin1Char(','))}});
    }

    // Caller holds the folder and the mutex. Takes in what another run wrote since (unless
    // `adopt` is false: those events are then only marked as known), then writes the list.
    // The system's reason when the file could not be written; nothing when it was, or when
    // the log lives in memory only.
    std::optional<QString> persistLocked(bool adopt = true)
    {
        pendingPersist = false;
        if (!filePath)
            return std::nullopt;
        removeStaleTemporaries();
        try {
            bool added = false;
            for (auto& e : readFile()) {
                if (known.contains(e.id))
                    continue;
                if (adopt) {
                    append(std::move(e));
                    added = true;
                } else {
                    known.insert(e.id);
                }
            }
            if (added) {
                std::stable_sort(events.begin(), events.end(),
                                 [](const DiagnosticEvent& a, const DiagnosticEvent& b) { return a.timestamp < b.timestamp; });
                pruneLocked();
            }
        } catch (const std::exception&) {
            // an unreadable file is replaced by this run's list
        }
        QByteArray bytes;
        try {
            ScopedDateCoding iso(DateCoding::iso8601);
            const std::string text = encode(events).dump(2, ' ', false, Json::error_handler_t::replace);
            bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()); // nothing is written; the next append schedules a new write
        }
        QString error;
        if (const auto reason = AtomicFile::obstacle(*filePath))
            error = *reason;
        else if (AtomicFile::write(*filePath, bytes, &error))
            return std::nullopt;
        // The events stay in memory; the user hears of the file once, as of the other stores.
        StorageNotices::post({StorageNotice::Kind::notWritable, *filePath, error});
        return error;
    }

    // Holds the folder, then the mutex (always in this order), and writes.
    void persistNow(bool onlyWhenPending = false)
    {
        std::optional<QString> lockFolder;
        {
            std::lock_guard lock(mutex);
            if (onlyWhenPending && !pendingPersist)
                return;
            lockFolder = folder;
        }
        std::optional<DataFolderLock> held;
        if (lockFolder)
            held.emplace(*lockFolder);
        std::lock_guard lock(mutex);
        persistLocked();
    }

    void load()
    {
        if (!filePath)
            return;
        const DataFolderLock held(*folder);
        std::lock_guard lock(mutex);
        removeStaleTemporaries();
        try {
            const Date limit = cutoff();
            for (auto& e : readFile())
                if (e.timestamp >= limit)
                    append(std::move(e));
        } catch (const std::exception& e) {
            // An unreadable log starts empty and says so; the next write replaces it.
            events.clear();
            note(DiagnosticLevel::warning, QStringLiteral("Datei nicht lesbar"),
                 {{QStringLiteral("file"), QFileInfo(*filePath).fileName()},
                  {QStringLiteral("reason"), QString::fromUtf8(e.what())}});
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
    m_state->folder = folder;
    m_state->filePath = QDir(folder).filePath(QStringLiteral("diagnostics.json"));
    QDir().mkpath(folder); // a failure shows later as a failed write, which is ignored
    m_state->load();
}

DiagnosticLogger::~DiagnosticLogger()
{
    shutdown();
}

namespace {

std::atomic<DiagnosticLogger*> madeSharedLogger{nullptr};

} // namespace

DiagnosticLogger& DiagnosticLogger::shared()
{
    static DiagnosticLogger logger;
    static const bool installed = (DiagnosticLog::install(&logger), madeSharedLogger.store(&logger), true);
    (void)installed;
    return logger;
}

void DiagnosticLogger::shutdown()
{
    DiagnosticLog::uninstall(*this);
    std::shared_ptr<DeferredRunner> runner;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->immediateFlush = true;
        runner = std::move(m_runner);
    }
    runner.reset(); // the runner's thread ends here unless someone else shares the runner
    m_state->persistNow(true);
}

void DiagnosticLogger::shutdownShared()
{
    if (DiagnosticLogger* logger = madeSharedLogger.load())
        logger->shutdown();
}

bool DiagnosticLogger::looksLikePath(const QString& value)
{
    static const QStringList markers = {
        QStringLiteral("/Users/"), QStringLiteral("/Volumes/"), QStringLiteral("/private/"),
        QStringLiteral("/Library/"), QStringLiteral("/System/"),
        // The home and mount folders of Linux ("/home/" also covers /var/home/ of image-based
        // desktops).
        QStringLiteral("/home/"), QStringLiteral("/root/"), QStringLiteral("/media/"),
        QStringLiteral("/run/media/"), QStringLiteral("/mnt/"),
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

    std::shared_ptr<DeferredRunner> runner;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->append({newUuid(), m_state->clock(), level, component, message, filtered});
        m_state->pruneLocked();
        if (m_state->pendingPersist)
            return; // the scheduled write carries this event as well
        m_state->pendingPersist = true;
        if (!m_state->immediateFlush)
            runner = m_runner;
    }
    // Outside the mutex: a runner without a thread to be had runs the write at once.
    if (runner) {
        std::weak_ptr<State> weak = m_state;
        runner->runAfter(persistDelay, [weak] {
            if (auto state = weak.lock())
                state->persistNow();
        });
        return;
    }
    m_state->persistNow(); // outside the mutex: the folder is taken first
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
    return formatExport(m_state->events, since, m_state->clock());
}

QString DiagnosticLogger::formatExport(const std::vector<DiagnosticEvent>& events, std::optional<Date> since, Date now)
{
    QStringList lines;
    for (const auto& e : events)
        if (!since || e.timestamp >= *since)
            lines << formatEventLine(e);
    const QString range = since ? QStringLiteral(" · ab ") + abbreviatedDateTime(*since) : QString();
    return QStringLiteral("Drovenkel Diagnose-Export · ") + defaultDateTime(now) + QLatin1Char('\n')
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
    m_state->persistNow();
}

void DiagnosticLogger::clear()
{
    std::optional<DataFolderLock> held;
    if (m_state->folder)
        held.emplace(*m_state->folder);
    std::lock_guard lock(m_state->mutex);
    std::vector<DiagnosticEvent> before = std::exchange(m_state->events, {});
    const QSet<QUuid> knownBefore = m_state->known;
    const bool wasPending = m_state->pendingPersist;
    // What the file holds is cleared as well, not taken in.
    if (const auto failure = m_state->persistLocked(false)) {
        // The file still holds the events, so the log keeps them too: a clear that did not
        // happen must not look done until the next start brings them back.
        m_state->events = std::move(before);
        m_state->known = knownBefore; // what another run wrote is still to be taken in
        m_state->pendingPersist = wasPending;
        throw FileSystemError(FileSystemError::Operation::write, *m_state->filePath, *failure);
    }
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

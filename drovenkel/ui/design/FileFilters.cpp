/*
 * Decides which files and duplicate groups pass the chosen filters, and supplies the German labels
 * for the choices. In both namespaces an enum value is turned into a threshold and compared with
 * the item; all conditions must hold, and the choice "all" lets everything through its own
 * condition. The functions keep no state besides constant extension sets, which are built on first
 * use.
 */
#include "ui/design/FileFilters.h"

#include "core/DuplicateGroup.h"
#include "core/FSNode.h"
#include "core/SaturatingMath.h"
#include "platform/CalendarDays.h"

#include <cmath>

namespace drovenkel {

namespace LargeFileFilter {

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// The union of the five named sets, for `other`.
const QSet<QString>& namedExtensions()
{
    static const QSet<QString> all = [] {
        QSet<QString> u;
        for (FileType t : {FileType::archive, FileType::video, FileType::audio, FileType::image, FileType::document})
            u.unite(extensions(t));
        return u;
    }();
    return all;
}
} // namespace

// Thresholds are binary multiples: mb100 is 104,857,600 bytes and gb5 is 5,368,709,120. The latter
// does not fit 32 bits, hence the qint64 unit.
qint64 minimumBytes(MinSize size)
{
    switch (size) {
    case MinSize::all: return 0;
    case MinSize::mb100: return 100 * kMiB;
    case MinSize::mb500: return 500 * kMiB;
    case MinSize::gb1: return 1024 * kMiB;
    case MinSize::gb5: return 5 * 1024 * kMiB;
    }
    return 0;
}

int days(MinAge age)
{
    switch (age) {
    case MinAge::all: return 0;
    case MinAge::days30: return 30;
    case MinAge::days90: return 90;
    case MinAge::days180: return 180;
    case MinAge::days365: return 365;
    }
    return 0;
}

// Returns a reference to a static set, valid until the program ends. Both all and other give the
// empty set, so a caller must treat these two before looking anything up, as matches() does.
// Lookup is exact: entries are lower case without a dot, and the extension asked for must have the
// same form.
const QSet<QString>& extensions(FileType type)
{
    static const QSet<QString> none;
    static const QSet<QString> archive{QStringLiteral("zip"), QStringLiteral("gz"),  QStringLiteral("tar"), QStringLiteral("bz2"),
                                       QStringLiteral("xz"),  QStringLiteral("7z"),  QStringLiteral("rar"), QStringLiteral("dmg"),
                                       QStringLiteral("pkg"), QStringLiteral("iso"), QStringLiteral("tgz")};
    static const QSet<QString> video{QStringLiteral("mp4"), QStringLiteral("mov"),  QStringLiteral("mkv"),
                                     QStringLiteral("avi"), QStringLiteral("m4v"),  QStringLiteral("wmv"),
                                     QStringLiteral("webm"), QStringLiteral("hevc"), QStringLiteral("mts")};
    static const QSet<QString> audio{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("flac"), QStringLiteral("aac"),
                                     QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("aiff"), QStringLiteral("opus")};
    static const QSet<QString> image{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
                                     QStringLiteral("tiff"), QStringLiteral("raw"),  QStringLiteral("psd"), QStringLiteral("gif"),
                                     QStringLiteral("webp"), QStringLiteral("bmp")};
    static const QSet<QString> document{QStringLiteral("pdf"),   QStringLiteral("doc"),     QStringLiteral("docx"),
                                        QStringLiteral("xls"),   QStringLiteral("xlsx"),    QStringLiteral("ppt"),
                                        QStringLiteral("pptx"),  QStringLiteral("pages"),   QStringLiteral("numbers"),
                                        QStringLiteral("key"),   QStringLiteral("txt"),     QStringLiteral("rtf"),
                                        QStringLiteral("epub")};
    switch (type) {
    case FileType::archive: return archive;
    case FileType::video: return video;
    case FileType::audio: return audio;
    case FileType::image: return image;
    case FileType::document: return document;
    case FileType::all:
    case FileType::other: return none;
    }
    return none;
}

// The sign shows that the bound is inclusive, as in matches(), where only a smaller size is
// refused.
QString title(MinSize size)
{
    switch (size) {
    case MinSize::all: return QStringLiteral("Alle");
    case MinSize::mb100: return QStringLiteral("≥ 100 MB");
    case MinSize::mb500: return QStringLiteral("≥ 500 MB");
    case MinSize::gb1: return QStringLiteral("≥ 1 GB");
    case MinSize::gb5: return QStringLiteral("≥ 5 GB");
    }
    return {};
}

QString title(FileType type)
{
    switch (type) {
    case FileType::all: return QStringLiteral("Alle");
    case FileType::archive: return QStringLiteral("Archive");
    case FileType::video: return QStringLiteral("Video");
    case FileType::audio: return QStringLiteral("Audio");
    case FileType::image: return QStringLiteral("Bilder");
    case FileType::document: return QStringLiteral("Dokumente");
    case FileType::other: return QStringLiteral("Sonstiges");
    }
    return {};
}

// Here the bound is strict: a date exactly on the cutoff does not pass.
QString title(MinAge age)
{
    switch (age) {
    case MinAge::all: return QStringLiteral("Alle");
    case MinAge::days30: return QStringLiteral("> 30 Tage");
    case MinAge::days90: return QStringLiteral("> 90 Tage");
    case MinAge::days180: return QStringLiteral("> 180 Tage");
    case MinAge::days365: return QStringLiteral("> 1 Jahr");
    }
    return {};
}

bool matches(const FSNode& node, MinSize size, FileType type, MinAge age, Date now)
{
    if (node.size() < minimumBytes(size))
        return false;
    if (type != FileType::all) {
        // A file without an extension becomes the empty string, which is in no named set: it
        // passes as other and fails each named type.
        const QString ext = node.fileExtension().value_or(QString());
        if (type == FileType::other) {
            if (namedExtensions().contains(ext))
                return false;
        } else if (!extensions(type).contains(ext)) {
            return false;
        }
    }
    // Returns before the dates are looked at, so files without any date pass when no age is
    // chosen.
    if (age == MinAge::all)
        return true;
    Date cutoff = calendarDaysBefore(now, days(age));
    // With now as the cutoff, files dated before this moment still pass.
    if (!std::isfinite(cutoff.secondsSinceReferenceDate()))
        cutoff = now; // no such calendar date
    // The access date wins whenever there is one: a file modified years ago but read yesterday is
    // not old. The modification date only stands in for a missing access date, and a file with
    // neither is refused.
    const std::optional<Date> date = node.lastAccessed() ? node.lastAccessed() : node.lastModified();
    return date && *date < cutoff;
}

} // namespace LargeFileFilter

namespace DuplicateFilter {

// Maps only the numbers that have an enumerator; 4, for instance, gives nothing, and the caller
// chooses what to do then.
std::optional<MinCopies> minCopiesFromRaw(int raw)
{
    switch (raw) {
    case 2: return MinCopies::two;
    case 3: return MinCopies::three;
    case 5: return MinCopies::five;
    default: return std::nullopt;
    }
}

// This number is both the threshold in passes() and the figure in the label, so the enumerators'
// values must be the copy counts themselves.
int rawValue(MinCopies copies) { return static_cast<int>(copies); }

qint64 minimumBytes(MinWasted wasted)
{
    constexpr qint64 kMiB = 1024 * 1024;
    switch (wasted) {
    case MinWasted::all: return 0;
    case MinWasted::mb10: return 10 * kMiB;
    case MinWasted::mb100: return 100 * kMiB;
    case MinWasted::mb500: return 500 * kMiB;
    }
    return 0;
}

QString title(MinCopies copies) { return QString::number(rawValue(copies)) + QLatin1Char('+'); }

QString title(MinWasted wasted)
{
    switch (wasted) {
    case MinWasted::all: return QStringLiteral("Alle");
    case MinWasted::mb10: return QStringLiteral("≥ 10 MB");
    case MinWasted::mb100: return QStringLiteral("≥ 100 MB");
    case MinWasted::mb500: return QStringLiteral("≥ 500 MB");
    }
    return {};
}

// One copy is needed and the others are waste: three members of 50 MiB waste 100 MiB. An empty
// group would give -1 and is raised to 0. The product saturates, since a wrapped negative value
// would fall below every minimum.
qint64 wastedBytes(const DuplicateGroup& group)
{
    const qint64 extra = std::max<qint64>(qint64(group.members().size()) - 1, 0);
    return saturatingMultiply(group.fileSize(), extra);
}

// Both limits are inclusive and independent: two copies of a 600 MiB file waste enough for mb500,
// yet fail when three copies are asked for.
bool passes(const DuplicateGroup& group, MinWasted wasted, MinCopies copies)
{
    if (wastedBytes(group) < minimumBytes(wasted))
        return false;
    return qint64(group.members().size()) >= rawValue(copies);
}

} // namespace DuplicateFilter
} // namespace drovenkel

#pragma once

#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class DuplicateGroup;
class FSNode;

// The filters of the large and forgotten files screen and of the duplicates screen: plain
// values a screen holds while it lives, shown as rows of chips (FilterChipRow). Titles and
// row labels are German texts that are also the lookup keys.
namespace LargeFileFilter {

// Thresholds are binary multiples although the titles say MB and GB.
enum class MinSize { all, mb100, mb500, gb1, gb5 };
enum class FileType { all, archive, video, audio, image, document, other };
// Calendar days before now; `days365` is 365 days, not one calendar year.
enum class MinAge { all, days30, days90, days180, days365 };

qint64 minimumBytes(MinSize size);
int days(MinAge age); // 0 for `all`
// The lower-case extensions of one of the five named types; empty for `all` and `other`.
const QSet<QString>& extensions(FileType type);

QString title(MinSize size);
QString title(FileType type);
QString title(MinAge age);

// Whether a file passes the three filters: its allocated size, its stored extension (compared
// as stored) and its last access, or its last modification when it was never accessed, lying
// strictly before `now` moved back by the age's calendar days. A node without either date
// fails every age but `all`. Reads nothing from the disk.
bool matches(const FSNode& node, MinSize size, FileType type, MinAge age, Date now = Date::now());

} // namespace LargeFileFilter

namespace DuplicateFilter {

// The raw value is the minimum number of members.
enum class MinCopies { two = 2, three = 3, five = 5 };
enum class MinWasted { all, mb10, mb100, mb500 };

std::optional<MinCopies> minCopiesFromRaw(int raw);
int rawValue(MinCopies copies);
qint64 minimumBytes(MinWasted wasted);

QString title(MinCopies copies);
QString title(MinWasted wasted);

// The bytes the copies beyond the first take: size × (members − 1), saturating.
qint64 wastedBytes(const DuplicateGroup& group);
// Whether a group is shown under the two filters (the screen's own protected-location rule
// comes on top).
bool passes(const DuplicateGroup& group, MinWasted wasted, MinCopies copies);

} // namespace DuplicateFilter

// The row label and the chips of one filter, for FilterChipRow and for screens that list them.
template <typename E>
struct FilterOptions;

#define DROVENKEL_FILTER_OPTIONS(E, LABEL, ...)                                                    \
    template <>                                                                                    \
    struct FilterOptions<E> {                                                                      \
        static QString label() { return QStringLiteral(LABEL); }                                   \
        static std::vector<E> all() { return {__VA_ARGS__}; }                                      \
    };

DROVENKEL_FILTER_OPTIONS(LargeFileFilter::MinSize, "Mindestgröße", LargeFileFilter::MinSize::all,
                         LargeFileFilter::MinSize::mb100, LargeFileFilter::MinSize::mb500,
                         LargeFileFilter::MinSize::gb1, LargeFileFilter::MinSize::gb5)
DROVENKEL_FILTER_OPTIONS(LargeFileFilter::FileType, "Typ", LargeFileFilter::FileType::all,
                         LargeFileFilter::FileType::archive, LargeFileFilter::FileType::video,
                         LargeFileFilter::FileType::audio, LargeFileFilter::FileType::image,
                         LargeFileFilter::FileType::document, LargeFileFilter::FileType::other)
DROVENKEL_FILTER_OPTIONS(LargeFileFilter::MinAge, "Nicht geöffnet", LargeFileFilter::MinAge::all,
                         LargeFileFilter::MinAge::days30, LargeFileFilter::MinAge::days90,
                         LargeFileFilter::MinAge::days180, LargeFileFilter::MinAge::days365)
DROVENKEL_FILTER_OPTIONS(DuplicateFilter::MinCopies, "Min. Kopien", DuplicateFilter::MinCopies::two,
                         DuplicateFilter::MinCopies::three, DuplicateFilter::MinCopies::five)
DROVENKEL_FILTER_OPTIONS(DuplicateFilter::MinWasted, "Min. Platzverschwendung", DuplicateFilter::MinWasted::all,
                         DuplicateFilter::MinWasted::mb10, DuplicateFilter::MinWasted::mb100,
                         DuplicateFilter::MinWasted::mb500)
#undef DROVENKEL_FILTER_OPTIONS

template <> struct EnumTable<LargeFileFilter::MinSize> {
    static constexpr std::array<EnumCase<LargeFileFilter::MinSize>, 5> cases{{
        {LargeFileFilter::MinSize::all, "all"}, {LargeFileFilter::MinSize::mb100, "mb100"},
        {LargeFileFilter::MinSize::mb500, "mb500"}, {LargeFileFilter::MinSize::gb1, "gb1"},
        {LargeFileFilter::MinSize::gb5, "gb5"}}};
};
template <> struct EnumTable<LargeFileFilter::FileType> {
    static constexpr std::array<EnumCase<LargeFileFilter::FileType>, 7> cases{{
        {LargeFileFilter::FileType::all, "all"}, {LargeFileFilter::FileType::archive, "archive"},
        {LargeFileFilter::FileType::video, "video"}, {LargeFileFilter::FileType::audio, "audio"},
        {LargeFileFilter::FileType::image, "image"}, {LargeFileFilter::FileType::document, "document"},
        {LargeFileFilter::FileType::other, "other"}}};
};
template <> struct EnumTable<LargeFileFilter::MinAge> {
    static constexpr std::array<EnumCase<LargeFileFilter::MinAge>, 5> cases{{
        {LargeFileFilter::MinAge::all, "all"}, {LargeFileFilter::MinAge::days30, "days30"},
        {LargeFileFilter::MinAge::days90, "days90"}, {LargeFileFilter::MinAge::days180, "days180"},
        {LargeFileFilter::MinAge::days365, "days365"}}};
};
template <> struct EnumTable<DuplicateFilter::MinWasted> {
    static constexpr std::array<EnumCase<DuplicateFilter::MinWasted>, 4> cases{{
        {DuplicateFilter::MinWasted::all, "all"}, {DuplicateFilter::MinWasted::mb10, "mb10"},
        {DuplicateFilter::MinWasted::mb100, "mb100"}, {DuplicateFilter::MinWasted::mb500, "mb500"}}};
};

} // namespace drovenkel

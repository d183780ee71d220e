#include "platform/PropertyListReader.h"

#include <plist/plist.h>

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace drovenkel {

namespace {

PropertyListReader::Result failure(PropertyListReader::Error error)
{
    PropertyListReader::Result r;
    r.error = error;
    return r;
}

constexpr int kHardDepthLimit = 200;

// ---------------------------------------------------------------- XML nesting

// Index just past the first occurrence of `token` at or after `from`, or npos.
qsizetype skipPast(const QByteArray& bytes, qsizetype from, const char* token)
{
    const qsizetype at = bytes.indexOf(token, from);
    return at < 0 ? -1 : at + static_cast<qsizetype>(std::strlen(token));
}

// Index just past the comment, CDATA section, processing instruction or declaration whose
// text starts at `i` (just after its '<'), or npos.
qsizetype skipMarkup(const QByteArray& bytes, qsizetype i)
{
    if (bytes.mid(i, 3) == "!--")
        return skipPast(bytes, i + 3, "-->");
    if (bytes.mid(i, 8) == "![CDATA[")
        return skipPast(bytes, i + 8, "]]>");
    if (bytes[i] == '?')
        return skipPast(bytes, i + 1, "?>");
    // A declaration; an internal subset runs to "]>".
    const qsizetype gt = bytes.indexOf('>', i);
    const qsizetype bracket = bytes.indexOf('[', i);
    return bracket >= 0 && (gt < 0 || bracket < gt) ? skipPast(bytes, bracket, "]>") : (gt < 0 ? -1 : gt + 1);
}

// ---------------------------------------------------------------- dates

// libplist hands dates out as 32-bit seconds since 2001, so every date before December 1932
// or after January 2069 comes back as the lowest 32-bit number. We read the dates ourselves,
// in the order the conversion meets them, and use libplist's answers only where ours fail.
struct DateSlot {
    enum class Kind { unread, absent, value };
    Kind kind = Kind::unread;
    double seconds = 0; // since 2001, with `value`
    // The whole seconds libplist 2.2 makes of an XML date text: it drops the fraction and the
    // zone offset. Used only to check that our dates line up with libplist's.
    std::optional<double> naive;
};

// Years 1 to 9999: what an ISO 8601 date can say and every later conversion can handle.
constexpr double kEarliestDate = -63113904000.0; // 0001-01-01T00:00:00Z
constexpr double kLatestDate = 252423993600.0;   // 10000-01-01T00:00:00Z, excluded

DateSlot dateSlot(double seconds)
{
    if (!std::isfinite(seconds) || seconds < kEarliestDate || seconds >= kLatestDate)
        return {DateSlot::Kind::absent, 0, {}};
    return {DateSlot::Kind::value, seconds, {}};
}

// "YYYY-MM-DD", optionally "THH:MM", ":SS", a fraction of a second, and "Z" or an offset.
DateSlot isoDate(const QByteArray& text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(\\.\\d{1,9})?)?)?(Z|([+-])(\\d{2}):?(\\d{2}))?$"));
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {DateSlot::Kind::absent, 0, {}};
    const auto m = re.match(QString::fromLatin1(trimmed));
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    if (!day.isValid() || hour > 23 || minute > 59 || second > 59)
        return {DateSlot::Kind::absent, 0, {}}; // libplist would roll "2020-13-01" over into 2021
    const double naive = static_cast<double>(day.toJulianDay() - QDate(2001, 1, 1).toJulianDay()) * 86400.0
        + hour * 3600.0 + minute * 60.0 + second;
    double seconds = naive;
    if (!m.captured(7).isEmpty())
        seconds += m.captured(7).toDouble();
    if (!m.captured(9).isEmpty()) {
        const int offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        seconds += m.captured(9) == QLatin1String("+") ? -offset : offset;
    }
    DateSlot slot = dateSlot(seconds);
    if (!m.captured(6).isEmpty())
        slot.naive = naive;
    return slot;
}

// The texts of the <date> elements in document order; comments, CDATA sections, processing
// instructions and the document type are passed over as the parser passes them over.
std::vector<DateSlot> xmlDates(const QByteArray& bytes)
{
    std::vector<DateSlot> out;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i >= 0 && i < n) {
        const qsizetype lt = bytes.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n)
            break;
        i = lt + 1;
        const char c = bytes[i];
        if (c == '!' || c == '?') {
            i = skipMarkup(bytes, i);
        } else if (c == '/') {
            const qsizetype gt = bytes.indexOf('>', i);
            i = gt < 0 ? -1 : gt + 1;
        } else {
            const qsizetype gt = bytes.indexOf('>', i);
            if (gt < 0)
                break;
            const QByteArray tag = bytes.mid(i, gt - i).trimmed();
            const bool empty = tag.endsWith('/');
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) && tag[nameEnd] != '/')
                ++nameEnd;
            i = gt + 1;
            if (tag.left(nameEnd) != "date")
                continue;
            if (empty) {
                out.push_back({DateSlot::Kind::absent, 0, {}});
                continue;
            }
            // Anything but plain text up to the end tag is left to libplist.
            const qsizetype end = bytes.indexOf('<', i);
            if (end < 0)
                break;
            out.push_back(bytes.mid(end, 7) == "</date>" ? isoDate(bytes.mid(i, end - i)) : DateSlot{});
            i = end;
        }
    }
    return out;
}

// ---------------------------------------------------------------- binary structure

class BinaryPlist {
public:
    explicit BinaryPlist(const QByteArray& bytes)
        : m_data(reinterpret_cast<const uint8_t*>(bytes.constData())), m_size(static_cast<uint64_t>(bytes.size()))
    {
    }

    bool check(int maxDepth)
    {
        if (m_size < 8 + 32)
            return false;
        const uint8_t* trailer = m_data + m_size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_count = be(trailer + 8, 8);
        const uint64_t top = be(trailer + 16, 8);
        m_tableOffset = be(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        if (m_count < 1 || top >= m_count || m_tableOffset < 8 || m_tableOffset >= m_size - 32)
            return false;
        if (m_count > (m_size - 32 - m_tableOffset) / m_offsetSize)
            return false;

        m_state.assign(m_count, 0);
        m_expanded.assign(m_count, 0);
        m_keyState.assign(m_count, 0);
        uint64_t totalRefs = 0;
        // Every container's references, counted once: the copies libplist may make are
        // measured against them.
        for (uint64_t i = 0; i < m_count; ++i) {
            Container c;
            if (!container(i, c))
                return false;
            totalRefs += c.refCount();
        }
        m_expansionLimit = 2 * (totalRefs + 1);
        return walk(top, maxDepth);
    }

    // The date objects in the order the conversion meets them: depth first from the top
    // object, a dictionary's values in its order, shared objects once per reference (as
    // libplist copies them). Only after `check` said yes, which bounds the walk.
    std::vector<DateSlot> dates() const
    {
        std::vector<DateSlot> out;
        const uint8_t* trailer = m_data + m_size - 32;
        std::vector<uint64_t> pending{be(trailer + 16, 8)};
        while (!pending.empty()) {
            const uint64_t object = pending.back();
            pending.pop_back();
            uint64_t off = 0;
            if (object >= m_count || !objectOffset(object, off))
                continue;
            const uint8_t marker = m_data[off];
            if ((marker >> 4) == 0x3) {
                if (marker == 0x33 && off + 9 <= m_tableOffset)
                    out.push_back(dateSlot(std::bit_cast<double>(be(m_data + off + 1, 8))));
                else
                    out.push_back({});
                continue;
            }
            Container c;
            if (!container(object, c) || !c.isContainer)
                continue;
            // A dictionary's keys come first, its values after them.
            const uint64_t first = c.isDictionary ? c.count : 0;
            for (uint64_t k = c.count; k-- > 0;)
                pending.push_back(ref(c.refsAt + (first + k) * m_refSize));
        }
        return out;
    }

private:
    struct Container {
        bool isContainer = false;
        bool isDictionary = false;
        uint64_t count = 0;    // entries; a dictionary has twice as many references
        uint64_t refsAt = 0;   // offset of the first reference
        uint64_t refCount() const { return isDictionary ? count * 2 : count; }
    };

    uint64_t be(const uint8_t* p, unsigned n) const
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    bool objectOffset(uint64_t index, uint64_t& offset) const
    {
        offset = be(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        return offset >= 8 && offset < m_tableOffset;
    }

    // Reads the object's header; false when it is malformed (a container whose references
    // run past the object table, a count that does not fit).
    bool container(uint64_t index, Container& c) const
    {
        uint64_t off = 0;
        if (!objectOffset(index, off))
            return false;
        const uint8_t marker = m_data[off];
        const uint8_t kind = marker >> 4;
        if (kind != 0xA && kind != 0xB && kind != 0xC && kind != 0xD)
            return true;
        c.isContainer = true;
        c.isDictionary = kind == 0xD;
        uint64_t pos = 0;
        uint64_t count = 0;
        if (!lengthOf(off, pos, count))
            return false;
        c.count = count;
        c.refsAt = pos;
        const uint64_t room = (m_tableOffset - pos) / m_refSize;
        return count <= room && (!c.isDictionary || count * 2 <= room);
    }

    uint64_t ref(uint64_t at) const { return be(m_data + at, m_refSize); }

    // The length an object's marker gives (in its low four bits, or as the integer after it),
    // and where its contents start. False when that integer is malformed or past the table.
    bool lengthOf(uint64_t off, uint64_t& pos, uint64_t& count) const
    {
        pos = off + 1;
        count = m_data[off] & 0x0F;
        if (count != 0x0F)
            return true;
        if (pos >= m_tableOffset)
            return false;
        const uint8_t intMarker = m_data[pos];
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3)
            return false;
        const unsigned n = 1u << (intMarker & 0x0F);
        if (pos + 1 + n > m_tableOffset)
            return false;
        count = be(m_data + pos + 1, n);
        pos += 1 + n;
        return true;
    }

    // A dictionary key must be a string without a NUL character: libplist aborts the process
    // when it hands out such a key. Each key object is read once, however often it is used.
    bool isKeyString(uint64_t index)
    {
        if (m_keyState[index] == 0)
            m_keyState[index] = keyStringSound(index) ? 1 : 2;
        return m_keyState[index] == 1;
    }

    bool keyStringSound(uint64_t index) const
    {
        uint64_t off = 0;
        if (!objectOffset(index, off))
            return false;
        const uint8_t marker = m_data[off];
        const uint8_t kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6 && kind != 0x7)
            return false;
        uint64_t pos = 0;
        uint64_t count = 0;
        if (!lengthOf(off, pos, count))
            return false;
        const uint64_t unit = kind == 0x6 ? 2 : 1; // UTF-16 code units or bytes
        if (count > (m_tableOffset - pos) / unit)
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* c = m_data + pos + i * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return false;
        }
        return true;
    }

    // Depth-first over the containers, without recursion. State per object: 0 unvisited,
    // 1 on the path (a second visit is a cycle), 2 + h finished with height h.
    bool walk(uint64_t top, int maxDepth)
    {
        struct Frame {
            uint64_t object;
            Container c;
            uint64_t next = 0;
            int childHeight = 0;
            uint64_t expanded = 1;
        };
        std::vector<Frame> stack;
        const auto enter = [&](uint64_t object) -> int { // 1 pushed, 0 leaf, -1 bad
            Container c;
            if (!container(object, c))
                return -1;
            if (!c.isContainer) {
                m_state[object] = 3; // height 1
                m_expanded[object] = 1;
                return 0;
            }
            if (static_cast<int>(stack.size()) >= maxDepth)
                return -1;
            m_state[object] = 1;
            stack.push_back({object, c});
            return 1;
        };
        if (enter(top) < 0)
            return false;
        if (stack.empty())
            return true;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.c.refCount()) {
                const int height = f.childHeight + 1;
                m_state[f.object] = static_cast<uint8_t>(2 + height);
                m_expanded[f.object] = f.expanded;
                const uint64_t expanded = f.expanded;
                stack.pop_back();
                if (!stack.empty()) {
                    Frame& parent = stack.back();
                    parent.childHeight = std::max(parent.childHeight, height);
                    parent.expanded += expanded;
                    if (parent.expanded > m_expansionLimit)
                        return false;
                }
                continue;
            }
            const uint64_t child = ref(f.c.refsAt + f.next * m_refSize);
            const bool isKey = f.c.isDictionary && f.next < f.c.count;
            ++f.next;
            if (child >= m_count)
                return false;
            if (isKey && !isKeyString(child))
                return false;
            const uint8_t state = m_state[child];
            if (state == 1)
                return false;
            if (state >= 2) {
                // Already measured: libplist copies it here, at this depth.
                const int height = state - 2;
                if (static_cast<int>(stack.size()) + height > maxDepth)
                    return false;
                f.childHeight = std::max(f.childHeight, height);
                f.expanded += m_expanded[child];
                if (f.expanded > m_expansionLimit)
                    return false;
                continue;
            }
            const int entered = enter(child);
            if (entered < 0)
                return false;
            if (entered == 0) {
                Frame& same = stack.back();
                same.childHeight = std::max(same.childHeight, 1);
                same.expanded += 1;
                if (same.expanded > m_expansionLimit)
                    return false;
            }
        }
        return true;
    }

    const uint8_t* m_data;
    uint64_t m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    uint64_t m_count = 0;
    uint64_t m_tableOffset = 0;
    uint64_t m_expansionLimit = 0;
    std::vector<uint8_t> m_state;
    std::vector<uint64_t> m_expanded;
    std::vector<uint8_t> m_keyState; // 0 not read yet, 1 a sound key, 2 not
};

// ---------------------------------------------------------------- conversion

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

QString takeString(char* s)
{
    QString v = s ? QString::fromUtf8(s) : QString();
    std::free(s);
    return v;
}

// libplist's answer for one date: whole seconds, and microseconds that carry no sign.
struct LibplistDate {
    int32_t seconds = 0;
    int32_t micros = 0;
};

// libplist's dates in conversion order. Depth is bounded by the checks made before parsing.
void libplistDates(plist_t node, std::vector<LibplistDate>& out)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            std::free(key);
            if (!value)
                break;
            libplistDates(value, out);
        }
        std::free(it);
        break;
    }
    case PLIST_ARRAY: {
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i)
            libplistDates(plist_array_get_item(node, i), out);
        break;
    }
    case PLIST_DATE: {
        LibplistDate d;
        plist_get_date_val(node, &d.seconds, &d.micros);
        out.push_back(d);
        break;
    }
    default:
        break;
    }
}

// 1970-01-01T00:00:00Z: what libplist makes of a date text it cannot read.
constexpr int32_t kLibplistUnreadableDate = -978307200;

bool unreadableToLibplist(const LibplistDate& d) { return d.seconds == kLibplistUnreadableDate && d.micros == 0; }

std::optional<Date> fromLibplist(const LibplistDate& d)
{
    // The ends of the 32-bit range stand for every date libplist could not represent.
    if (d.seconds == std::numeric_limits<int32_t>::min() || d.seconds == std::numeric_limits<int32_t>::max())
        return std::nullopt;
    const double fraction = static_cast<double>(d.micros) * 1e-6;
    return Date::fromSecondsSinceReference(static_cast<double>(d.seconds) + (d.seconds < 0 ? -fraction : fraction));
}

// Our dates where they line up with libplist's (same count, and the same second wherever
// libplist could hold the date), libplist's otherwise.
std::vector<std::optional<Date>> reconciledDates(const std::vector<DateSlot>& ours, const std::vector<LibplistDate>& theirs)
{
    // libplist cuts a date towards zero; its texts lose fraction and offset.
    const auto agrees = [](const DateSlot& mine, const LibplistDate& libplist) {
        if (mine.kind != DateSlot::Kind::value || !fromLibplist(libplist) || unreadableToLibplist(libplist))
            return true;
        const auto s = static_cast<double>(libplist.seconds);
        return s == std::trunc(mine.seconds) || s == std::floor(mine.seconds) || (mine.naive && s == *mine.naive);
    };
    bool aligned = ours.size() == theirs.size();
    for (size_t i = 0; aligned && i < ours.size(); ++i)
        aligned = agrees(ours[i], theirs[i]);
    std::vector<std::optional<Date>> out;
    out.reserve(theirs.size());
    for (size_t i = 0; i < theirs.size(); ++i) {
        if (!aligned) {
            out.push_back(fromLibplist(theirs[i]));
            continue;
        }
        switch (ours[i].kind) {
        case DateSlot::Kind::value: out.push_back(Date::fromSecondsSinceReference(ours[i].seconds)); break;
        case DateSlot::Kind::absent: out.push_back(std::nullopt); break;
        case DateSlot::Kind::unread:
            if (unreadableToLibplist(theirs[i]))
                out.push_back(std::nullopt);
            else
                out.push_back(fromLibplist(theirs[i]));
            break;
        }
    }
    return out;
}

// Hands out the reconciled dates in conversion order.
struct DateFeed {
    const std::vector<std::optional<Date>>& dates;
    size_t next = 0;
    std::optional<Date> take() { return next < dates.size() ? dates[next++] : std::nullopt; }
};

// Depth is bounded by the checks made before parsing.
PropertyListValue convert(plist_t node, DateFeed& dates)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        PropertyListValue::Dictionary members;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            members.emplace_back(takeString(key), convert(value, dates));
        }
        std::free(it);
        return PropertyListValue::fromDictionary(std::move(members));
    }
    case PLIST_ARRAY: {
        PropertyListValue::Array items;
        const uint32_t n = plist_array_get_size(node);
        items.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            items.push_back(convert(plist_array_get_item(node, i), dates));
        return PropertyListValue::fromArray(std::move(items));
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PropertyListValue::fromBoolean(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return PropertyListValue::fromInteger(static_cast<qint64>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return PropertyListValue::fromReal(v);
    }
    case PLIST_STRING: {
        // Not through the copying getter, which aborts the process on a string with a NUL
        // character inside (both forms can hold one). The text ends at the NUL, as libplist
        // keeps nothing reliable after it.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        if (!s)
            return PropertyListValue::fromString(QString());
        return PropertyListValue::fromString(QString::fromUtf8(s, static_cast<qsizetype>(::strnlen(s, length))));
    }
    case PLIST_KEY: {
        char* s = nullptr;
        plist_get_key_val(node, &s);
        return PropertyListValue::fromString(takeString(s));
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &d, &length);
        QByteArray bytes(d, d ? static_cast<qsizetype>(length) : 0);
        std::free(d);
        return PropertyListValue::fromData(std::move(bytes));
    }
    case PLIST_DATE:
        return PropertyListValue::fromDate(dates.take());
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return PropertyListValue::fromUid(static_cast<qint64>(v));
    }
    default:
        return PropertyListValue::fromData({});
    }
}

} // namespace

bool PropertyListReader::isBinary(const QByteArray& bytes)
{
    return bytes.startsWith("bplist00");
}

bool PropertyListReader::xmlNestingWithin(const QByteArray& bytes, int maxDepth)
{
    int depth = 0;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = bytes.indexOf('<', i);
        if (lt < 0)
            break;
        i = lt + 1;
        if (i >= n)
            break;
        const char c = bytes[i];
        if (c == '!' || c == '?') {
            i = skipMarkup(bytes, i);
        } else if (c == '/') {
            if (depth > 0)
                --depth;
            const qsizetype gt = bytes.indexOf('>', i);
            i = gt < 0 ? -1 : gt + 1;
        } else {
            // A start tag: find its end outside quoted attribute values.
            char quote = 0;
            char previous = 0;
            qsizetype j = i;
            for (; j < n; ++j) {
                const char d = bytes[j];
                if (quote) {
                    if (d == quote)
                        quote = 0;
                } else if (d == '"' || d == '\'') {
                    quote = d;
                } else if (d == '>') {
                    break;
                }
                if (!(d == ' ' || d == '\t' || d == '\r' || d == '\n'))
                    previous = d;
            }
            if (j >= n)
                break;
            if (previous != '/' && ++depth > maxDepth)
                return false;
            i = j + 1;
        }
        if (i < 0)
            break;
    }
    return true;
}

bool PropertyListReader::binaryStructureSound(const QByteArray& bytes, int maxDepth)
{
    BinaryPlist plist(bytes);
    return plist.check(maxDepth);
}

PropertyListReader::Result PropertyListReader::parse(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.size() > limits.maxBytes || bytes.size() > std::numeric_limits<int32_t>::max())
        return failure(Error::tooLarge);
    const int maxDepth = std::clamp(limits.maxDepth, 1, kHardDepthLimit);
    plist_t raw = nullptr;
    std::vector<DateSlot> ourDates;
    if (isBinary(bytes)) {
        BinaryPlist plist(bytes);
        if (!plist.check(maxDepth))
            return failure(Error::malformed);
        plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
        if (raw)
            ourDates = plist.dates();
    } else {
        // The element depth counts the "plist" element too.
        if (!xmlNestingWithin(bytes, maxDepth + 1))
            return failure(Error::tooDeep);
        if (bytes.isEmpty())
            return failure(Error::malformed);
        plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
        if (raw)
            ourDates = xmlDates(bytes);
    }
    if (!raw)
        return failure(Error::malformed);
    const PlistPtr owner(raw);
    std::vector<LibplistDate> theirDates;
    libplistDates(raw, theirDates);
    const std::vector<std::optional<Date>> dates = reconciledDates(ourDates, theirDates);
    DateFeed feed{dates};
    Result r;
    r.value = convert(raw, feed);
    return r;
}

PropertyListReader::Result PropertyListReader::readFile(const QString& path, const Limits& limits)
{
    const FileReadResult file = CappedFileReader::read(path, limits.maxBytes);
    if (!file.ok()) {
        Result r = failure(*file.error == FileReadError::tooLarge ? Error::tooLarge : Error::fileUnreadable);
        r.fileError = file.error;
        return r;
    }
    return parse(file.data, limits);
}

} // namespace drovenkel

#include "persistence/FileSearchIndexStore.h"

#include "core/FSNode.h"
#include "persistence/FileSearchIndex.h"
#include "persistence/PersistenceStoreError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolderLock.h"
#include "platform/DiagnosticLog.h"
#include "core/CancellationError.h"
#include "platform/FileSystemError.h"
#include "platform/PathNormalization.h"
#include "platform/StorageNotices.h"
#include "platform/ThreadStart.h"
#include "platform/trash/TrashPlaces.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <stdexcept>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <stdlib.h>
#include <unistd.h>

namespace drovenkel {

namespace {

struct PlistFree {
    void operator()(void* p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::optional<QString> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // By its stored length (the copying getter aborts on a NUL byte inside the string); no
    // path holds a NUL byte, so such a text makes the index unusable.
    uint64_t length = 0;
    const char* raw = plist_get_string_ptr(node, &length);
    if (!raw || std::memchr(raw, 0, static_cast<size_t>(length)))
        return std::nullopt;
    return QString::fromUtf8(raw, static_cast<qsizetype>(length));
}

// Integers of a binary property list are signed 64-bit; the library hands them out unsigned.
std::optional<qint64> integerValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return std::nullopt;
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return static_cast<qint64>(v);
}

// The library hands a date out only as whole seconds and microseconds cut towards zero, which
// loses a microsecond of most stored values and turns dates before 2001 inside out. The date
// written alone as a property list carries the stored number itself: eight big-endian bytes
// behind the marker 0x33 of the one object, right after the header.
std::optional<Date> dateValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATE)
        return std::nullopt;
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    std::optional<Date> date;
    if (bytes && length >= 17 && std::memcmp(bytes, "bplist00", 8) == 0 && static_cast<unsigned char>(bytes[8]) == 0x33) {
        quint64 bits = 0;
        for (int i = 9; i < 17; ++i)
            bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof(seconds));
        if (std::isfinite(seconds))
            date = Date(seconds);
    }
    if (bytes)
        plist_to_bin_free(bytes);
    return date;
}

// A binary property list ("bplist00") written object by object in the order of their
// numbers, through a small buffer into `sink`; containers refer to members by number.
// Writing more than `maximumBytes` throws the budget error.
class BinaryPlistWriter {
public:
    using Sink = std::function<void(const char* data, qsizetype size)>;

    BinaryPlistWriter(quint64 objectCount, Sink sink, qint64 maximumBytes)
        : m_refSize(refSizeFor(objectCount)), m_sink(std::move(sink)), m_maximumBytes(maximumBytes)
    {
        m_buffer.resize(kBufferSize);
        std::memcpy(grow(8), "bplist00", 8);
    }

    // A run of objects in the middle of a document of `objectCount` objects, starting at byte
    // `origin`; it brings its own buffer and gives it back with `releaseBuffer`. Each object's
    // offset goes to `onObject` instead of being kept.
    BinaryPlistWriter(quint64 objectCount, quint64 origin, Sink sink, std::vector<char> buffer,
                      std::function<void(quint64 offset)> onObject)
        : m_refSize(refSizeFor(objectCount)), m_lastOffset(origin), m_sink(std::move(sink)),
          m_maximumBytes(std::numeric_limits<qint64>::max()), m_onObject(std::move(onObject)),
          m_buffer(std::move(buffer)), m_origin(origin)
    {
        if (m_buffer.size() < 64)
            m_buffer.resize(kBufferSize);
    }

    static int refSizeFor(quint64 objectCount) { return byteWidth(objectCount > 0 ? objectCount - 1 : 0); }

    // 1, 2, 4 or 8: the fewest bytes that hold `value`.
    static int byteWidth(quint64 value)
    {
        return value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffULL ? 4 : 8;
    }

    // What the objects below take in the document, without writing them.
    static quint64 headerLength(quint64 length) { return length < 15 ? 1 : 2 + static_cast<quint64>(byteWidth(length)); }
    static quint64 integerLength(qint64 value)
    {
        return 1 + static_cast<quint64>(value < 0 ? 8 : byteWidth(static_cast<quint64>(value)));
    }
    static quint64 stringLength(const QString& text)
    {
        const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        const bool ascii = std::all_of(units, units + n, [](char16_t u) { return u <= 0x7f; });
        return headerLength(static_cast<quint64>(n)) + static_cast<quint64>(ascii ? n : 2 * n);
    }
    static quint64 pathLength(const QByteArray& bytes, bool plain)
    {
        if (!plain)
            return stringLength(storedPath(bytes));
        return headerLength(static_cast<quint64>(bytes.size())) + static_cast<quint64>(bytes.size());
    }
    int refSize() const { return m_refSize; }

    quint64 position() const { return m_origin + m_written + static_cast<quint64>(m_used); }

    // Hands everything written so far to the sink.
    void flushAll() { flush(); }
    std::vector<char> releaseBuffer() { return std::move(m_buffer); }

    // The objects' offsets in the order they were written.
    template <typename Visit> void forEachOffset(Visit visit) const
    {
        quint64 offset = m_origin;
        size_t at = 0;
        for (quint64 i = 0; i < m_offsetCount; ++i) {
            offset += nextDelta(at);
            visit(offset);
        }
    }

    void integer(qint64 value)
    {
        begin();
        // Non-negative values in the fewest bytes (read as unsigned); others as 8 signed bytes.
        const int width = value < 0 ? 8 : byteWidth(static_cast<quint64>(value));
        *grow(1) = static_cast<char>(0x10 | log2(width));
        bigEndian(static_cast<quint64>(value), width);
    }

    void date(double secondsSince2001)
    {
        begin();
        *grow(1) = static_cast<char>(0x33);
        quint64 bits = 0;
        static_assert(sizeof(bits) == sizeof(secondsSince2001));
        std::memcpy(&bits, &secondsSince2001, sizeof(bits));
        bigEndian(bits, 8);
    }

    void string(const QString& text)
    {
        const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
        const qsizetype n = text.size();
        if (std::all_of(units, units + n, [](char16_t u) { return u <= 0x7f; })) {
            begin();
            header(0x50, static_cast<quint64>(n));
            char* p = grow(n);
            for (qsizetype i = 0; i < n; ++i)
                p[i] = static_cast<char>(units[i]);
            return;
        }
        begin();
        header(0x60, static_cast<quint64>(n)); // UTF-16 code units, big-endian
        char* p = grow(2 * n);
        for (qsizetype i = 0; i < n; ++i) {
            p[2 * i] = static_cast<char>(units[i] >> 8);
            p[2 * i + 1] = static_cast<char>(units[i] & 0xff);
        }
    }

    // A path as the file system's bytes: copied as it is when it is ASCII, else in its stored
    // form, which keeps bytes that are not UTF-8.
    static bool isPlainPath(const QByteArray& bytes)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        return std::all_of(b, b + bytes.size(), [](unsigned char c) { return c <= 0x7f; }) && !bytes.startsWith("file://");
    }

    // `plain`: what isPlainPath says of the bytes, worked out by the caller.
    void path(const QByteArray& bytes, bool plain)
    {
        if (!plain)
            return string(storedPath(bytes));
        begin();
        header(0x50, static_cast<quint64>(bytes.size()));
        std::memcpy(grow(bytes.size()), bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    void dictionary(std::initializer_list<quint64> keys, std::initializer_list<quint64> values)
    {
        begin();
        header(0xD0, keys.size());
        for (quint64 k : keys)
            bigEndian(k, m_refSize);
        for (quint64 v : values)
            bigEndian(v, m_refSize);
    }

    // One entry of the index: its dictionary (object `first`, keys 9 and 10), its path and its
    // size, the same bytes as dictionary(), path() and integer() one after the other, written
    // in one piece when the path is plain.
    void entry(quint64 first, const QByteArray& path, bool plain, qint64 size)
    {
        if (!plain) {
            dictionary({9, 10}, {first + 1, first + 2});
            this->path(path, false);
            integer(size);
            return;
        }
        const quint64 n = static_cast<quint64>(path.size());
        const int sizeWidth = size < 0 ? 8 : byteWidth(static_cast<quint64>(size));
        const quint64 dictionaryLength = 1 + 4 * static_cast<quint64>(m_refSize);
        const quint64 pathLength = headerLength(n) + n;
        const quint64 at = position();
        char* p = grow(static_cast<qsizetype>(dictionaryLength + pathLength + 1 + static_cast<quint64>(sizeWidth)));
        noteOffset(at);
        noteOffset(at + dictionaryLength);
        noteOffset(at + dictionaryLength + pathLength);
        *p++ = static_cast<char>(0xD2);
        p = putBigEndian(p, 9, m_refSize);
        p = putBigEndian(p, 10, m_refSize);
        p = putBigEndian(p, first + 1, m_refSize);
        p = putBigEndian(p, first + 2, m_refSize);
        if (n < 15) {
            *p++ = static_cast<char>(0x50 | static_cast<int>(n));
        } else {
            *p++ = static_cast<char>(0x5f);
            const int width = byteWidth(n);
            *p++ = static_cast<char>(0x10 | log2(width));
            p = putBigEndian(p, n, width);
        }
        std::memcpy(p, path.constData(), n);
        p += n;
        *p++ = static_cast<char>(0x10 | log2(sizeWidth));
        putBigEndian(p, static_cast<quint64>(size), sizeWidth);
    }

    // An array of `count` members numbered first, first + step, ...
    void arrayOfEvery(quint64 first, quint64 step, quint64 count)
    {
        begin();
        header(0xA0, count);
        for (quint64 i = 0; i < count; ++i)
            bigEndian(first + i * step, m_refSize);
    }

    quint64 offsetOf(quint64 object) const
    {
        quint64 offset = m_origin;
        size_t at = 0;
        for (quint64 i = 0; i <= object; ++i) {
            if (i >= m_offsetCount)
                throw std::out_of_range("no such object");
            offset += nextDelta(at);
        }
        return offset;
    }

    // Writes the offset table and the trailer; the object count must be the one announced.
    void finish(quint64 topObject)
    {
        const quint64 tableOffset = position();
        const int offsetSize = byteWidth(tableOffset);
        quint64 offset = 0;
        size_t at = 0;
        for (quint64 i = 0; i < m_offsetCount; ++i) {
            offset += nextDelta(at);
            bigEndian(offset, offsetSize);
        }
        std::memset(grow(6), 0, 6);
        *grow(1) = static_cast<char>(offsetSize);
        *grow(1) = static_cast<char>(m_refSize);
        bigEndian(m_offsetCount, 8);
        bigEndian(topObject, 8);
        bigEndian(tableOffset, 8);
        flush();
    }

private:
    static constexpr qsizetype kBufferSize = 1 << 20;

    static int log2(int width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

    void flush()
    {
        if (m_used == 0)
            return;
        if (position() > static_cast<quint64>(m_maximumBytes))
            throw PersistenceStoreError::budgetExceeded(m_maximumBytes);
        m_sink(m_buffer.data(), m_used);
        m_written += static_cast<quint64>(m_used);
        m_used = 0;
    }

    // Room for `n` more bytes at the end of the document.
    char* grow(qsizetype n)
    {
        if (m_used + n > static_cast<qsizetype>(m_buffer.size())) {
            flush();
            if (n > static_cast<qsizetype>(m_buffer.size()))
                m_buffer.resize(static_cast<size_t>(n));
        }
        char* p = m_buffer.data() + m_used;
        m_used += n;
        return p;
    }

    // The objects' offsets are kept as the distances between them, seven bits a byte: most
    // objects are shorter than 128 bytes, so a million entries take 3 MB instead of 24.
    void begin() { noteOffset(position()); }

    void noteOffset(quint64 at)
    {
        if (m_onObject) {
            m_onObject(at);
            return;
        }
        quint64 delta = at - m_lastOffset;
        m_lastOffset = at;
        ++m_offsetCount;
        while (delta >= 0x80) {
            m_deltas.push_back(static_cast<unsigned char>(delta | 0x80));
            delta >>= 7;
        }
        m_deltas.push_back(static_cast<unsigned char>(delta));
    }

    quint64 nextDelta(size_t& at) const
    {
        quint64 value = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char byte = m_deltas[at++];
            value |= static_cast<quint64>(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }

    static char* putBigEndian(char* p, quint64 value, int width)
    {
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            p[i] = static_cast<char>(value & 0xff);
        return p + width;
    }

    void bigEndian(quint64 value, int width)
    {
        char* p = grow(width);
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            p[i] = static_cast<char>(value & 0xff);
    }

    // A type marker with its length; lengths from 15 on follow as an integer.
    void header(int type, quint64 length)
    {
        if (length < 15) {
            *grow(1) = static_cast<char>(type | static_cast<int>(length));
            return;
        }
        *grow(1) = static_cast<char>(type | 0x0f);
        const int width = byteWidth(length);
        *grow(1) = static_cast<char>(0x10 | log2(width));
        bigEndian(length, width);
    }

    int m_refSize;
    quint64 m_lastOffset = 0;
    Sink m_sink;
    qint64 m_maximumBytes;
    std::function<void(quint64)> m_onObject;
    std::vector<unsigned char> m_deltas;
    quint64 m_offsetCount = 0;
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    quint64 m_written = 0;
    quint64 m_origin = 0;
};

// The property-list date holds whole seconds since 2001 in 32 bits (1933 to 2069), kept to
// the microsecond (cut, never rounded up): the microseconds since 2001; nothing outside that
// range.
std::optional<qint64> plistMicroseconds(Date date)
{
    const double seconds = date.secondsSinceReferenceDate();
    const double whole = std::floor(seconds);
    if (!std::isfinite(whole) || whole < std::numeric_limits<int32_t>::min()
        || whole > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<qint64>(whole) * 1'000'000
           + static_cast<qint64>(std::min(999999.0, std::floor((seconds - whole) * 1e6)));
}

double plistDate(Date date)
{
    const auto micros = plistMicroseconds(date);
    if (!micros)
        throw std::range_error("the scan date lies outside the range a property-list date can hold");
    const qint64 whole = *micros >= 0 ? *micros / 1'000'000 : -((-*micros + 999'999) / 1'000'000);
    return static_cast<double>(whole) + static_cast<double>(*micros - whole * 1'000'000) / 1e6;
}

// The document: a dictionary of version, scan date, root path and the entries, each entry a
// dictionary of path and size. Object numbers are fixed in advance, so every container can
// name its members before they are written: 0 the root dictionary, 1-4 its keys, 5-8 its
// values, 9-10 the entry keys "path" and "size" (shared by all entries), then per entry its
// dictionary, path and size. `writeEntries` writes each entry's dictionary, path and size.
void writeHead(BinaryPlistWriter& w, qint64 version, double date, const QString& rootPath, quint64 count)
{
    w.dictionary({1, 2, 3, 4}, {5, 6, 7, 8});
    w.string(QStringLiteral("version"));
    w.string(QStringLiteral("scanDate"));
    w.string(QStringLiteral("rootPath"));
    w.string(QStringLiteral("entries"));
    w.integer(version);
    w.date(date);
    w.string(rootPath);
    w.arrayOfEvery(11, 3, count);
    w.string(QStringLiteral("path"));
    w.string(QStringLiteral("size"));
}

quint64 writeDocument(BinaryPlistWriter& w, qint64 version, double date, const QString& rootPath, quint64 count,
                      const std::function<void()>& writeEntries)
{
    writeHead(w, version, date, rootPath, count);
    writeEntries();
    w.finish(0);
    return w.offsetOf(6) + 1; // after the date's marker
}

// The eight bytes of a property-list date.
std::array<char, 8> dateBytes(double secondsSince2001)
{
    quint64 bits = 0;
    std::memcpy(&bits, &secondsSince2001, sizeof(bits));
    std::array<char, 8> out{};
    for (int i = 7; i >= 0; --i, bits >>= 8)
        out[static_cast<size_t>(i)] = static_cast<char>(bits & 0xff);
    return out;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A write of the index that failed is told to the user, as the failed writes of the other
// files of the data folder are; the failure goes on to the caller.
template <typename Work>
decltype(auto) tellingFailures(const QString& path, Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const FileSystemError& e) {
        StorageNotices::post({StorageNotice::Kind::notWritable, path, e.reason()});
        throw;
    }
}

void throwIfObstructed(const QString& path)
{
    if (const auto reason = AtomicFile::obstacle(path))
        throw FileSystemError(FileSystemError::Operation::write, path, *reason);
}

constexpr quint64 objectCount(quint64 entries) { return 11 + 3 * entries; }

// A stretch of the index: the files below one node, which the walk lists together.
struct IndexRun {
    IndexRun(const FSNode* n, QByteArray p) : node(n), path(std::move(p)) {}

    const FSNode* node;
    QByteArray path; // of the node, as the walk from the root spells it
    quint64 entries = 0;
    quint64 bytes = 0;      // of the entries' paths and sizes, without their dictionaries
    quint64 offset = 0;     // where the run's first object lies in the file
    quint64 firstEntry = 0; // the number of the run's first entry
};

// Cuts the walk into runs of whole subtrees in the walk's order, level by level, until there
// are enough runs to share out among a few threads (or no run can be cut further). A few
// levels are enough for any tree that fans out; a deep chain stays one run, as each level cut
// copies every run's path once more.
std::vector<IndexRun> indexRuns(const FSNode& root)
{
    constexpr size_t kWantedRuns = 512;
    constexpr size_t kMostRuns = 8192;
    constexpr int kMostLevels = 32;
    std::vector<IndexRun> runs;
    runs.emplace_back(&root, root.nativePath());
    bool cut = true;
    for (int level = 0; cut && runs.size() < kWantedRuns && level < kMostLevels; ++level) {
        cut = false;
        std::vector<IndexRun> next;
        for (size_t i = 0; i < runs.size(); ++i) {
            IndexRun& run = runs[i];
            const auto& children = run.node->children();
            if (children.empty() || next.size() + (runs.size() - i) + children.size() > kMostRuns) {
                next.push_back(std::move(run));
                continue;
            }
            cut = true;
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                QByteArray path = run.path;
                if (!path.endsWith('/'))
                    path.append('/');
                const std::string_view name = (*it)->nativeName();
                path.append(name.data(), static_cast<qsizetype>(name.size()));
                next.emplace_back(it->get(), std::move(path));
            }
        }
        runs = std::move(next);
    }
    return runs;
}

// Lists the files below `node` as FileSearchIndex::forEachFile does, calling
// `visit(path, plain, size)` with what BinaryPlistWriter::isPlainPath says of the path,
// worked out once per name instead of once per file: most paths repeat their folder's.
template <typename Visit> void forEachIndexedFile(const FSNode& node, QByteArray path, Visit&& visit)
{
    // Only a path that does not begin with "/" could begin with "file://": those are checked whole.
    const bool wholePaths = !path.startsWith('/');
    const auto plainName = [](std::string_view name) {
        return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7f; });
    };
    const bool rootPlain = BinaryPlistWriter::isPlainPath(path);
    if (node.children().empty()) {
        if (!node.isDirectory())
            visit(path, rootPlain, node.size());
        return;
    }
    struct Frame {
        const FSNode* node;
        size_t remaining;
        qsizetype pathLength;
        bool plain;
    };
    std::vector<Frame> frames{{&node, node.children().size(), path.size(), rootPlain}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.remaining == 0) {
            frames.pop_back();
            continue;
        }
        const FSNode* child = frame.node->children()[--frame.remaining].get();
        path.truncate(frame.pathLength);
        if (!path.endsWith('/'))
            path.append('/');
        const std::string_view name = child->nativeName();
        path.append(name.data(), static_cast<qsizetype>(name.size()));
        const bool plain = wholePaths ? BinaryPlistWriter::isPlainPath(path) : frame.plain && plainName(name);
        if (!child->children().empty())
            frames.push_back({child, child->children().size(), path.size(), plain});
        else if (!child->isDirectory())
            visit(path, plain, child->size());
    }
}

// Calls `work(run, scratch)` for every run on the calling thread and up to three more, each
// with a buffer of its own; the first exception is rethrown once all have stopped.
void forEachRun(std::vector<IndexRun>& runs, const std::function<void(IndexRun&, std::vector<char>&)>& work)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr error;
    const auto drain = [&] {
        std::vector<char> scratch(size_t(1) << 18);
        while (!failed.load()) {
            const size_t i = next.fetch_add(1);
            if (i >= runs.size())
                return;
            try {
                work(runs[i], scratch);
            } catch (...) {
                const std::lock_guard guard(lock);
                if (!error)
                    error = std::current_exception();
                failed.store(true);
            }
        }
    };
    {
        const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1;
        std::vector<std::jthread> threads;
        for (unsigned h = 0; h < helpers && h + 1 < runs.size(); ++h) {
            auto thread = ThreadStart::tryStart(drain);
            if (!thread)
                break; // fewer threads, the same runs
            threads.push_back(std::move(*thread));
        }
        drain();
    }
    if (error)
        std::rethrow_exception(error);
}

// The index of `root` written into `fd` by a few threads at once, byte for byte the document
// `write` makes. The runs are measured first, so that each knows where its objects go; then
// they are written side by side, and the head, the offset table and the trailer last. Returns
// the offset of the scan date's eight bytes (written as 0).
quint64 writeSideBySide(const FSNode& root, int fd, const QString& filePath, qint64 maximumBytes,
                        const std::stop_token& stop)
{
    const auto writeAt = [fd, &filePath](quint64 at, const char* data, qsizetype size) {
        while (size > 0) {
            const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw FileSystemError(FileSystemError::Operation::write, filePath, systemError());
            data += n;
            size -= n;
            at += static_cast<quint64>(n);
        }
    };

    std::vector<IndexRun> runs = indexRuns(root);
    forEachRun(runs, [&stop](IndexRun& run, std::vector<char>&) {
        forEachIndexedFile(*run.node, run.path, [&](const QByteArray& path, bool plain, qint64 size) {
            if ((run.entries & 0xfff) == 0)
                throwIfCancelled(stop);
            ++run.entries;
            run.bytes += BinaryPlistWriter::pathLength(path, plain) + BinaryPlistWriter::integerLength(size);
        });
    });

    quint64 count = 0;
    for (const IndexRun& run : runs)
        count += run.entries;
    const quint64 objects = objectCount(count);
    // The head goes first, straight to its place: its list of the entries is megabytes long.
    quint64 headLength = 0;
    BinaryPlistWriter w(
        objects,
        [&](const char* data, qsizetype size) {
            writeAt(headLength, data, size);
            headLength += static_cast<quint64>(size);
        },
        maximumBytes);
    writeHead(w, FileSearchIndex::currentVersion, 0.0, plainPath(root.url()), count);
    w.flushAll();
    w.releaseBuffer();
    const quint64 dictionaryLength = 1 + 4 * static_cast<quint64>(w.refSize());
    quint64 offset = headLength;
    quint64 entry = 0;
    for (IndexRun& run : runs) {
        run.offset = offset;
        run.firstEntry = entry;
        offset += run.bytes + run.entries * dictionaryLength;
        entry += run.entries;
    }
    const quint64 tableOffset = offset;
    const int offsetSize = BinaryPlistWriter::byteWidth(tableOffset);
    constexpr quint64 kTrailerLength = 32;
    if (tableOffset + objects * static_cast<quint64>(offsetSize) + kTrailerLength > static_cast<quint64>(maximumBytes))
        throw PersistenceStoreError::budgetExceeded(maximumBytes);

    // Each run writes its objects and its stretch of the offset table, which lies at a place
    // known from the counts alone.
    forEachRun(runs, [&](IndexRun& run, std::vector<char>& scratch) {
        quint64 at = run.offset;
        std::vector<char> table;
        table.reserve(size_t(1) << 16);
        quint64 tableAt = tableOffset + objectCount(run.firstEntry) * static_cast<quint64>(offsetSize);
        const auto flushTable = [&] {
            writeAt(tableAt, table.data(), static_cast<qsizetype>(table.size()));
            tableAt += table.size();
            table.clear();
        };
        BinaryPlistWriter writer(
            objects, run.offset,
            [&](const char* data, qsizetype size) {
                writeAt(at, data, size);
                at += static_cast<quint64>(size);
            },
            std::move(scratch),
            [&](quint64 offset) {
                for (int b = offsetSize - 1; b >= 0; --b)
                    table.push_back(static_cast<char>((offset >> (8 * b)) & 0xff));
                if (table.size() >= (size_t(1) << 16) - 8)
                    flushTable();
            });
        quint64 i = run.firstEntry;
        forEachIndexedFile(*run.node, run.path, [&](const QByteArray& path, bool plain, qint64 size) {
            if (((i - run.firstEntry) & 0xfff) == 0)
                throwIfCancelled(stop);
            writer.entry(11 + 3 * i++, path, plain, size);
        });
        writer.flushAll();
        flushTable();
        scratch = writer.releaseBuffer();
#ifdef SYNC_FILE_RANGE_WRITE
        // The disk starts on each run as soon as it is written, while the rest is still being
        // made: a flush of the whole file at the end would hold up every other store's flush.
        ::sync_file_range(fd, static_cast<off_t>(run.offset), static_cast<off_t>(at - run.offset), SYNC_FILE_RANGE_WRITE);
#endif
        // The tree is read only; a run that came out otherwise than measured is a fault here.
        if (i - run.firstEntry != run.entries || at != run.offset + run.bytes + run.entries * dictionaryLength
            || tableAt != tableOffset + objectCount(i) * static_cast<quint64>(offsetSize))
            throw std::logic_error("the search index came out otherwise than measured");
    });

    // The head's offsets and the trailer.
    std::vector<char> tail;
    const auto put = [&tail](quint64 value, int width) {
        for (int b = width - 1; b >= 0; --b)
            tail.push_back(static_cast<char>((value >> (8 * b)) & 0xff));
    };
    w.forEachOffset([&](quint64 offset) { put(offset, offsetSize); });
    if (tail.size() != objectCount(0) * static_cast<quint64>(offsetSize))
        throw std::logic_error("the search index's head lists otherwise than it counted");
    writeAt(tableOffset, tail.data(), static_cast<qsizetype>(tail.size()));
    tail.clear();
    put(0, 6);
    put(static_cast<quint64>(offsetSize), 1);
    put(static_cast<quint64>(w.refSize()), 1);
    put(objects, 8);
    put(0, 8); // the top object
    put(tableOffset, 8);
    writeAt(tableOffset + objects * static_cast<quint64>(offsetSize), tail.data(), static_cast<qsizetype>(tail.size()));
    return w.offsetOf(6) + 1;
}

} // namespace

FileSearchIndexStore::FileSearchIndexStore(std::optional<QString> directory, qint64 maximumBytes)
    : m_maximumBytes(maximumBytes)
{
    m_folder = directory ? *directory : AppPaths::applicationSupportDirectory();
    m_filePath = QDir(m_folder).filePath(QStringLiteral("file-search-index.plist"));
    QDir().mkpath(m_folder);
    const DataFolderLock folder(m_folder);
    removeStaleTemporaries();
}

void FileSearchIndexStore::removeStaleTemporaries() const
{
    const QString name = QFileInfo(m_filePath).fileName();
    const QStringList removed = AtomicFile::removeStaleTemporaries(
        m_folder, {AtomicFile::temporaryPrefix(name), name + QStringLiteral(".prepared-")});
    if (!removed.isEmpty())
        DiagnosticLog::shared().info(QStringLiteral("Verwaiste temporäre Dateien entfernt"),
                                     QStringLiteral("FileSearchIndexStore"),
                                     {{QStringLiteral("count"), QString::number(removed.size())},
                                      {QStringLiteral("files"), removed.join(QLatin1Char(','))}});
}

FileSearchIndexStore& FileSearchIndexStore::shared()
{
    static FileSearchIndexStore store;
    return store;
}

QByteArray FileSearchIndexStore::encode(const FileSearchIndex& index)
{
    QByteArray out;
    write(index, [&out](const char* data, qsizetype size) { out.append(data, size); },
          std::numeric_limits<qint64>::max());
    return out;
}

quint64 FileSearchIndexStore::write(const FileSearchIndex& index, const Sink& sink, qint64 maximumBytes)
{
    const double date = plistDate(index.scanDate);
    const quint64 count = index.entries.size();
    BinaryPlistWriter w(objectCount(count), sink, maximumBytes);
    return writeDocument(w, index.version, date, index.rootPath, count, [&] {
        for (quint64 i = 0; i < count; ++i) {
            const quint64 first = 11 + 3 * i;
            w.dictionary({9, 10}, {first + 1, first + 2});
            w.string(index.entries[i].path);
            w.integer(index.entries[i].size);
        }
    });
}

quint64 FileSearchIndexStore::write(const FSNode& root, Date scanDate, const Sink& sink, qint64 maximumBytes,
                                    const std::stop_token& stop)
{
    const double date = plistDate(scanDate);
    quint64 count = 0;
    forEachIndexedFile(root, root.nativePath(), [&count](const QByteArray&, bool, qint64) { ++count; });
    BinaryPlistWriter w(objectCount(count), sink, maximumBytes);
    return writeDocument(w, FileSearchIndex::currentVersion, date, plainPath(root.url()), count, [&] {
        quint64 i = 0;
        forEachIndexedFile(root, root.nativePath(), [&](const QByteArray& path, bool plain, qint64 size) {
            if ((i & 0xfff) == 0)
                throwIfCancelled(stop);
            w.entry(11 + 3 * i++, path, plain, size);
        });
    });
}

std::optional<FileSearchIndex> FileSearchIndexStore::decode(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max()
        || !plist_is_binary(data.constData(), static_cast<uint32_t>(data.size())))
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    const auto version = integerValue(plist_dict_get_item(root.get(), "version"));
    const auto scanDate = dateValue(plist_dict_get_item(root.get(), "scanDate"));
    const auto rootPath = stringValue(plist_dict_get_item(root.get(), "rootPath"));
    plist_t entries = plist_dict_get_item(root.get(), "entries");
    if (!version || !scanDate || !rootPath || !entries || plist_get_node_type(entries) != PLIST_ARRAY)
        return std::nullopt;

    FileSearchIndex index;
    index.version = *version;
    index.scanDate = *scanDate;
    index.rootPath = *rootPath;
    const uint32_t count = plist_array_get_size(entries);
    index.entries.reserve(count);
    // Walked with an iterator: fetching item i of a parsed array walks the list up to it.
    plist_array_iter it = nullptr;
    plist_array_new_iter(entries, &it);
    const std::unique_ptr<void, decltype(&std::free)> iterator(it, &std::free);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entry = nullptr;
        plist_array_next_item(entries, it, &entry);
        if (!entry || plist_get_node_type(entry) != PLIST_DICT)
            return std::nullopt;
        const auto path = stringValue(plist_dict_get_item(entry, "path"));
        const auto size = integerValue(plist_dict_get_item(entry, "size"));
        if (!path || !size)
            return std::nullopt;
        index.entries.push_back({*path, *size});
    }
    return index;
}

void FileSearchIndexStore::save(const FileSearchIndex& index, std::stop_token stop)
{
    saveStreamed([&index](const Sink& sink, qint64 maximumBytes) { write(index, sink, maximumBytes); }, stop);
}

void FileSearchIndexStore::save(const FSNode& root, Date scanDate, std::stop_token stop)
{
    saveStreamed([&](const Sink& sink, qint64 maximumBytes) { write(root, scanDate, sink, maximumBytes, stop); },
                 stop);
}

FileSearchIndexStore::Prepared::~Prepared()
{
    // Removed while still held: no clean-up takes a file that is about to go anyway.
    if (!m_committed && !m_path.isEmpty())
        ::unlink(m_path.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<FileSearchIndexStore::Prepared> FileSearchIndexStore::prepare(const FSNode& root,
                                                                              std::stop_token stop) const
{
    return tellingFailures(m_filePath, [&] { return prepareFile(root, stop); });
}

std::shared_ptr<FileSearchIndexStore::Prepared> FileSearchIndexStore::prepareFile(const FSNode& root,
                                                                                  const std::stop_token& stop) const
{
    throwIfCancelled(stop);
    auto prepared = std::make_shared<Prepared>();
    int fd = -1;
    {
        // Created and locked at once under the folder's lock, so that no clean-up of another
        // process takes it for a leftover while it is written.
        const DataFolderLock folder(m_folder);
        removeStaleTemporaries();
        QByteArray pattern = QFile::encodeName(m_filePath) + ".prepared-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileSystemError(FileSystemError::Operation::write, m_filePath, systemError());
        prepared->m_fd = fd;
        prepared->m_path = pattern;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throw FileSystemError(FileSystemError::Operation::write, m_filePath, systemError());
    }
    // The date is written when it is known. The disk starts writing the rest now, beside the
    // analyses, so that the commit's flush finds little left to wait for.
    prepared->m_dateOffset = writeSideBySide(root, fd, m_filePath, m_maximumBytes, stop);
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return prepared;
}

void FileSearchIndexStore::commit(Prepared& prepared, Date scanDate, std::stop_token stop)
{
    std::lock_guard lock(m_mutex);
    const DataFolderLock folder(m_folder);
    throwIfCancelled(stop);
    if (prepared.m_committed || prepared.m_fd < 0)
        throw FileSystemError(FileSystemError::Operation::write, m_filePath, QStringLiteral("already committed"));
    tellingFailures(m_filePath, [&] {
        throwIfObstructed(m_filePath);
        const auto bytes = dateBytes(plistDate(scanDate));
        if (::pwrite(prepared.m_fd, bytes.data(), bytes.size(), static_cast<off_t>(prepared.m_dateOffset))
                != static_cast<ssize_t>(bytes.size())
            || ::fsync(prepared.m_fd) != 0)
            throw FileSystemError(FileSystemError::Operation::write, m_filePath, systemError());
    });
    throwIfCancelled(stop);
    tellingFailures(m_filePath, [&] {
        if (::rename(prepared.m_path.constData(), QFile::encodeName(m_filePath).constData()) != 0)
            throw FileSystemError(FileSystemError::Operation::move, m_filePath, systemError());
    });
    prepared.m_committed = true;
}

void FileSearchIndexStore::saveStreamed(const std::function<void(const Sink&, qint64)>& writeDocument,
                                        const std::stop_token& stop)
{
    std::lock_guard lock(m_mutex);
    throwIfCancelled(stop);
    tellingFailures(m_filePath, [&] { streamToFile(writeDocument, stop); });
}

void FileSearchIndexStore::streamToFile(const std::function<void(const Sink&, qint64)>& writeDocument,
                                            const std::stop_token& stop)
{
    // Written straight into the replacement file: the index of a large tree is hundreds of
    // megabytes. Until the commit the previous file stays as it is. The folder is held only
    // to create the file and to put it in place, not while the index is written.
    AtomicFile::Writer file(m_filePath);
    QString error;
    {
        const DataFolderLock folder(m_folder);
        removeStaleTemporaries();
        if (!file.open(&error))
            throw FileSystemError(FileSystemError::Operation::write, m_filePath, error);
    }
    writeDocument(
        [&file, this](const char* data, qsizetype size) {
            QString failure;
            if (!file.write(data, size, &failure))
                throw FileSystemError(FileSystemError::Operation::write, m_filePath, failure);
        },
        m_maximumBytes);
    throwIfCancelled(stop);
    const DataFolderLock folder(m_folder);
    throwIfObstructed(m_filePath);
    if (!file.commit(&error))
        throw FileSystemError(FileSystemError::Operation::write, m_filePath, error);
}

std::optional<FileSearchIndex> FileSearchIndexStore::load(std::optional<Date> expectedScanDate,
                                                          const std::optional<QUrl>& expectedRoot) const
{
    if (!expectedScanDate || !expectedRoot)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    // A file that is there but cannot be used is logged with the reason; it stays for the next
    // save to replace. An index of another scan is no fault and goes unmentioned.
    const auto unreadable = [&](const QString& reason) {
        DiagnosticLog::shared().warning(QStringLiteral("Datei nicht lesbar"), QStringLiteral("FileSearchIndexStore"),
                                        {{QStringLiteral("file"), QFileInfo(m_filePath).fileName()},
                                         {QStringLiteral("reason"), reason}});
        return std::nullopt;
    };
    const QFileInfo info(m_filePath);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return unreadable(QStringLiteral("not a regular file"));
    if (info.size() > m_maximumBytes)
        return unreadable(QStringLiteral("larger than its budget of %1 bytes").arg(m_maximumBytes));
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    auto index = decode(data);
    if (!index)
        return unreadable(QStringLiteral("not a search index: damaged, or a required key is missing or of the wrong type"));
    if (index->version != FileSearchIndex::currentVersion)
        return unreadable(QStringLiteral("version %1 instead of %2").arg(index->version).arg(FileSearchIndex::currentVersion));
    // At the precision the file keeps, whole microseconds: the expected date cut as a save
    // cuts it, the stored one read to its nearest microsecond (the number a save writes lies
    // a fraction of one off), so one second off is off however the fraction was cut.
    const auto stored = plistMicroseconds(index->scanDate.addingSeconds(0.5e-6));
    const auto expected = plistMicroseconds(*expectedScanDate);
    if (!stored || !expected || !(std::llabs(*stored - *expected) < 1'000'000))
        return std::nullopt;
    if (index->rootPath != plainPath(*expectedRoot))
        return std::nullopt;
    // An index written before the walk left the program's own folders out may name the files
    // of the folder it lies in and of the settings folder, which the program rewrites: they are
    // no search result.
    const QByteArray root = nativePathFromStored(index->rootPath);
    QStringList ownFolders = AppPaths::ownFolders();
    if (!ownFolders.contains(m_folder))
        ownFolders.prepend(m_folder);
    for (const QString& folder : ownFolders) {
        const QByteArray own = pathInWalk(folder, root);
        if (own.isEmpty())
            continue;
        const QString ownText = storedPath(own);
        const bool plainOwn = !ownText.startsWith(QLatin1String("file://"));
        std::erase_if(index->entries, [&](const FileSearchIndexEntry& e) {
            // Plain text is compared as it is; an escaped path as the bytes it names.
            return plainOwn && !e.path.startsWith(QLatin1String("file://"))
                ? pathIsWithin(e.path, ownText)
                : TrashPlaces::isWithin(nativePathFromStored(e.path), own);
        });
    }
    return index;
}

void FileSearchIndexStore::remove()
{
    std::lock_guard lock(m_mutex);
    const DataFolderLock folder(m_folder);
    tellingFailures(m_filePath, [&] {
        throwIfObstructed(m_filePath);
        QFile file(m_filePath);
        if (!file.remove() && QFileInfo::exists(m_filePath))
            throw FileSystemError(FileSystemError::Operation::write, m_filePath, file.errorString());
    });
}

} // namespace drovenkel

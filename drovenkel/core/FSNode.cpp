#include "core/FSNode.h"

#include "core/PathExtension.h"
#include "platform/PathNormalization.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>

namespace drovenkel {

// ---------------------------------------------------------------- pointer

FSNodePtr::FSNodePtr(FSNode* node) : m_node(node)
{
    if (m_node)
        m_node->retain();
}

FSNodePtr::FSNodePtr(const FSNodePtr& other) : m_node(other.m_node)
{
    if (m_node)
        m_node->retain();
}

FSNodePtr& FSNodePtr::operator=(const FSNodePtr& other)
{
    if (other.m_node)
        other.m_node->retain();
    FSNode* old = m_node;
    m_node = other.m_node;
    if (old)
        old->release();
    return *this;
}

FSNodePtr& FSNodePtr::operator=(FSNodePtr&& other) noexcept
{
    if (this != &other) {
        FSNode* old = m_node;
        m_node = other.m_node;
        other.m_node = nullptr;
        if (old)
            old->release();
    }
    return *this;
}

FSNodePtr::~FSNodePtr()
{
    if (m_node)
        m_node->release();
}

void FSNodePtr::reset()
{
    FSNode* old = m_node;
    m_node = nullptr;
    if (old)
        old->release();
}

// ---------------------------------------------------------------- interned ids

namespace {

// Source and category ids are a few dozen texts shared by millions of nodes.
class InternTable {
public:
    uint16_t intern(const QString& text)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_index.find(text);
        if (it != m_index.end())
            return it->second;
        if (m_count + 1 >= m_slots.size())
            qFatal("too many distinct storage source ids");
        const auto index = static_cast<uint16_t>(++m_count);
        m_slots[index].store(new QString(text), std::memory_order_release); // lives for the process
        m_index.emplace(text, index);
        return index;
    }

    QString text(uint16_t index) const { return *m_slots[index].load(std::memory_order_acquire); }

private:
    std::mutex m_mutex;
    std::unordered_map<QString, uint16_t> m_index;
    std::array<std::atomic<const QString*>, 65536> m_slots{};
    size_t m_count = 0;
};

InternTable& internTable()
{
    static InternTable table;
    return table;
}

QUuid randomUuid()
{
    // A version-4 UUID from a per-thread generator: creating millions of nodes must not cost
    // a system call each.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const uint64_t hi = rng();
    const uint64_t lo = rng();
    QUuid id;
    id.data1 = static_cast<uint>(hi >> 32);
    id.data2 = static_cast<ushort>(hi >> 16);
    id.data3 = static_cast<ushort>((hi & 0x0fff) | 0x4000);
    id.data4[0] = static_cast<uchar>(((lo >> 56) & 0x3f) | 0x80);
    for (int i = 1; i < 8; ++i)
        id.data4[i] = static_cast<uchar>(lo >> (56 - 8 * i));
    return id;
}

constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

double packDate(std::optional<Date> d) { return d ? d->secondsSinceReferenceDate() : kAbsent; }
std::optional<Date> unpackDate(double v)
{
    return std::isnan(v) ? std::nullopt : std::optional<Date>(Date(v));
}


} // namespace

// ---------------------------------------------------------------- node

struct FSNode::Extras {
    std::optional<QByteArray> fullPath; // roots, and nodes that outlived their parent
    std::optional<std::optional<QString>> extensionOverride;
    std::optional<qint64> documentIdentifier; // only those the node cannot hold itself
    std::optional<CloudPlaceholderInfo> cloudInfo;
    ParentAnchor* anchor = nullptr; // for children that this node does not list
    uint32_t links = 0; // symbolic links in a listed folder
    std::shared_ptr<const ExpectedFile> identity; // roots of walks, and nodes made by analyses
    std::optional<std::optional<Date>> newestChangeBelow; // folders restored without their files
    std::optional<std::optional<qint64>> entriesBelow;    // the same
};

// The name lives in the same allocation, right behind the node: one allocation per node.
FSNode* FSNode::make(std::string_view nativeName, bool isDirectory, qint64 size, std::optional<Date> lastAccessed,
                     std::optional<Date> lastModified)
{
    void* memory = ::operator new(sizeof(FSNode) + nativeName.size() + 1);
    char* name = static_cast<char*>(memory) + sizeof(FSNode);
    std::memcpy(name, nativeName.data(), nativeName.size());
    name[nativeName.size()] = '\0';
    return new (memory) FSNode(name, isDirectory, size, lastAccessed, lastModified);
}

FSNode::FSNode(char* name, bool isDirectory, qint64 size, std::optional<Date> lastAccessed,
               std::optional<Date> lastModified)
    : m_id(randomUuid())
    , m_name(name)
    , m_size(size)
    , m_lastAccessed(packDate(lastAccessed))
    , m_lastModified(packDate(lastModified))
    , m_lastChanged(kAbsent)
    , m_flags(isDirectory ? kDirectory : 0)
{
}

FSNode::~FSNode()
{
    teardown();
    unlinkParent();
    if (m_extras && m_extras->anchor) {
        m_extras->anchor->target = nullptr;
        if (m_extras->anchor->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_extras->anchor;
    }
    delete m_extras;
}

void FSNode::linkToListingParent(FSNode* parent)
{
    unlinkParent();
    m_parentLink = reinterpret_cast<uintptr_t>(parent);
}

void FSNode::linkToParent(FSNode* parent)
{
    unlinkParent();
    if (!parent)
        return;
    Extras& extras = parent->extras();
    if (!extras.anchor)
        extras.anchor = new ParentAnchor{parent, 1}; // the parent's own reference
    extras.anchor->refs.fetch_add(1, std::memory_order_relaxed);
    m_parentLink = reinterpret_cast<uintptr_t>(extras.anchor) | kAnchored;
}

void FSNode::unlinkParent()
{
    if (m_parentLink & kAnchored) {
        auto* anchor = reinterpret_cast<ParentAnchor*>(m_parentLink & ~kAnchored);
        if (anchor->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete anchor;
    }
    m_parentLink = 0;
}

void FSNode::release()
{
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~FSNode();
        ::operator delete(static_cast<void*>(this));
    }
}

FSNode::Extras& FSNode::extras()
{
    if (!m_extras)
        m_extras = new Extras;
    return *m_extras;
}

FSNodePtr FSNode::create(const QUrl& url, const QString& name, bool isDirectory, qint64 size,
                         std::optional<Date> lastAccessed, std::optional<Date> lastModified,
                         std::vector<FSNodePtr> children, FSNode* parent)
{
    const QByteArray fullPath = url.isLocalFile() ? nativePathFromFileUrl(url) : QFile::encodeName(url.path());
    // The URL's own last component keeps bytes that are not text; the name decides otherwise.
    QByteArrayView trimmed(fullPath);
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const QByteArray urlName = trimmed.sliced(trimmed.lastIndexOf(QByteArrayView("/")) + 1).toByteArray();
    const QByteArray nativeName = QFile::decodeName(urlName) == name ? urlName : QFile::encodeName(name);
    FSNodePtr node(make(std::string_view(nativeName.constData(), static_cast<size_t>(nativeName.size())), isDirectory,
                        size, lastAccessed, lastModified));
    node->linkToParent(parent);
    node->m_children = std::move(children);
    node->extras().fullPath = fullPath;
    // The extension follows the URL; keep it when the given name would say otherwise.
    const QString fromUrl = pathExtension(QFile::decodeName(urlName));
    if (!isDirectory && fromUrl != pathExtension(name))
        node->setFileExtension(fromUrl.isEmpty() ? std::nullopt : std::optional<QString>(fromUrl.toLower()));
    return node;
}

FSNodePtr FSNode::createIndexed(const QString& indexedPath, qint64 size)
{
    const QByteArray path = nativePathFromStored(indexedPath);
    return create(fileUrlFromNativePath(path), QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)), false, size,
                  std::nullopt, std::nullopt);
}

FSNodePtr FSNode::createChild(FSNode* parent, std::string_view nativeName, bool isDirectory, qint64 size,
                              std::optional<Date> lastAccessed, std::optional<Date> lastModified)
{
    FSNodePtr node(make(nativeName, isDirectory, size, lastAccessed, lastModified));
    node->linkToParent(parent);
    return node;
}

FSNodePtr FSNode::detachedCopy(qint64 size) const
{
    FSNodePtr copy(make(m_name, isDirectory(), size, std::nullopt, std::nullopt));
    FSNode& c = *copy;
    c.m_lastAccessed = m_lastAccessed;
    c.m_lastModified = m_lastModified;
    c.m_lastChanged = m_lastChanged;
    c.m_byteSize = m_byteSize;
    c.m_flags = m_flags & ~kListed;
    c.m_sourceIndex = m_sourceIndex;
    c.m_categoryIndex = m_categoryIndex;
    std::copy(std::begin(m_documentIdentifier), std::end(m_documentIdentifier), std::begin(c.m_documentIdentifier));
    Extras& extras = c.extras();
    extras.fullPath = nativePath();
    if (m_extras) {
        extras.extensionOverride = m_extras->extensionOverride;
        extras.documentIdentifier = m_extras->documentIdentifier;
        extras.cloudInfo = m_extras->cloudInfo;
    }
    // Without its parent the copy cannot tell where the walk found it: it keeps what the node
    // told (none for a node of saved results that kept none).
    if (const auto identity = expectedFileIfKnown())
        extras.identity = std::make_shared<const ExpectedFile>(*identity);
    // The newest change and the number of entries below stay what the scan found: a move of
    // the folder compares them with the disk.
    extras.newestChangeBelow = newestChangeBelow();
    extras.entriesBelow = entriesBelow();
    return copy;
}

void FSNode::addChild(FSNodePtr child)
{
    child->linkToListingParent(this);
    m_children.push_back(std::move(child));
}

void FSNode::adoptChildren(std::vector<FSNodePtr>& nodes)
{
    m_children.reserve(m_children.size() + nodes.size());
    for (auto& n : nodes) {
        n->linkToListingParent(this);
        m_children.push_back(std::move(n));
    }
    nodes.clear();
}

QByteArray FSNode::nativePath() const
{
    // Walk up to the nearest node that knows its full path, then join the names on the way.
    std::vector<const FSNode*> chain;
    const FSNode* n = this;
    while (n && !(n->m_extras && n->m_extras->fullPath)) {
        chain.push_back(n);
        n = n->parentNode();
    }
    QByteArray path = n ? *n->m_extras->fullPath : QByteArray();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.endsWith('/'))
            path.append('/');
        path.append((*it)->m_name);
    }
    return path;
}

QString FSNode::path() const { return QFile::decodeName(nativePath()); }

QUrl FSNode::url() const { return fileUrlFromNativePath(nativePath()); }

QString FSNode::name() const { return QFile::decodeName(m_name); }

std::optional<Date> FSNode::lastChanged() const { return unpackDate(m_lastChanged); }
void FSNode::setLastChanged(std::optional<Date> d) { m_lastChanged = packDate(d); }

std::optional<Date> FSNode::newestChangeBelow() const
{
    if (m_extras && m_extras->newestChangeBelow)
        return *m_extras->newestChangeBelow;
    std::optional<Date> newest;
    std::vector<const FSNode*> stack;
    for (const auto& c : m_children)
        stack.push_back(c.get());
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        // Files only: the walk does not look at folders of their own, and what a folder's
        // change stands for (an entry added, taken out or renamed) shows in its files.
        if (!n->isDirectory()) {
            const auto changed = n->lastChanged();
            if (!changed)
                return std::nullopt;
            if (!newest || *newest < *changed)
                newest = changed;
        }
        for (const auto& c : n->m_children)
            stack.push_back(c.get());
    }
    return newest;
}

void FSNode::setNewestChangeBelow(std::optional<Date> d)
{
    extras().newestChangeBelow = d;
}

void FSNode::setListed(uint32_t links)
{
    m_flags |= kListed;
    if (links > 0 || m_extras)
        extras().links = links;
}

void FSNode::setEntriesBelow(std::optional<qint64> count)
{
    extras().entriesBelow = count;
}

std::optional<qint64> FSNode::entriesBelow() const
{
    if (m_extras && m_extras->entriesBelow)
        return *m_extras->entriesBelow;
    qint64 count = 0;
    std::vector<const FSNode*> stack{this};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        if (!(n->m_flags & kListed))
            return std::nullopt;
        count += static_cast<qint64>(n->m_children.size()) + (n->m_extras ? n->m_extras->links : 0);
        for (const auto& c : n->m_children) {
            if (c->m_flags & kFolderOnDisk)
                return std::nullopt;
            if (c->isDirectory())
                stack.push_back(c.get());
        }
    }
    return count;
}

std::optional<Date> FSNode::lastAccessed() const { return unpackDate(m_lastAccessed); }
void FSNode::setLastAccessed(std::optional<Date> d) { m_lastAccessed = packDate(d); }
std::optional<Date> FSNode::lastModified() const { return unpackDate(m_lastModified); }
void FSNode::setLastModified(std::optional<Date> d) { m_lastModified = packDate(d); }

std::optional<QString> FSNode::fileExtension() const
{
    if (m_extras && m_extras->extensionOverride)
        return *m_extras->extensionOverride;
    if (isDirectory())
        return std::nullopt;
    const QString ext = pathExtension(name());
    if (ext.isEmpty())
        return std::nullopt;
    return ext.toLower();
}

void FSNode::setFileExtension(std::optional<QString> extension) { extras().extensionOverride = std::move(extension); }

bool FSNode::hasStoredFileExtension() const { return m_extras && m_extras->extensionOverride; }

namespace {
// Marks a document identifier that does not fit the node's 56 bits.
constexpr quint64 kDocumentIdentifierElsewhere = (quint64(1) << 56) - 1;
} // namespace

std::optional<qint64> FSNode::documentIdentifier() const
{
    return isDirectory() ? std::nullopt : inode();
}

std::optional<qint64> FSNode::inode() const
{
    quint64 packed = 0;
    for (int i = 6; i >= 0; --i)
        packed = (packed << 8) | m_documentIdentifier[i];
    if (packed == kDocumentIdentifierElsewhere)
        return m_extras ? m_extras->documentIdentifier : std::nullopt;
    return packed != 0 ? std::optional<qint64>(static_cast<qint64>(packed)) : std::nullopt;
}

void FSNode::setDocumentIdentifier(std::optional<qint64> v)
{
    quint64 packed = v ? static_cast<quint64>(*v) : 0;
    if (packed >= kDocumentIdentifierElsewhere) {
        extras().documentIdentifier = v;
        packed = kDocumentIdentifierElsewhere;
    } else if (m_extras) {
        m_extras->documentIdentifier.reset();
    }
    for (int i = 0; i < 7; ++i, packed >>= 8)
        m_documentIdentifier[i] = static_cast<uint8_t>(packed & 0xff);
}

void FSNode::setIdentity(std::optional<ExpectedFile> identity)
{
    if (identity)
        extras().identity = std::make_shared<const ExpectedFile>(std::move(*identity));
    else if (m_extras)
        m_extras->identity.reset();
}

bool FSNode::hasIdentity() const
{
    return m_extras && m_extras->identity;
}

std::optional<ExpectedFile> FSNode::expectedFileIfKnown() const
{
    if (isFromSavedResults() && !hasIdentity())
        return std::nullopt;
    return expectedFile();
}

ExpectedFile FSNode::expectedFile() const
{
    if (m_extras && m_extras->identity)
        return *m_extras->identity;
    ExpectedFile e;
    e.type = isFolderOnDisk() ? ExpectedFile::Type::folder : ExpectedFile::Type::file;
    if (const auto number = inode())
        e.identity.inode = static_cast<uint64_t>(*number);
    if (e.type == ExpectedFile::Type::file) {
        // A second link of a file counts no size, and a size of 0 may be one that was not read.
        if (!isHardlinkDuplicate() && m_size > 0)
            e.allocatedSize = m_size;
        e.byteSize = byteSize();
        e.modified = lastModified();
        e.changed = lastChanged();
    }
    // The nearest node above that knows where it is: the root of the walk.
    QByteArray relative;
    const FSNode* n = this;
    for (; n && !(n->m_extras && n->m_extras->identity); n = n->parentNode()) {
        relative.prepend(n->m_name);
        relative.prepend('/');
    }
    if (!n || n->m_extras->identity->type != ExpectedFile::Type::folder)
        return e;
    const ExpectedFile& root = *n->m_extras->identity;
    if (!root.place.isEmpty())
        e.place = (root.place == "/" ? QByteArray() : root.place) + relative;
    // Inode numbers count per device; one the walk left out lies on another device. Where the
    // numbers prove nothing (FUSE) none is left out: there the walk, which never leaves its
    // root's mount, gives every node the root's drive.
    e.inodeIsIdentity = root.inodeIsIdentity;
    e.changeTimes = root.changeTimes;
    if (e.identity.inode != 0 || !root.inodeIsIdentity) {
        e.identity.device = root.identity.device;
        e.volume = root.volume;
    }
    return e;
}

bool FSNode::inodeIsIdentity() const
{
    for (const FSNode* n = this; n; n = n->parentNode())
        if (n->m_extras && n->m_extras->identity)
            return (n != this && n->m_extras->identity->type != ExpectedFile::Type::folder)
                || n->m_extras->identity->inodeIsIdentity;
    return true;
}

bool FSNode::changeTimeTellsEdits() const
{
    auto kept = ChangeTimes::Kept::yes;
    for (const FSNode* n = this; n; n = n->parentNode()) {
        if (!(n->m_extras && n->m_extras->identity))
            continue;
        const ExpectedFile& identity = *n->m_extras->identity;
        if (n == this || identity.type == ExpectedFile::Type::folder)
            kept = identity.changeTimes;
        break;
    }
    return ChangeTimes::tellEdits(kept, lastModified(), lastChanged());
}

std::optional<CloudPlaceholderInfo> FSNode::cloudInfo() const
{
    return m_extras ? m_extras->cloudInfo : std::nullopt;
}
void FSNode::setCloudInfo(std::optional<CloudPlaceholderInfo> v)
{
    if (v || m_extras)
        extras().cloudInfo = v;
}

std::optional<QString> FSNode::sourceID() const
{
    return m_sourceIndex ? std::optional<QString>(internTable().text(m_sourceIndex)) : std::nullopt;
}
void FSNode::setSourceID(std::optional<QString> v) { m_sourceIndex = v ? internTable().intern(*v) : 0; }

std::optional<QString> FSNode::categoryID() const
{
    return m_categoryIndex ? std::optional<QString>(internTable().text(m_categoryIndex)) : std::nullopt;
}
void FSNode::setCategoryID(std::optional<QString> v) { m_categoryIndex = v ? internTable().intern(*v) : 0; }

std::vector<FSNodePtr> FSNode::leafNodes() const
{
    std::vector<FSNodePtr> result;
    std::vector<const FSNode*> stack{this};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        if (n->m_children.empty()) {
            result.emplace_back(const_cast<FSNode*>(n));
            continue;
        }
        for (const auto& c : n->m_children)
            stack.push_back(c.get());
    }
    return result;
}

// Releases the subtree without recursion: every node that goes loses its children first, so
// each is freed on its own however deep the tree is. A node that other lists still hold stays
// whole, with its children; it remembers its path, and its link to the parent that goes is cut.
void FSNode::teardown()
{
    if (m_children.empty())
        return;
    struct Item {
        FSNodePtr node;
        FSNode* parent; // the node that listed it, which goes
    };
    std::vector<Item> work;
    work.reserve(m_children.size());
    for (auto& c : m_children)
        work.push_back({std::move(c), this});
    m_children.clear();

    // Links of the nodes that go stay intact until the end, so a survivor below them can still
    // tell its full path.
    for (size_t i = 0; i < work.size(); ++i) {
        FSNode* n = work[i].node.get();
        if (n->referenceCount() > 1) {
            if (n->parentNode() == work[i].parent) {
                n->extras().fullPath = n->nativePath();
                if (!n->m_extras->identity)
                    n->m_extras->identity = std::make_shared<const ExpectedFile>(n->expectedFile());
                if (!(n->m_parentLink & kAnchored))
                    n->m_parentLink = 0;
            }
            continue;
        }
        for (auto& c : n->m_children)
            work.push_back({std::move(c), n});
        n->m_children.clear();
        n->m_children.shrink_to_fit();
    }
}

} // namespace drovenkel

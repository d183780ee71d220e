#pragma once

#include "core/CloudPlaceholderInfo.h"
#include "platform/Date.h"
#include "platform/ExpectedFile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace drovenkel {

class FSNode;

// Reference-counted pointer to an FSNode (the count lives in the node, so a child slot costs
// one pointer). Behaves like std::shared_ptr for the operations the code uses.
class FSNodePtr {
public:
    FSNodePtr() = default;
    FSNodePtr(std::nullptr_t) {}
    explicit FSNodePtr(FSNode* node); // takes a new reference
    FSNodePtr(const FSNodePtr& other);
    FSNodePtr(FSNodePtr&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
    FSNodePtr& operator=(const FSNodePtr& other);
    FSNodePtr& operator=(FSNodePtr&& other) noexcept;
    ~FSNodePtr();

    FSNode* get() const { return m_node; }
    FSNode* operator->() const { return m_node; }
    FSNode& operator*() const { return *m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    void reset();

    friend bool operator==(const FSNodePtr& a, const FSNodePtr& b) { return a.m_node == b.m_node; }
    friend bool operator==(const FSNodePtr& a, std::nullptr_t) { return a.m_node == nullptr; }

private:
    FSNode* m_node = nullptr;
};

// One file, package or folder of the scanned tree. A node owns its children; its parent is
// a non-owning link that reads as absent once the parent is gone. Nodes are compared by
// reference or by id.
//
// Memory matters: trees hold millions of nodes. A node keeps its name as the file system's
// bytes and computes its path from the parent chain; rarely used fields live in a side record.
class FSNode {
public:
    // Builds a node. Does not link parent and children; the builder links both directions
    // (addChild does both).
    static FSNodePtr create(const QUrl& url, const QString& name, bool isDirectory, qint64 size,
                            std::optional<Date> lastAccessed, std::optional<Date> lastModified,
                            std::vector<FSNodePtr> children = {}, FSNode* parent = nullptr);

    // Fast path for tree builders: a node named by the file system's bytes whose path follows
    // from its parent. The parent link is set; the caller adds the node to the parent's children.
    static FSNodePtr createChild(FSNode* parent, std::string_view nativeName, bool isDirectory, qint64 size,
                                 std::optional<Date> lastAccessed, std::optional<Date> lastModified);

    // A leaf file node rebuilt from a stored path (in the form `storedPath` gives) and size
    // (search index, scan cache): named by the path's last component, byte for byte, no dates,
    // extension from the path in lower case.
    static FSNodePtr createIndexed(const QString& indexedPath, qint64 size);

    // A node of its own for a row of a list: this one's path, kind, dates, ids, identity and
    // what the scan found below it, at `size` and without children (a folder that holds less
    // than the scan found since something inside it moved).
    FSNodePtr detachedCopy(qint64 size) const;

    FSNode(const FSNode&) = delete;
    FSNode& operator=(const FSNode&) = delete;

    const QUuid& id() const { return m_id; }
    QUrl url() const;
    // Absolute path of the node.
    QString path() const;
    // Absolute path as the file system's bytes (for system calls; safe for odd names).
    QByteArray nativePath() const;
    QString name() const;
    std::string_view nativeName() const { return m_name; }
    bool isDirectory() const { return m_flags & kDirectory; }

    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    // A file's length (beside `size`, its allocated bytes); for a folder or package the lengths
    // of the files below it, each file counted once, as the walk summed them. None where not known.
    std::optional<qint64> byteSize() const { return m_byteSize >= 0 ? std::optional(m_byteSize) : std::nullopt; }
    void setByteSize(std::optional<qint64> bytes) { m_byteSize = bytes ? std::max<qint64>(*bytes, 0) : -1; }
    std::optional<Date> lastAccessed() const;
    void setLastAccessed(std::optional<Date> d);
    std::optional<Date> lastModified() const;
    void setLastModified(std::optional<Date> d);
    // The last status change (ctime): a rewrite moves it even when the modification date was
    // put back.
    std::optional<Date> lastChanged() const;
    void setLastChanged(std::optional<Date> d);
    // The newest status change of a file below this folder; none when a file below has none
    // recorded or no file lies below.
    std::optional<Date> newestChangeBelow() const;
    // For a folder restored without its files (saved results): what the scan found below it,
    // which `newestChangeBelow` then tells.
    void setNewestChangeBelow(std::optional<Date> d);
    // A folder the walk listed completely: `links` entries of it are symbolic links, which are
    // not nodes.
    void setListed(uint32_t links);
    // How many entries lie below this folder, at any depth: files, folders and symbolic links.
    // None where the tree does not know: a folder below that the walk did not list completely
    // (or a tree restored from saved results), or a package, whose inside is not in the tree.
    std::optional<qint64> entriesBelow() const;
    // For a folder restored without its files (saved results): what the scan counted below it.
    void setEntriesBelow(std::optional<qint64> count);

    // Lower-case extension without the dot; absent for folders and extension-less names.
    std::optional<QString> fileExtension() const;
    void setFileExtension(std::optional<QString> extension);
    // Whether an extension was set on the node (then `fileExtension` returns it unchanged);
    // lets hot loops read the extension from the name's bytes otherwise.
    bool hasStoredFileExtension() const;

    const std::vector<FSNodePtr>& children() const { return m_children; }
    std::vector<FSNodePtr>& mutableChildren() { return m_children; }
    // Appends `child` and points its parent link here.
    void addChild(FSNodePtr child);
    // Appends `nodes` (made without a parent, or by createChild for this node) as children and
    // points their parent links here; `nodes` is left empty.
    void adoptChildren(std::vector<FSNodePtr>& nodes);
    void reserveChildren(size_t n) { m_children.reserve(n); }

    // The parent is a weak link: absent exactly when the parent is gone, whether or not the
    // parent lists this node.
    FSNodePtr parent() const { return FSNodePtr(parentNode()); }
    FSNode* parentNode() const
    {
        return (m_parentLink & kAnchored) ? reinterpret_cast<const ParentAnchor*>(m_parentLink & ~kAnchored)->target
                                          : reinterpret_cast<FSNode*>(m_parentLink);
    }

    bool isHardlinkDuplicate() const { return m_flags & kHardlinkDuplicate; }
    void setHardlinkDuplicate(bool v) { v ? m_flags |= kHardlinkDuplicate : m_flags &= ~kHardlinkDuplicate; }
    // The file's identifier on its volume (the inode number); absent when it has none or it is 0,
    // and for folders, whose inode serves only to tell them again before a removal.
    std::optional<qint64> documentIdentifier() const;
    void setDocumentIdentifier(std::optional<qint64> v);
    // A package: shown as one file, a folder on the disk.
    bool isFolderOnDisk() const { return m_flags & (kDirectory | kFolderOnDisk); }
    void setFolderOnDisk(bool v) { v ? m_flags |= kFolderOnDisk : m_flags &= ~kFolderOnDisk; }
    // What a clean-up must find at the node's path to move it. A node of a walked tree takes the
    // device, file system and resolved place of the walk's root, which the walk never leaves;
    // its own identity, where one was set, holds over that.
    ExpectedFile expectedFile() const;
    // Its `inodeIsIdentity`, without building the rest: false for a node of a walk on FUSE.
    bool inodeIsIdentity() const;
    // Its `changeTimeTellsEdits`, without building the rest: false for a node of a walk on a drive
    // that keeps no change times (ChangeTimes).
    bool changeTimeTellsEdits() const;
    void setIdentity(std::optional<ExpectedFile> identity);
    // Whether an identity of its own was set (the root of a walk, or a node an analysis or the
    // saved results made with one).
    bool hasIdentity() const;
    // `expectedFile`, except for a node of saved results that kept none: nothing is known then.
    std::optional<ExpectedFile> expectedFileIfKnown() const;
    // A node of saved results: moved only with an identity of its own, which those results
    // kept (older ones did not).
    bool isFromSavedResults() const { return m_flags & kFromSavedResults; }
    void setFromSavedResults(bool v) { v ? m_flags |= kFromSavedResults : m_flags &= ~kFromSavedResults; }
    std::optional<CloudPlaceholderInfo> cloudInfo() const;
    void setCloudInfo(std::optional<CloudPlaceholderInfo> v);
    std::optional<QString> sourceID() const;
    void setSourceID(std::optional<QString> v);
    std::optional<QString> categoryID() const;
    void setCategoryID(std::optional<QString> v);

    // All nodes at or below this one without children, depth-first, last child first.
    std::vector<FSNodePtr> leafNodes() const;

    uint32_t referenceCount() const { return m_refs.load(std::memory_order_relaxed); }

private:
    friend class FSNodePtr;
    struct Extras;

    static FSNode* make(std::string_view nativeName, bool isDirectory, qint64 size, std::optional<Date> lastAccessed,
                        std::optional<Date> lastModified);
    FSNode(char* name, bool isDirectory, qint64 size, std::optional<Date> lastAccessed,
           std::optional<Date> lastModified);
    ~FSNode();

    // The link of a node its parent does not list: the parent clears `target` when it goes.
    struct ParentAnchor {
        FSNode* target;
        std::atomic<uint32_t> refs;
    };
    static constexpr uintptr_t kAnchored = 1;
    // A parent that lists this node, which cuts the link itself when it goes.
    void linkToListingParent(FSNode* parent);
    // A parent that does not list this node (yet).
    void linkToParent(FSNode* parent);
    void unlinkParent();

    std::optional<qint64> inode() const;
    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();
    Extras& extras();
    void teardown();

    static constexpr uint8_t kDirectory = 1;
    static constexpr uint8_t kHardlinkDuplicate = 2;
    static constexpr uint8_t kFolderOnDisk = 4;
    static constexpr uint8_t kFromSavedResults = 8;
    static constexpr uint8_t kListed = 16;

    QUuid m_id;
    char* m_name = nullptr; // NUL-terminated file system bytes, stored right behind the node
    uintptr_t m_parentLink = 0; // the parent node, or its ParentAnchor with kAnchored set
    qint64 m_size = 0;
    qint64 m_byteSize = -1; // -1: not known
    double m_lastAccessed; // NaN when absent
    double m_lastModified;
    double m_lastChanged;
    std::atomic<uint32_t> m_refs{0};
    uint16_t m_sourceIndex = 0;   // interned; 0 = absent
    uint16_t m_categoryIndex = 0; // interned; 0 = absent
    uint8_t m_flags = 0;
    // The document identifier in the node's padding, as 56 bits (0 = absent): the walk sets it
    // on every file. Larger values, which volumes seldom hand out, live in the side record.
    uint8_t m_documentIdentifier[7] = {};
    std::vector<FSNodePtr> m_children;
    Extras* m_extras = nullptr;
};

} // namespace drovenkel

template <>
struct std::hash<drovenkel::FSNodePtr> {
    size_t operator()(const drovenkel::FSNodePtr& p) const noexcept { return std::hash<const void*>()(p.get()); }
};

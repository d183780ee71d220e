#pragma once

// Small file trees under a temporary folder, for the scan tests.

#include "core/FSNode.h"
#include "platform/DirectoryAccess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::testing {

// A file at an absolute path with these bytes, its folders made first.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TreeFixture {
public:
    TreeFixture() { EXPECT_TRUE(m_dir.isValid()); }

    // The fixture's root, with links resolved (the temporary folder may sit behind one).
    QString root() const { return QDir(m_dir.path()).canonicalPath(); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    void mkdir(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // A file of `bytes` bytes (written, so that it takes space on disk).
    void file(const QString& relative, qint64 bytes = 4096) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(static_cast<qsizetype>(bytes), 'x'));
    }

    // A stand-in for a command-line tool: a shell script at `relative`, executable by its owner.
    QString tool(const QString& relative, const QByteArray& script) const
    {
        const QString p = path(relative);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return p;
    }

    // A file with a logical size but no blocks on disk.
    void sparse(const QString& relative, qint64 bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
    }

    void symlink(const QString& target, const QString& relative) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()), 0);
    }

    void hardlink(const QString& existing, const QString& relative) const
    {
        ASSERT_EQ(::link(QFile::encodeName(path(existing)).constData(), QFile::encodeName(path(relative)).constData()),
                  0);
    }

    // What the file system allocated for a file.
    qint64 allocated(const QString& relative) const
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path(relative)).constData(), &st) != 0)
            return -1;
        return static_cast<qint64>(st.st_blocks) * 512;
    }

private:
    QTemporaryDir m_dir;
};

// A chain of `depth` folders below `parent`, each named by `nameLength` letters "d" and
// holding a file "f", the deepest one also a bundle "p.app" with one file: paths longer than
// PATH_MAX, so it is built and removed one folder at a time relative to descriptors.
class DeepChain {
public:
    DeepChain(const QString& parent, int depth, int nameLength)
        : m_parent(QFile::encodeName(parent)), m_depth(depth), m_name(static_cast<size_t>(nameLength), 'd')
    {
        const char* d = m_name.c_str();
        int fd = ::open(m_parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            int next = -1;
            if (::mkdirat(fd, d, 0755) == 0)
                next = ::openat(fd, d, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (fd >= 0)
                addFile(fd, "f", 100 + i);
        }
        if (fd >= 0 && ::mkdirat(fd, "p.app", 0755) == 0) {
            const int bundle = ::openat(fd, "p.app", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            addFile(bundle, "c", 5000);
            ::close(bundle);
        }
        EXPECT_GE(fd, 0) << "could not build the chain";
        if (fd >= 0)
            ::close(fd);
    }

    ~DeepChain()
    {
        // Down to the deepest folder holding one descriptor, then up again through "..",
        // emptying and removing each folder on the way.
        int fd = ::open(m_parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int reached = 0;
        while (fd >= 0 && reached < m_depth) {
            const int next = ::openat(fd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                break;
            ::close(fd);
            fd = next;
            ++reached;
        }
        while (fd >= 0 && reached > 0) {
            removeContents(fd);
            const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = up;
            if (fd >= 0)
                ::unlinkat(fd, m_name.c_str(), AT_REMOVEDIR);
            --reached;
        }
        if (fd >= 0)
            ::close(fd);
    }

    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    QByteArray deepestPath() const
    {
        QByteArray p = m_parent;
        for (int i = 0; i < m_depth; ++i)
            p += "/" + QByteArray::fromStdString(m_name);
        return p;
    }
    const std::string& folderName() const { return m_name; }
    // What the file system allocates now for all files of the chain, as du counts files.
    qint64 allocatedBytes() const
    {
        qint64 total = 0;
        int fd = ::open(m_parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 0; i < m_depth && fd >= 0; ++i) {
            const int next = ::openat(fd, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            total += allocated(fd, "f");
        }
        if (fd >= 0) {
            const int bundle = ::openat(fd, "p.app", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            total += allocated(bundle, "c");
            ::close(bundle);
            ::close(fd);
        }
        return total;
    }
    int fileCount() const { return m_depth + 1; }

private:
    static void addFile(int dirFd, const char* name, int bytes)
    {
        const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string data(static_cast<size_t>(bytes), 'x');
        EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        ::close(fd);
    }

    static qint64 allocated(int dirFd, const char* name)
    {
        struct stat st;
        if (dirFd < 0 || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        return static_cast<qint64>(st.st_blocks) * 512;
    }

    // Everything in the folder but the next one of the chain (already gone); what lies there
    // is shallow.
    static void removeContents(int fd)
    {
        DIR* dir = ::fdopendir(::dup(fd));
        if (!dir)
            return;
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(dir);
        for (const auto& name : names) {
            if (::unlinkat(fd, name.c_str(), 0) == 0)
                continue;
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0) {
                removeContents(sub);
                ::close(sub);
            }
            ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
        }
    }

    QByteArray m_parent;
    int m_depth;
    std::string m_name;
};

// Directory access that fails where a test wants it to and otherwise asks the kernel.
class ScriptedAccess : public DirectoryAccess {
public:
    std::set<std::string> bulkFailures;     // directories whose bulk read fails
    std::map<std::string, int> fallbackFailures; // directories the fallback cannot list, with the error
    std::set<std::string> foreignMounts;    // directories reported as lying on another mount
    std::set<std::string> unreadableEntries; // entries whose metadata the fallback cannot read
    // Directories that can be listed but not entered: the metadata of each entry fails with the error.
    std::map<std::string, int> unenterable;
    bool rootMountUnknown = false;
    bool mountTableUnknown = false;
    int bulkError = EIO;
    std::function<void(const char*)> onRead; // called at the start of every bulk read
    mutable std::map<std::string, size_t> visitedCounts; // entries shown, by directory
    mutable std::mutex visitedLock;

    int readBulk(const char* path, const EntryVisitor& visit, const DirectoryFilter* statDirectory = nullptr) override
    {
        if (onRead)
            onRead(path);
        const int rc = DirectoryAccess::readBulk(path, wrap(path, visit, false), statDirectory);
        // A failing read may have shown some entries before it broke off.
        return bulkFailures.count(path) ? bulkError : rc;
    }

    int readFallback(const char* path, const EntryVisitor& visit) override
    {
        if (const auto it = fallbackFailures.find(path); it != fallbackFailures.end())
            return it->second;
        return DirectoryAccess::readFallback(path, wrap(path, visit, true));
    }

    std::optional<std::vector<QByteArray>> mountPoints() override
    {
        if (mountTableUnknown)
            return std::nullopt;
        auto points = DirectoryAccess::mountPoints();
        if (points)
            for (const auto& p : foreignMounts)
                points->push_back(QByteArray::fromStdString(p));
        return points;
    }

    std::optional<MountIdentity> mountOf(const char* path, bool followLinks) override
    {
        if (rootMountUnknown)
            return std::nullopt;
        if (foreignMounts.count(path))
            return MountIdentity{0xFFFFFFFFull, ~uint64_t(0)};
        return DirectoryAccess::mountOf(path, followLinks);
    }

private:
    EntryVisitor wrap(const char* dir, const EntryVisitor& visit, bool fallback) const
    {
        return [this, dir = std::string(dir), &visit, fallback](const DirectoryEntry& entry) {
            const std::string child = dir + "/" + std::string(entry.name);
            DirectoryEntry e = entry;
            if (foreignMounts.count(child) && e.hasMount)
                e.mount = MountIdentity{0xFFFFFFFFull, ~uint64_t(0)};
            if (fallback && unreadableEntries.count(child)) {
                e = DirectoryEntry();
                e.name = entry.name;
                e.hasValues = false;
            }
            if (const auto it = unenterable.find(dir); fallback && it != unenterable.end()) {
                e = DirectoryEntry();
                e.name = entry.name;
                e.hasValues = false;
                e.valuesError = it->second;
            }
            {
                std::lock_guard lock(visitedLock);
                ++visitedCounts[dir];
            }
            return visit(e);
        };
    }
};

inline FSNode* childNamed(const FSNode* parent, std::string_view name)
{
    for (const auto& c : parent->children())
        if (c->nativeName() == name)
            return c.get();
    return nullptr;
}

// The node with the given path anywhere in the tree.
inline FSNode* nodeWithPath(FSNode* root, const QString& path)
{
    std::vector<FSNode*> stack{root};
    while (!stack.empty()) {
        FSNode* n = stack.back();
        stack.pop_back();
        if (n->path() == path)
            return n;
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    return nullptr;
}

} // namespace drovenkel::testing

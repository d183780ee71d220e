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
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace drovenkel::testing {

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

// Directory access that fails where a test wants it to and otherwise asks the kernel.
class ScriptedAccess : public DirectoryAccess {
public:
    std::set<std::string> bulkFailures;     // directories whose bulk read fails
    std::map<std::string, int> fallbackFailures; // directories the fallback cannot list, with the error
    std::set<std::string> foreignMounts;    // directories reported as lying on another mount
    std::set<std::string> unreadableEntries; // entries whose metadata the fallback cannot read
    bool rootMountUnknown = false;
    int bulkError = EIO;
    std::function<void(const char*)> onRead; // called at the start of every bulk read

    int readBulk(const char* path, const EntryVisitor& visit) override
    {
        if (onRead)
            onRead(path);
        const int rc = DirectoryAccess::readBulk(path, wrap(path, visit, false));
        // A failing read may have shown some entries before it broke off.
        return bulkFailures.count(path) ? bulkError : rc;
    }

    int readFallback(const char* path, const EntryVisitor& visit) override
    {
        if (const auto it = fallbackFailures.find(path); it != fallbackFailures.end())
            return it->second;
        return DirectoryAccess::readFallback(path, wrap(path, visit, true));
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
            if (foreignMounts.count(child))
                e.mount = MountIdentity{0xFFFFFFFFull, ~uint64_t(0)};
            if (fallback && unreadableEntries.count(child))
            {
                e = DirectoryEntry();
                e.name = entry.name;
                e.hasValues = false;
            }
            visit(e);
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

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
    std::set<std::string> bulkFailures;     // paths whose bulk read fails
    std::set<std::string> fallbackFailures; // paths the fallback cannot list
    int bulkError = EIO;
    int fallbackError = EACCES;
    std::function<void(const char*)> onRead; // called at the start of every directory read

    int readBulk(const char* path, const EntryVisitor& visit) override
    {
        if (onRead)
            onRead(path);
        if (bulkFailures.count(path)) {
            // Fail after the visitor has seen the entries, as a read that breaks off may do.
            DirectoryAccess::readBulk(path, visit);
            return bulkError;
        }
        return DirectoryAccess::readBulk(path, visit);
    }

    int readFallback(const char* path, const EntryVisitor& visit) override
    {
        if (fallbackFailures.count(path))
            return fallbackError;
        return DirectoryAccess::readFallback(path, visit);
    }
};

inline FSNode* childNamed(const FSNode* parent, std::string_view name)
{
    for (const auto& c : parent->children())
        if (c->nativeName() == name)
            return c.get();
    return nullptr;
}

} // namespace drovenkel::testing

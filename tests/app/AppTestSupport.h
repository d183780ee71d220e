#pragma once

#include "state/AppStateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace drovenkel::testing {

// A folder laid out like the kernel's class folders under `dir`: one subfolder per entry,
// one file per attribute. Returns its path.
inline QString sysfsTree(const QTemporaryDir& dir, const QString& name,
                         const std::map<QString, std::map<QString, QString>>& entries)
{
    const QString root = dir.filePath(name);
    QDir().mkpath(root);
    for (const auto& [entry, attributes] : entries) {
        QDir().mkpath(root + QLatin1Char('/') + entry);
        for (const auto& [key, value] : attributes) {
            QFile f(root + QLatin1Char('/') + entry + QLatin1Char('/') + key);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(value.toUtf8() + '\n');
        }
    }
    return root;
}

} // namespace drovenkel::testing

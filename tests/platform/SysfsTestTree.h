#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace drovenkel::testing {

using SysfsAttributes = std::map<QString, QString>;

// A folder laid out like the kernel's class folders under `dir`: one subfolder per entry,
// one file per attribute. Returns its path.
inline QString sysfsTree(const QTemporaryDir& dir, const QString& name, const std::map<QString, SysfsAttributes>& entries)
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

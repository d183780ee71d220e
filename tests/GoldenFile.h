#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace drovenkel::testing {

// Compares `actual` with the file at `path` (below the tests' sources), text against text;
// DROVENKEL_UPDATE_GOLDEN=1 rewrites the file instead, for a deliberate change.
inline void expectGoldenFile(const QString& path, const QByteArray& actual)
{
    const QString file = QStringLiteral(DROVENKEL_TEST_FIXTURES "/") + path;
    if (qEnvironmentVariableIsSet("DROVENKEL_UPDATE_GOLDEN")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        f.write(actual);
        return;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), QString::fromUtf8(actual).toStdString()) << path.toStdString();
}

} // namespace drovenkel::testing

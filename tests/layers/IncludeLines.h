// What the include-direction tests share: reading a source's include lines and writing the
// small trees their own cases check.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace drovenkel::testing {

// Calls `visit(lineNumber, target)` for every #include of the file, commented-out ones aside.
template <typename Visit> void forEachInclude(const QString& path, Visit&& visit)
{
    static const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        const auto m = includeLine.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch())
            visit(lineNo, m.captured(1));
    }
}

inline void writeSource(const QDir& root, const QString& path, const QByteArray& text)
{
    root.mkpath(QFileInfo(root.filePath(path)).path());
    QFile f(root.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace drovenkel::testing

// Includes run one way: a folder of the library includes only folders on lower floors, and
// folders on the same floor only where that forms no cycle between them.

#include "IncludeLines.h"

#include <QDirIterator>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

using drovenkel::testing::forEachInclude;
using drovenkel::testing::writeSource;

namespace {

// Lowest first. A new folder of the library needs a line here.
const QMap<QString, int>& floors()
{
    static const QMap<QString, int> table{
        {QStringLiteral("platform"), 0},
        {QStringLiteral("core"), 1},
        {QStringLiteral("scan"), 2},     {QStringLiteral("knowledge"), 2}, {QStringLiteral("l10n"), 2},
        {QStringLiteral("analysis"), 3}, {QStringLiteral("history"), 3},   {QStringLiteral("export"), 3},
        {QStringLiteral("persistence"), 4},
        {QStringLiteral("state"), 5},
        {QStringLiteral("pipeline"), 6}, {QStringLiteral("ui"), 6},
        {QStringLiteral("app"), 7},
    };
    return table;
}

struct Include {
    QString file; // relative to the source root
    int line = 0;
    QString target;
};

// The floor folder a source file or an include lies in: the first component below
// "drovenkel/", or "app".
QString folderOf(const QString& rootRelativePath)
{
    const QStringList parts = rootRelativePath.split(QLatin1Char('/'));
    if (parts.size() >= 2 && parts[0] == QLatin1String("drovenkel"))
        return parts.size() >= 3 ? parts[1] : QString();
    if (parts.size() >= 2 && parts[0] == QLatin1String("app"))
        return QStringLiteral("app");
    return {};
}

// The folder an include names: "core/X.h" (the library's include root) or a path relative to
// the including file. Empty for system and third-party headers.
QString includedFolder(const QDir& root, const QString& file, const QString& target)
{
    const QString first = target.section(QLatin1Char('/'), 0, 0);
    if (target.contains(QLatin1Char('/')) && floors().contains(first)
        && QFileInfo::exists(root.filePath(QStringLiteral("drovenkel/") + target)))
        return first;
    if (target.contains(QLatin1Char('/')) && first == QLatin1String("app"))
        return first;
    const QString beside = QFileInfo(root.filePath(file)).dir().filePath(target);
    if (QFileInfo::exists(beside))
        return folderOf(root.relativeFilePath(QFileInfo(beside).canonicalFilePath()));
    if (target.contains(QLatin1Char('/')) && floors().contains(first))
        return first; // a header that does not exist yet still names its folder
    return {};
}

QStringList layerViolations(const QString& sourceRoot, int* includeCount = nullptr)
{
    const QDir root(QFileInfo(sourceRoot).canonicalFilePath());
    QStringList problems;
    // Same-floor includes between two folders, with one example each, for the cycle check.
    QMap<QString, QMap<QString, QString>> sideways;
    int count = 0;

    for (const QString& top : {QStringLiteral("drovenkel"), QStringLiteral("app")}) {
        QDirIterator it(root.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cpp"),
                                             QStringLiteral("*.h.in")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = root.relativeFilePath(it.next());
            const QString from = folderOf(file);
            if (from.isEmpty())
                continue; // files at the top of the library (its CMake list)
            if (!floors().contains(from)) {
                problems << QStringLiteral("%1: folder \"%2\" has no floor").arg(file, from);
                continue;
            }
            forEachInclude(root.filePath(file), [&](int lineNo, const QString& target) {
                const QString to = includedFolder(root, file, target);
                if (to.isEmpty() || to == from)
                    return;
                ++count;
                const QString where = QStringLiteral("%1:%2 includes %3").arg(file).arg(lineNo).arg(target);
                if (!floors().contains(to))
                    problems << where + QStringLiteral(" (folder \"%1\" has no floor)").arg(to);
                else if (floors()[to] > floors()[from])
                    problems << where + QStringLiteral(" (%1 is above %2)").arg(to, from);
                else if (floors()[to] == floors()[from] && !sideways[from].contains(to))
                    sideways[from].insert(to, where);
            });
        }
    }

    // A cycle among same-floor folders: every edge on it is reported.
    for (auto a = sideways.cbegin(); a != sideways.cend(); ++a)
        for (auto b = a.value().cbegin(); b != a.value().cend(); ++b) {
            // Is there a way back from b to a?
            QSet<QString> seen;
            QStringList stack{b.key()};
            bool back = false;
            while (!stack.isEmpty() && !back) {
                const QString n = stack.takeLast();
                if (n == a.key()) {
                    back = true;
                    break;
                }
                if (seen.contains(n))
                    continue;
                seen.insert(n);
                stack << sideways.value(n).keys();
            }
            if (back)
                problems << b.value() + QStringLiteral(" (%1 and %2 include each other)").arg(a.key(), b.key());
        }

    if (includeCount)
        *includeCount = count;
    return problems;
}

} // namespace

TEST(IncludeLayers, NoIncludeRunsUpwardOrInACircle)
{
    int includes = 0;
    const QStringList problems = layerViolations(QStringLiteral(DROVENKEL_SOURCE_DIR), &includes);
    EXPECT_GT(includes, 100) << "the check read no includes: wrong source folder?";
    EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(QLatin1Char('\n')));
}

TEST(IncludeLayers, ReportsUpwardIncludesCyclesAndFoldersWithoutAFloor)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir root(tmp.path());
    writeSource(root, QStringLiteral("drovenkel/core/Record.h"), "#pragma once\n#include <QString>\n");
    writeSource(root, QStringLiteral("drovenkel/state/Section.h"), "#pragma once\n");
    writeSource(root, QStringLiteral("drovenkel/core/Record.cpp"),
          "#include \"core/Record.h\"\n// #include \"state/Section.h\" is a comment\n  #  include \"state/Section.h\"\n");
    writeSource(root, QStringLiteral("drovenkel/platform/Probe.cpp"), "#include \"../core/Record.h\"\n");
    // One way between floor-mates is allowed; both ways is a cycle.
    writeSource(root, QStringLiteral("drovenkel/knowledge/Object.h"), "#include \"l10n/Table.h\"\n");
    writeSource(root, QStringLiteral("drovenkel/l10n/Table.h"), "#pragma once\n");
    writeSource(root, QStringLiteral("drovenkel/analysis/files/Finder.h"), "#include \"history/Series.h\"\n");
    writeSource(root, QStringLiteral("drovenkel/history/Series.h"), "#include \"export/Report.h\"\n");
    writeSource(root, QStringLiteral("drovenkel/export/Report.h"), "#include \"analysis/files/Finder.h\"\n");
    writeSource(root, QStringLiteral("drovenkel/gadgets/Thing.h"), "#pragma once\n");
    writeSource(root, QStringLiteral("drovenkel/ui/shell/Window.cpp"), "#include \"pipeline/Runner.h\"\n#include \"app/Main.h\"\n");
    writeSource(root, QStringLiteral("app/main.cpp"), "#include \"ui/shell/Window.h\"\n#include <QCoreApplication>\n");

    QStringList problems = layerViolations(tmp.path());
    problems.sort();
    const QStringList expected{
        QStringLiteral("drovenkel/analysis/files/Finder.h:1 includes history/Series.h (analysis and history include each other)"),
        QStringLiteral("drovenkel/core/Record.cpp:3 includes state/Section.h (state is above core)"),
        QStringLiteral("drovenkel/export/Report.h:1 includes analysis/files/Finder.h (export and analysis include each other)"),
        QStringLiteral("drovenkel/gadgets/Thing.h: folder \"gadgets\" has no floor"),
        QStringLiteral("drovenkel/history/Series.h:1 includes export/Report.h (history and export include each other)"),
        QStringLiteral("drovenkel/platform/Probe.cpp:1 includes ../core/Record.h (core is above platform)"),
        QStringLiteral("drovenkel/ui/shell/Window.cpp:2 includes app/Main.h (app is above ui)"),
    };
    EXPECT_EQ(problems, expected) << qPrintable(problems.join(QLatin1Char('\n')));
}

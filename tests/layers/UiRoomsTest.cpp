// The window's code in rooms that run one way: the design system, then the components, the
// screen registry, the sheets several screens share, the screen groups, the gallery and last the
// shell. A room includes only rooms below it; screen groups include no other group but for the
// exceptions named here; and the shell knows the groups only through its catalog.

#include "IncludeLines.h"

#include <QDirIterator>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

using drovenkel::testing::forEachInclude;
using drovenkel::testing::writeSource;

namespace {

constexpr int kGroupFloor = 4;

// Lowest first. A new room of ui/ needs a line here; a new screen group goes on the groups' floor.
const QMap<QString, int>& roomFloors()
{
    static const QMap<QString, int> table{
        {QStringLiteral("design"), 0},
        {QStringLiteral("components"), 1},
        {QStringLiteral("registry"), 2},
        {QStringLiteral("shared"), 3},
        {QStringLiteral("apps"), kGroupFloor},       {QStringLiteral("backups"), kGroupFloor},
        {QStringLiteral("browser"), kGroupFloor},    {QStringLiteral("developer"), kGroupFloor},
        {QStringLiteral("files"), kGroupFloor},      {QStringLiteral("help"), kGroupFloor},
        {QStringLiteral("history"), kGroupFloor},    {QStringLiteral("mail"), kGroupFloor},
        {QStringLiteral("map"), kGroupFloor},        {QStringLiteral("onboarding"), kGroupFloor},
        {QStringLiteral("overview"), kGroupFloor},   {QStringLiteral("scan"), kGroupFloor},
        {QStringLiteral("settings"), kGroupFloor},   {QStringLiteral("system"), kGroupFloor},
        {QStringLiteral("vm"), kGroupFloor},
        {QStringLiteral("gallery"), 5},
        {QStringLiteral("shell"), 6},
    };
    return table;
}

// The only includes between screen groups: "file → header", each with its reason.
const QSet<QString>& allowedBetweenGroups()
{
    static const QSet<QString> allowed{
        // The diagnostic log shows the last scan's figures as the scan screens measure them.
        QStringLiteral("settings/DiagnosticLogView.cpp → ui/scan/ScanMetricsView.h"),
    };
    return allowed;
}

// The one file of the shell that names the screen groups: it registers them.
const QString kCatalog = QStringLiteral("shell/ScreenCatalog.cpp");

// The room an include names: "ui/<room>/X.h" from the library's include root, or a header
// beside the including file. Empty for everything outside ui/.
QString includedRoom(const QDir& ui, const QString& file, const QString& target)
{
    if (target.startsWith(QLatin1String("ui/")) && target.count(QLatin1Char('/')) >= 2)
        return target.section(QLatin1Char('/'), 1, 1);
    const QFileInfo beside(QFileInfo(ui.filePath(file)).dir().filePath(target));
    if (!beside.exists())
        return {};
    const QString relative = ui.relativeFilePath(beside.canonicalFilePath());
    return relative.startsWith(QLatin1String("..")) || !relative.contains(QLatin1Char('/'))
               ? QString()
               : relative.section(QLatin1Char('/'), 0, 0);
}

QStringList roomViolations(const QString& uiFolder, int* includeCount = nullptr)
{
    const QDir ui(QFileInfo(uiFolder).canonicalFilePath());
    QStringList problems;
    int count = 0;
    QDirIterator it(ui.path(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = ui.relativeFilePath(it.next());
        if (!file.contains(QLatin1Char('/')))
            continue; // files at the top of ui/
        const QString from = file.section(QLatin1Char('/'), 0, 0);
        if (!roomFloors().contains(from)) {
            problems << QStringLiteral("%1: room \"%2\" has no floor").arg(file, from);
            continue;
        }
        forEachInclude(ui.filePath(file), [&](int lineNo, const QString& target) {
            const QString to = includedRoom(ui, file, target);
            if (to.isEmpty() || to == from)
                return;
            ++count;
            const QString where = QStringLiteral("%1:%2 includes %3").arg(file).arg(lineNo).arg(target);
            if (!roomFloors().contains(to))
                problems << where + QStringLiteral(" (room \"%1\" has no floor)").arg(to);
            else if (roomFloors()[to] > roomFloors()[from])
                problems << where + QStringLiteral(" (%1 is above %2)").arg(to, from);
            else if (roomFloors()[to] == roomFloors()[from]
                     && !allowedBetweenGroups().contains(QStringLiteral("%1 → %2").arg(file, target)))
                problems << where + QStringLiteral(" (one screen group includes another)");
            else if (from == QLatin1String("shell") && roomFloors()[to] == kGroupFloor && file != kCatalog)
                problems << where + QStringLiteral(" (the shell names groups only in its catalog)");
        });
    }
    if (includeCount)
        *includeCount = count;
    return problems;
}

} // namespace

TEST(UiRooms, NoIncludeRunsUpwardOrBetweenScreenGroups)
{
    int includes = 0;
    const QStringList problems = roomViolations(QStringLiteral(DROVENKEL_SOURCE_DIR "/drovenkel/ui"), &includes);
    EXPECT_GT(includes, 100) << "the check read no includes: wrong source folder?";
    EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(QLatin1Char('\n')));
}

TEST(UiRooms, ReportsUpwardIncludesIncludesBetweenGroupsAndRoomsWithoutAFloor)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir ui(tmp.path());
    writeSource(ui, QStringLiteral("design/Colors.h"), "#pragma once\n");
    writeSource(ui, QStringLiteral("shared/Sheet.h"), "#include \"ui/design/Colors.h\"\n#include \"ui/files/FilesView.h\"\n");
    writeSource(ui, QStringLiteral("files/FilesView.h"), "#include \"ui/shared/Sheet.h\"\n#include \"../map/MapView.h\"\n");
    writeSource(ui, QStringLiteral("map/MapView.h"), "#include \"ui/registry/Registry.h\"\n#include \"ui/gallery/Pictures.h\"\n");
    writeSource(ui, QStringLiteral("registry/Registry.h"), "#include <QString>\n#include \"core/Record.h\"\n");
    writeSource(ui, QStringLiteral("gallery/Pictures.h"), "#include \"ui/map/MapView.h\"\n#include \"ui/files/FilesView.h\"\n");
    writeSource(ui, QStringLiteral("settings/DiagnosticLogView.cpp"), "#include \"ui/scan/ScanMetricsView.h\"\n");
    writeSource(ui, QStringLiteral("scan/ScanMetricsView.h"), "#pragma once\n");
    writeSource(ui, QStringLiteral("shell/ScreenCatalog.cpp"), "#include \"ui/files/FilesView.h\"\n");
    writeSource(ui, QStringLiteral("shell/Sidebar.cpp"), "#include \"ui/map/MapView.h\"\n#include \"ui/gallery/Pictures.h\"\n");
    writeSource(ui, QStringLiteral("widgets/Knob.h"), "#pragma once\n");

    QStringList problems = roomViolations(tmp.path());
    problems.sort();
    const QStringList expected{
        QStringLiteral("files/FilesView.h:2 includes ../map/MapView.h (one screen group includes another)"),
        QStringLiteral("map/MapView.h:2 includes ui/gallery/Pictures.h (gallery is above map)"),
        QStringLiteral("shared/Sheet.h:2 includes ui/files/FilesView.h (files is above shared)"),
        QStringLiteral("shell/Sidebar.cpp:1 includes ui/map/MapView.h (the shell names groups only in its catalog)"),
        QStringLiteral("widgets/Knob.h: room \"widgets\" has no floor"),
    };
    EXPECT_EQ(problems, expected) << qPrintable(problems.join(QLatin1Char('\n')));
}

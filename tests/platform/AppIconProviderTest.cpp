/*
 * Builds one temporary tree of application bundles and desktop entries, then runs a table of
 * lookups over it and compares the icon source each gives. The rows follow the order of
 * preference: the bundle's own file, an entry found by identifier, name or window class, and last
 * the empty source. All rows share the tree, so a new entry must not match a row that expects
 * nothing.
 */
#include "platform/AppIconProvider.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using Kind = AppIconSource::Kind;

namespace {

// ASSERT_TRUE needs a void function, and a failure leaves only this helper, not the calling test.
// The file closes on return, so its data is written out before a lookup reads it.
void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// `extra` goes in before the action group, so its keys belong to the entry itself. The later
// Icon=wrong would show up in a result if the groups were not kept apart.
QByteArray entry(const char* name, const char* icon, const char* extra = "")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nIcon=" + icon + "\n" + extra
           + "\n[Desktop Action new-window]\nIcon=wrong\n";
}

} // namespace

TEST(AppIconProvider, FindsTheBundleIconThenTheDesktopEntryThenFallsBackToNeutral)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("home/applications"));
    const QString system = dir.filePath(QStringLiteral("usr/applications"));
    // The user's folder has to come first for its org.example.Browser.desktop to win over the
    // system's.
    const QStringList folders{user, system};

    const QString bundle = dir.filePath(QStringLiteral("Apps/Editor.app"));
    write(bundle + QStringLiteral("/Contents/Info.plist"),
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIconFile</key><string>AppIcon</string></dict></plist>");
    write(bundle + QStringLiteral("/Contents/Resources/AppIcon.png"), "png bytes");
    const QString bare = dir.filePath(QStringLiteral("Apps/Bare.app"));
    QDir().mkpath(bare + QStringLiteral("/Contents"));

    write(system + QStringLiteral("/org.example.Browser.desktop"), entry("Example Browser", "example-browser"));
    write(user + QStringLiteral("/org.example.Browser.desktop"), entry("Example Browser", "example-browser-user"));
    write(system + QStringLiteral("/viewer.desktop"), entry("Viewer", "/nonexistent/viewer.png"));
    write(dir.filePath(QStringLiteral("icons/mail.png")), "png bytes");
    write(system + QStringLiteral("/mailer.desktop"),
          entry("Mailer", dir.filePath(QStringLiteral("icons/mail.png")).toUtf8().constData()));
    write(system + QStringLiteral("/hidden.desktop"), entry("Secret", "secret", "NoDisplay=true"));
    // Only StartupWMClass can match the row's chatapp, and only with case ignored: the file is
    // chat and the name Chat Client.
    write(system + QStringLiteral("/chat.desktop"), entry("Chat Client", "chat", "StartupWMClass=ChatApp"));

    struct Case { const char* what; QString bundle; std::optional<QString> id; QString name; AppIconSource expected; };
    const Case cases[] = {
        {"the bundle's own icon file", bundle, QStringLiteral("org.example.Browser"), QStringLiteral("Editor"),
         {Kind::bundleFile, bundle + QStringLiteral("/Contents/Resources/AppIcon.png")}},
        {"the user's entry for the identifier first", bare, QStringLiteral("org.example.Browser"), QString(),
         {Kind::themeName, QStringLiteral("example-browser-user")}},
        {"an entry by name with an icon file", QString(), std::nullopt, QStringLiteral("mailer"),
         {Kind::iconFile, dir.filePath(QStringLiteral("icons/mail.png"))}},
        {"an entry by window class", QString(), std::nullopt, QStringLiteral("chatapp"), {Kind::themeName, QStringLiteral("chat")}},
        {"an icon file that is not there", QString(), std::nullopt, QStringLiteral("Viewer"), {}},
        {"a hidden entry does not count", QString(), std::nullopt, QStringLiteral("Secret"), {}},
        {"nothing matches", bare, QStringLiteral("org.example.Nothing"), QStringLiteral("Nothing"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppIconProvider::locate(c.bundle, c.id, c.name, folders), c.expected) << c.what;
}

#pragma once

#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"
#include "ui/registry/ScreenRegistry.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace drovenkel::testing {

// A home folder of its own for an end-to-end test: HOME and the XDG folders (data, where the
// Trash is; cache; config) point into a temporary folder. They are left so when the test ends,
// so that a late write of the program's stores never reaches the real home folder.
class FixtureHome {
public:
    FixtureHome()
    {
        EXPECT_TRUE(m_dir.isValid());
        home = m_dir.filePath(QStringLiteral("home"));
        data = m_dir.filePath(QStringLiteral("data"));
        set("HOME", home);
        set("XDG_DATA_HOME", data);
        set("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")));
        set("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")));
        QDir().mkpath(home);
    }
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

    // A path outside the home folder (for exports).
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Where a moved item lands in the Trash.
    QString trashed(const QString& name) const { return data + QStringLiteral("/Trash/files/") + name; }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

    // An application bundle: its information property list (identifier, name, executable,
    // version 1.0, and `extraPlist` inside the dictionary) and its executable.
    static void writeBundle(const QString& path, const QByteArray& identifier, const QByteArray& name, const QByteArray& extraPlist = {},
                            const QByteArray& executable = QByteArray(4096, 'x'))
    {
        writeFile(path + QStringLiteral("/Contents/Info.plist"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>" + identifier + "</string>"
                  "<key>CFBundleName</key><string>" + name + "</string>"
                  "<key>CFBundleExecutable</key><string>" + name + "</string>"
                  "<key>CFBundleShortVersionString</key><string>1.0</string>" + extraPlist + "</dict></plist>");
        writeFile(path + QStringLiteral("/Contents/MacOS/") + QString::fromLatin1(name), executable);
    }

    // Data of the application `bundleID` in the library: a folder in Application Support
    // (20,000 bytes) and one in Caches (3,000 bytes).
    struct LibraryData {
        QString support;
        QString caches;
    };
    LibraryData writeLibraryData(const QString& bundleID) const
    {
        const LibraryData d{home + QStringLiteral("/Library/Application Support/") + bundleID,
                            home + QStringLiteral("/Library/Caches/") + bundleID};
        writeFile(d.support + QStringLiteral("/state.db"), QByteArray(20000, 'r'));
        writeFile(d.caches + QStringLiteral("/cache.bin"), QByteArray(3000, 'p'));
        return d;
    }

    QString home;
    QString data;

private:
    static void set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    QTemporaryDir m_dir;
};

// The real window over the standard services (`adjust` may replace some), past the first
// run, shown; nothing scanned yet.
struct StandardWindow {
    explicit StandardWindow(const std::function<void(AppServices&)>& adjust = {})
    {
        ScreenRegistry::registerBuiltScreens();
        fixture.services = standardAppServices();
        if (adjust)
            adjust(fixture.services);
        AppState& s = fixture.make();
        s.setHasCompletedOnboarding(true);
        window = std::make_unique<MainWindow>(s);
        window->show();
    }
    AppState& state() { return *fixture.state; }

    StateFixture fixture;
    std::unique_ptr<MainWindow> window;
};

// The same after a whole scan of `home`; `scanned` says whether the scan ended in time.
struct ScannedWindow : StandardWindow {
    explicit ScannedWindow(const QString& home, const std::function<void(AppServices&)>& adjust = {}) : StandardWindow(adjust)
    {
        AppState& s = state();
        s.startScan(QUrl::fromLocalFile(home));
        scanned = waitUntil([&] { return !s.isScanning(); }, 120000);
    }

    bool scanned = false;
};

// The screen of type T the window's detail pane shows now, or nullptr.
template <typename T>
T* shownScreen(MainWindow& w)
{
    QCoreApplication::processEvents();
    return w.detail()->findChild<T*>();
}

// Whether the test runs in the window of a real X server (scripts/with-window-manager), where
// keys typed through it reach the program as a user's would.
inline bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

// A control for a test's message: its class, and its name or text where it has one.
inline QString focusDescription(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(w->accessibleName());
    else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(b->text());
    return text;
}

// The window in front, with the keyboard on its sidebar, where a walk by keys begins.
inline void focusSidebar(MainWindow& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* start = w.sidebar()->tabStop();
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == start; }, 5000));
}

// From the sidebar's row that has the focus to the row of `section`, one arrow key at a time
// through the X server, the focus checked after each; then Return opens it. Needs a window
// manager (scripts/with-window-manager).
inline void openFromSidebar(MainWindow& w, const AppState& state, AppSection section)
{
    const auto& rows = w.sidebar()->rows();
    const auto target = std::find_if(rows.begin(), rows.end(), [&](SidebarRowButton* r) { return r->row().section == section; });
    ASSERT_NE(target, rows.end()) << rawValue(section).toStdString();
    const auto from = std::find(rows.begin(), rows.end(), QApplication::focusWidget());
    ASSERT_NE(from, rows.end()) << "the focus is on a sidebar row";
    const auto steps = std::distance(from, target);
    for (auto i = 1; i <= std::abs(steps); ++i) {
        ASSERT_TRUE(pressKeyInX(steps > 0 ? QStringLiteral("Down") : QStringLiteral("Up")));
        SidebarRowButton* expected = *(steps > 0 ? from + i : from - i);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 5000))
            << "after key " << i << " towards " << rawValue(section).toStdString();
    }
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.selectedSection() == section; }, 5000));
}

// Presses `key` through the X server, one press at a time, until `reached` holds; each press
// must move the focus to another control of `w`. Needs a window manager.
inline void pressUntilFocused(MainWindow& w, const QString& key, const std::function<bool()>& reached, int limit)
{
    QWidget* before = QApplication::focusWidget();
    for (int i = 1; !reached(); ++i) {
        ASSERT_LE(i, limit) << key.toStdString() << " reaches its control from " << focusDescription(before).toStdString();
        ASSERT_TRUE(pressKeyInX(key));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget() != before; }, 5000))
            << key.toStdString() << " " << i << " moves the focus from " << focusDescription(before).toStdString();
        before = QApplication::focusWidget();
        ASSERT_EQ(before->window(), &w) << focusDescription(before).toStdString();
    }
}

} // namespace drovenkel::testing

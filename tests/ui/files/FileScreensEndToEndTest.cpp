/*
 * Runs the similar images screen inside the real main window with the standard services, so
 * pictures are decoded, compared and moved on a real disk. Home first points the process at a
 * temporary folder, then the state and window are built, and a preset folder answer starts the
 * scan. From there the test waits on the state and on the view in turn, because the view follows
 * the state with a delay. The removal is checked in three places: the state, the disk and the
 * screen.
 */
#include "ImageFixtures.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/PathActions.h"
#include "ui/files/SimilarImagesView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The program's data, caches, settings and Trash stay in the fixture folder.
struct Home {
    // Must stay declared before home, whose initialiser uses it; members are built in declaration
    // order.
    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("home"));
    // Changes the environment of the whole process, so it has to run before anything looks up
    // these folders.
    Home()
    {
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    QString trashed(const QString& name) const { return dir.filePath(QStringLiteral("data/Trash/files/") + name); }
};

// Null until the detail area has built a screen of type T, so callers wait for it first.
template <typename T>
T* screenOf(MainWindow& w)
{
    return w.detail()->findChild<T*>();
}

} // namespace

// Similar images in the real window: a folder of pictures is walked and compared, the groups
// show with their thumbnails, and one picture goes to the Trash through its row, which takes it
// out of its group without a new scan.
TEST(FileScreensEndToEnd, SimilarImagesFoundShownAndOneMovedToTheTrash)
{
    Home h;
    const QString photos = h.home + QStringLiteral("/Bilder");
    QDir().mkpath(photos + QStringLiteral("/Urlaub"));
    const QImage a = syntheticPhoto(3), b = syntheticPhoto(8);
    ASSERT_TRUE(a.save(photos + QStringLiteral("/strand.jpg"), "JPEG", 90));
    // Half the size, other quality, a subfolder and an upper-case suffix: this copy is found only
    // if the walk descends and the pictures are compared by content.
    ASSERT_TRUE(a.scaled(a.size() / 2).save(photos + QStringLiteral("/Urlaub/strand-klein.JPG"), "JPEG", 85));
    ASSERT_TRUE(b.save(photos + QStringLiteral("/berg.png"), "PNG"));

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    MainWindow w(s);
    w.resize(1100, 700);
    w.show();
    s.navigate(NavigationTarget::fromSection(AppSection::similarImages), NavigationSource::sidebar);
    ASSERT_TRUE(waitUntil([&] { return screenOf<SimilarImagesView>(w) != nullptr; }));
    SimilarImagesView* view = screenOf<SimilarImagesView>(w);

    // The click asks for the folder before it returns, so the answer can be withdrawn right after
    // it.
    SimilarImagesView::setFolderPanel([&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(photos)); });
    ASSERT_NE(view->triggerButton(), nullptr);
    view->triggerButton()->click();
    SimilarImagesView::setFolderPanel({});
    ASSERT_TRUE(waitUntil([&] { return !s.isScanningSimilarImages() && !view->groupViews().isEmpty(); }, 120000))
        << view->resultsText().toStdString();

    // strand.jpg and its small copy form the one group; berg.png must stay out.
    ASSERT_EQ(view->groupViews().size(), 1);
    SimilarImageGroupView* group = view->groupViews().front();
    ASSERT_EQ(group->rows().size(), 2);
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = group->rows();
        return std::all_of(rows.begin(), rows.end(), [](SimilarImageRow* r) { return r->thumbnail()->hasThumbnail(); });
    }));

    SimilarImageRow* small = nullptr;
    for (SimilarImageRow* r : group->rows())
        if (r->entry().url.fileName() == QStringLiteral("strand-klein.JPG"))
            small = r;
    ASSERT_NE(small, nullptr);
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    small->cleanupButton()->press();
    CleanupActionButton::setConfirmer({});
    // The row and its group may be destroyed from here on, so neither pointer is used again.
    ASSERT_TRUE(waitUntil([&] { return s.similarImageGroups().empty(); }));
    EXPECT_TRUE(QFile::exists(h.trashed(QStringLiteral("strand-klein.JPG"))));
    EXPECT_FALSE(QFile::exists(photos + QStringLiteral("/Urlaub/strand-klein.JPG")));
    EXPECT_TRUE(QFile::exists(photos + QStringLiteral("/strand.jpg")));
    // The group had two pictures: with one left it is gone, and the screen says so.
    ASSERT_TRUE(waitUntil([&] { return view->groupViews().isEmpty(); }));
    EXPECT_EQ(view->screen().results, SimilarImagesModel::Results::noGroups);
}

/*
 * Lays out screens at the window's minimum size with the extra large text and lists whatever runs
 * off to the right; a test passes when that list is empty. One helper takes a language through the
 * registered screenshots, while the last test builds its own category and drills the map down to
 * it. Both let pending events run before measuring, because the measuring function reads finished
 * geometry and skips hidden widgets. Only widths are judged, so a screen may still scroll up and
 * down.
 */
#include "UiTestSupport.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/map/MapScreens.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/TreemapView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Handling one event can post another, such as a new layout after a resize, so the queue is run
// several times. The count is fixed: nothing here checks that the queue has become empty.
void settleEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        // What a rebuild replaced is gone, not lying under its successor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Names a widget for a failure message, from itself outwards to just below its window, for
// example: QLabel#title "Caches" < QFrame < QWidget. Texts are cut to 60 characters to keep the
// line readable.
QString describeWidget(const QWidget* w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text += QStringLiteral(" \"%1\"").arg(label->text().left(60));
    else if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(w->accessibleName().left(60));
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        text += QStringLiteral(" < ") + QString::fromLatin1(p->metaObject()->className());
    return text;
}

// What runs off the side of the screen shown: a scroll area that scrolls sideways, a label of
// one line cut at its end, and anything reaching past the right edge of what shows it.
QStringList whatIsCut(QWidget* root)
{
    QStringList found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Hidden pages and widgets without width have no geometry worth judging and would only
        // give false findings.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            found << QStringLiteral("scrolls sideways: ") + describeWidget(w);
        // Labels that wrap are left out because a long text makes them taller, not cut; labels
        // showing a picture have no line to measure.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty()
                                                     && label->pixmap().isNull()) {
            QString plain = label->text();
            // Markup would be counted as visible characters, so rich text is turned into the plain
            // text a reader sees before it is measured.
            if (Qt::mightBeRichText(plain)) {
                QTextDocument doc;
                doc.setHtml(plain);
                plain = doc.toPlainText();
            }
            int widest = 0;
            for (const QString& line : plain.split(QLatin1Char('\n')))
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            // One pixel of rounding is allowed: with 200 pixels of room a line of 201 passes, and
            // one of 202 is reported as "200 of 202".
            if (widest > label->contentsRect().width() + 1)
                found << QStringLiteral("cut label (%1 of %2): ").arg(label->contentsRect().width()).arg(widest) + describeWidget(w);
        }
        // Past the right edge of the nearest parent that clips it (a viewport, the window).
        for (QWidget* clip = w->parentWidget(); clip; clip = clip->parentWidget()) {
            // A scroll area's viewport is a direct child of the area, so it is known by its
            // parent. The window test comes first and ends the walk at the latest there.
            const bool clips = clip->isWindow() || qobject_cast<QAbstractScrollArea*>(clip->parentWidget());
            if (!clips)
                continue;
            // A widget 300 wide that starts at 900 in a clip 1100 wide ends at 1200 and is
            // reported as 100 past the edge.
            const int right = w->mapTo(clip, QPoint(w->width(), 0)).x();
            if (right > clip->width() + 1)
                found << QStringLiteral("past the edge by %1: ").arg(right - clip->width()) + describeWidget(w);
            // Only the nearest clip counts; what lies further out shows no more of the widget than
            // this one lets through.
            break;
        }
    }
    return found;
}

// Every screen of the window, in every state the screenshots show it, in the smallest window at
// the largest text: nothing scrolls sideways or is cut at the right.
void expectNothingCutIn(const char* language)
{
    ScreenRegistry::registerBuiltScreens();
    // The motion setting is shared by the whole process, so its old value is kept here and put
    // back after the loop.
    const bool reduced = Design::reduceMotion();
    Design::setReduceMotion(true);
    for (const auto& shot : ScreenRegistry::screenshots()) {
        // Settings, state and window are made anew for each shot, so nothing carries over to the
        // next. The window is declared after the state it refers to and is therefore destroyed
        // before it.
        SettingsStore settings{QString()};
        settings.setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(language));
        settings.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState state(settings, AppServices{});
        shot.fixture(state);
        // Set after the fixture, so that a text size chosen there cannot replace the largest one.
        state.setTextSize(DKTextSize::extraLarge);
        if (shot.target)
            state.navigate(*shot.target, NavigationSource::programmatic);
        MainWindow window(state);
        QWidget host;
        QWidget* root = window.centralWidget();
        // A gallery is laid out in a bare host of the same minimum size and measured there; the
        // main window then stays unshown.
        if (shot.gallery) {
            auto* layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(shot.gallery(state, &host));
            host.resize(MainWindow::kMinimumSize);
            host.show();
            root = &host;
        } else {
            window.resize(MainWindow::kMinimumSize);
            window.show();
        }
        settleEvents();
        QStringList cut = whatIsCut(root);
        // Dialogs are windows of their own and may not lie under the root, so they are searched
        // separately.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &window && top != &host && top->inherits("QDialog"))
                cut += whatIsCut(top);
        // An expectation, not an assertion: the remaining shots are still checked and the motion
        // setting is still restored.
        EXPECT_TRUE(cut.isEmpty()) << shot.name.toStdString() << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    }
    Design::setReduceMotion(reduced);
}

} // namespace

TEST(SmallWindowLargestText, NoScreenIsCutInGerman)
{
    expectNothingCutIn("de");
}

TEST(SmallWindowLargestText, NoScreenIsCutInEnglish)
{
    expectNothingCutIn("en");
}

// A new user opens the map's "App caches" source and its category, whose name is long: the
// header wraps it, and neither the files nor the empty state run off under a sideways scroll bar.
TEST(SmallWindowLargestText, TheMapOfACategoryWithALongNameStaysInTheWindow)
{
    ScreenRegistry::registerBuiltScreens();
    for (const char* language : {"de", "en"})
        for (const bool withFiles : {true, false}) {
            SCOPED_TRACE(std::string(language) + (withFiles ? " with files" : " empty"));
            SettingsStore settings{QString()};
            settings.setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(language));
            settings.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
            AppState state(settings, AppServices{});
            MapScreens::fixture(state);
            std::vector<FSNodePtr> files;
            // Without files the category is created empty, which is the case that must bring up
            // the empty state below.
            if (withFiles)
                for (const char* name : {"org.gnome.Software", "thumbnails", "mesa_shader_cache"})
                    files.push_back(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/.cache/") + QLatin1String(name)),
                                                   QLatin1String(name), true, 400'000'000, std::nullopt, std::nullopt));
            StorageSource caches;
            caches.id = QStringLiteral("system-caches");
            caches.displayName = QStringLiteral("App-Caches");
            caches.categories.emplace_back(QStringLiteral("system.user-caches"), QStringLiteral("App-Caches (Library/Caches, .cache)"),
                                           RiskLevel::low, TrustLevel::verified, BenefitLevel::high, files, std::nullopt);
            // This is a copy, so the extended list has to be set back for the state to hold the
            // new source.
            auto sources = state.storageSources();
            sources.insert(sources.begin(), caches);
            state.setStorageSources(sources);
            state.setTextSize(DKTextSize::extraLarge);
            state.navigate(NavigationTarget::fromSection(AppSection::analyze), NavigationSource::programmatic);
            MainWindow window(state);
            window.resize(MainWindow::kMinimumSize);
            window.show();
            settleEvents();
            auto* map = window.detail()->findChild<TreemapView*>();
            ASSERT_NE(map, nullptr);
            // The source is opened before its category, using the same two ids given above.
            map->drillIntoSource(QStringLiteral("system-caches"));
            map->drillIntoCategory(QStringLiteral("system.user-caches"));
            settleEvents();
            ASSERT_NE(map->fileList(), nullptr);
            // Makes sure the intended state is the one being measured: the list with three files,
            // the empty state with none.
            EXPECT_EQ(map->fileList()->isShowingEmptyState(), !withFiles);
            const QStringList cut = whatIsCut(window.centralWidget());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n  ")).toStdString();
        }
}

#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "platform/DefaultApplication.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/LineClampLabel.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SymbolButton.h"
#include "ui/files/JunkView.h"
#include "ui/files/SimilarImagesView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

JunkItem item(const QString& path, const QString& category, qint64 size)
{
    return {QUuid::createUuid(), QUrl::fromLocalFile(path), QStringLiteral("junk.item.npm-cache.name"),
            QStringLiteral("junk.item.npm-cache.description"), category, RiskLevel::medium, size};
}

QStringList texts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        if (!l->isHidden())
            out << l->text();
    for (const LineClampLabel* l : w.findChildren<LineClampLabel*>())
        if (!l->isHidden())
            out << l->text();
    return out;
}

} // namespace

// A row moves exactly its item, recorded under its category as source and category, named in
// words; when the last item of the last category is gone the screen says the scan left nothing,
// not that there is no scan.
TEST(JunkView, RowCleanupAndWhatAnEmptiedResultSays)
{
    LanguageScope en("en");
    StateFixture f;
    struct Call {
        std::vector<CleanupItem> items;
        QString source, category, name;
    };
    auto call = std::make_shared<Call>();
    f.services.cleanup = [call](const std::vector<CleanupItem>& items, const QString& s, const QString& c, const QString& n) {
        *call = {items, s, c, n};
        CleanupOutcome out;
        for (const auto& i : items)
            out.trashed.push_back(i.url);
        return out;
    };
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    JunkCategory dev{QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"),
                     {item(QStringLiteral("/h/.npm/_cacache"), QStringLiteral("developer"), 3'000'000)}};
    s.setJunkStatuses({{dev.id, dev.displayName, dev.sfSymbol, SourceStatus::available()}});
    s.setJunkCategories({dev});
    JunkView view(s);
    ASSERT_EQ(view.screen().display, JunkModel::Display::list);
    EXPECT_FALSE(texts(view).filter("npm").isEmpty());
    for (const QString& t : texts(view))
        EXPECT_FALSE(t.startsWith("junk.")) << t.toStdString();
    ASSERT_EQ(view.cleanupButtons().size(), 1);

    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    view.cleanupButtons().front()->press();
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return s.junkCategories().empty(); }));
    ASSERT_EQ(call->items.size(), 1u);
    EXPECT_EQ(call->items[0].url, QUrl::fromLocalFile("/h/.npm/_cacache"));
    EXPECT_EQ(call->items[0].purpose, PathGuard::Purpose::general);
    EXPECT_EQ(call->source, "developer");
    EXPECT_EQ(call->category, "developer");
    EXPECT_FALSE(call->name.startsWith("junk."));

    ASSERT_TRUE(waitUntil([&] { return view.screen().display == JunkModel::Display::nothing; }));
    EXPECT_TRUE(texts(view).contains("No junk left"));
    EXPECT_FALSE(texts(view).contains("No scan yet"));
}

// A refused move says why on a line under the whole row: beside the button, in the row's narrow
// right column, it squeezed the name and path to a few letters.
TEST(JunkView, ARefusedMovesReasonGoesUnderTheWholeRow)
{
    LanguageScope de("de");
    StateFixture f;
    f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        out.failed.push_back({items.front().url, QStringLiteral("\"_cacache\" hat sich seit der Analyse geändert.")});
        return out;
    };
    AppState& s = f.make();
    s.setTextSize(DKTextSize::extraLarge);
    s.setLastScanDate(Date::now());
    JunkCategory dev{QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"),
                     {item(QStringLiteral("/h/.npm/_cacache"), QStringLiteral("developer"), 3'000'000)}};
    s.setJunkStatuses({{dev.id, dev.displayName, dev.sfSymbol, SourceStatus::available()}});
    s.setJunkCategories({dev});
    JunkView view(s);
    view.resize(640, 600);
    view.show();
    QCoreApplication::processEvents();
    auto* path = view.findChild<PathLabel*>();
    ASSERT_NE(path, nullptr);
    const int pathWidth = path->width();

    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    view.cleanupButtons().front()->press();
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return !view.cleanupButtons().front()->outcomeReasons().isEmpty(); }));
    QCoreApplication::processEvents();
    auto* outcome = view.findChild<CleanupOutcomeView*>();
    ASSERT_NE(outcome, nullptr);
    ASSERT_TRUE(outcome->isVisible());
    QWidget* row = path->parentWidget();
    const QRect outcomeInRow(outcome->mapTo(row, QPoint(0, 0)), outcome->size());
    EXPECT_GE(outcomeInRow.top(), path->geometry().bottom());
    EXPECT_GE(outcomeInRow.width(), row->width() * 9 / 10);
    EXPECT_EQ(path->width(), pathWidth) << "the path keeps its room";
}

// The junk screen's first texts write their figures as the shown language does, also on a system
// whose number settings belong to another language than its texts (German texts, English numbers):
// "19,0 MB" beside German words, never "19.0 MB". A process reads its system locale once, so the
// screen is built in a child started with that system locale and the language choice "System".
TEST(JunkView, FirstTextsWriteFiguresAsTheShownLanguageDoes)
{
    if (!qEnvironmentVariableIsSet("DROVENKEL_JUNK_LOCALE_CHILD")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DROVENKEL_JUNK_LOCALE_CHILD"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=JunkView.FirstTextsWriteFiguresAsTheShownLanguageDoes")});
        ASSERT_TRUE(child.waitForFinished(120'000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    ASSERT_EQ(QLocale::system().language(), QLocale::German);
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(".")) << "the system writes numbers the English way";
    StateFixture f; // no language stored: "System"
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setJunkCategories({{QStringLiteral("developer"), QStringLiteral("junk.category.developer"), QStringLiteral("terminal"),
                          {item(QStringLiteral("/h/.npm/_cacache"), QStringLiteral("developer"), 19'000'000)}}});
    JunkView view(s);
    const QStringList shown = texts(view);
    EXPECT_TRUE(shown.contains(QStringLiteral("Objekte"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("19,0 MB"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("19.0")).isEmpty()) << shown.join(QStringLiteral(" | ")).toStdString();
}

// The scan belongs to the state: a screen built while one runs shows its progress and can
// cancel it; a failed scan shows its message.
TEST(SimilarImagesView, ProgressCancelAndFailure)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    {
        SimilarImagesView fresh(s);
        EXPECT_NE(fresh.triggerButton(), nullptr);
        EXPECT_EQ(fresh.cancelButton(), nullptr);
        EXPECT_TRUE(fresh.groupViews().isEmpty());
        EXPECT_TRUE(fresh.resultsText().isEmpty());
    }
    s.setSimilarImagesHasRun(true);
    s.setIsScanningSimilarImages(true);
    SimilarImagesScanProgress p;
    p.phase = SimilarImagesScanProgress::Phase::Kind::analyzingImages;
    p.completed = 50;
    p.total = 200;
    s.setSimilarImagesProgress(p);
    SimilarImagesView view(s);
    EXPECT_EQ(view.triggerButton(), nullptr);
    ASSERT_NE(view.cancelButton(), nullptr);
    EXPECT_DOUBLE_EQ(view.screen().fraction, 0.2);
    EXPECT_TRUE(texts(view).contains("Analysing images: 50 of 200"));

    p.phase = SimilarImagesScanProgress::Phase::failed(QStringLiteral("The pictures could not be read."));
    s.setSimilarImagesProgress(p);
    s.setIsScanningSimilarImages(false);
    view.rebuild();
    EXPECT_NE(view.triggerButton(), nullptr);
    EXPECT_EQ(view.screen().results, SimilarImagesModel::Results::failed);
    EXPECT_TRUE(texts(view).contains("The pictures could not be read."));
    EXPECT_FALSE(texts(view).contains("No similar images found"));
}

// A group of two shows its count, its saving and one divider's worth of rows; collapsing
// removes the rows and expanding builds them again.
TEST(SimilarImagesView, GroupCollapsesAndExpands)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // Files that are there but are no pictures.
    QTemporaryDir dir;
    const auto entry = [&](const char* name, qint64 size) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        SimilarImageEntry e;
        e.id = QUuid::createUuid();
        e.url = QUrl::fromLocalFile(file.fileName());
        e.fileSize = size;
        return e;
    };
    SimilarImageGroupView group(s, *SimilarImageGroup::make(QUuid::createUuid(), {entry("a.jpg", 2'000'000), entry("b.jpg", 1'000'000)}));
    EXPECT_TRUE(group.isExpanded());
    ASSERT_EQ(group.rows().size(), 2);
    EXPECT_TRUE(texts(group).contains("2 similar images"));
    EXPECT_TRUE(group.subtitleText().contains("1.00 MB"));
    // A file that cannot be decoded keeps the placeholder.
    settle();
    EXPECT_FALSE(group.rows().front()->thumbnail()->hasThumbnail());
    // The chevron points up while the group is open, down while it is closed.
    EXPECT_EQ(group.toggleButton()->accessibleName(), "Collapse");
    EXPECT_EQ(group.toggleButton()->symbol(), "chevron.up");
    group.toggleButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(group.isExpanded());
    EXPECT_EQ(group.toggleButton()->accessibleName(), "Expand");
    EXPECT_EQ(group.toggleButton()->symbol(), "chevron.down");
    group.toggleExpanded();
    EXPECT_EQ(group.rows().size(), 2);

    // Open and show: the file manager first, then the default application.
    std::vector<QString> calls;
    PathActions::setRevealer([&](const QUrl& u) { calls.push_back("reveal " + u.fileName()); return true; });
    setDefaultApplicationHook([&](const QUrl& u) { calls.push_back("open " + u.fileName()); return true; });
    group.rows().front()->openButton()->click();
    group.rows().front()->infoButton()->click();
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    PathActions::setRevealer({});
    setDefaultApplicationHook({});
    const QString first = group.rows().front()->entry().url.fileName();
    EXPECT_EQ(calls, (std::vector<QString>{"open " + first, "reveal " + first, "open " + first}));
}

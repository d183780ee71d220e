/*
 * Checks that texts follow the window's language and the true state of a scan, even where the data
 * behind them was stored in another language. The first test walks through the packs of the shared
 * knowledge base and compares the rows of each sheet with the pack's own strings, then looks at
 * the help's list. The second maps stored phase labels to the titles shown for them, with the
 * language passed as a locale. The third builds the map view with and without a finished scan and
 * reads the title of its empty sunburst.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapView.h"
#include "knowledge/ExplainQuestionKeys.h"
#include "knowledge/KnowledgeBase.h"
#include "ui/shared/ExplainViews.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shared/KnowledgeObjectsLoader.h"
#include "ui/scan/ScanMetricsModel.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using K = ExplainQuestionKeys;

// Every object of every bundled pack, opened in a sheet from an object resolved in the other
// language (as a stored scan result is): each question shows the text the pack keeps under
// that question's own field, in the window's language, and no text sits under two questions.
TEST(KnowledgeSheet, EveryQuestionShowsItsOwnFieldInTheWindowLanguage)
{
    const KnowledgeBase& base = KnowledgeBase::shared();
    for (const auto& [language, other] : {std::pair{"en", "de"}, std::pair{"de", "en"}}) {
        // The scope holds for the whole round, while the objects are resolved in the other
        // language, so a sheet that merely repeated what it was given would fail.
        LanguageScope scope(language);
        int objects = 0;
        for (const LoadedKnowledgePack& pack : base.packs()) {
            // at() throws for a missing key, so a pack without this language, or a text key
            // without an entry, ends the test instead of being compared with an empty text.
            const auto& strings = pack.localizations.at(QString::fromLatin1(language)).strings;
            for (const KnowledgeObjectDefinition& d : pack.document.objects) {
                const auto stale = base.object(d.id, QLocale(QString::fromLatin1(other)));
                ASSERT_TRUE(stale) << d.id.toStdString();
                KnowledgeObjectSheet sheet(*stale);
                // Keyed by question, so the order of the rows does not matter. A question without
                // a row gives an empty string from value() below.
                QMap<QString, QString> shown;
                for (const ExplainQuestionRow* row : sheet.content()->rows())
                    shown.insert(row->questionKey(), row->answer());
                const std::pair<const char*, QString> expected[] = {
                    {K::what, d.texts.what}, {K::why, d.texts.why},       {K::growth, d.texts.growth},
                    {K::normal, d.texts.normal}, {K::action, d.texts.action}, {K::impact, d.texts.impact},
                };
                // Starts afresh for each object: two objects may share a text, but the six
                // questions of one object need six different ones.
                QSet<QString> answers;
                for (const auto& [question, textKey] : expected) {
                    const QString want = strings.at(textKey);
                    EXPECT_EQ(shown.value(QString::fromLatin1(question)), want)
                        << language << " " << d.id.toStdString() << " " << question;
                    EXPECT_FALSE(answers.contains(want)) << d.id.toStdString() << ": one text under two questions";
                    answers.insert(want);
                }
                EXPECT_EQ(sheet.windowTitle(), strings.at(d.texts.displayName));
                ++objects;
            }
        }
        // Without this, a round in which no pack held an object would pass without having compared
        // anything.
        EXPECT_GT(objects, 0);
        // The help's list is in the window's language too.
        const auto all = KnowledgeObjectsLoader::loadAll().result();
        ASSERT_FALSE(all.empty());
        const auto& first = base.packs().front();
        const auto& def = first.document.objects.front();
        // Found by ID, so the check does not depend on the order in which the loader lists the
        // objects.
        const auto it = std::find_if(all.begin(), all.end(), [&](const KnowledgeObject& o) { return o.id == def.id; });
        ASSERT_NE(it, all.end());
        EXPECT_EQ(it->whatIsIt, first.localizations.at(QString::fromLatin1(language)).strings.at(def.texts.what));
    }
}

TEST(ScanMetrics, StoredPhaseLabelsAreShownInTheWindowLanguage)
{
    // Titles are translated both ways: Empfehlungen becomes Recommendations in English, and
    // Traversal becomes Durchlauf in German. A label already in the wanted language comes back
    // unchanged.
    const struct {
        QString stored;
        const char* language;
        QString shown;
    } cases[] = {
        {QStringLiteral("Große Dateien"), "en", QStringLiteral("Large files")},
        {QStringLiteral("Große Dateien").normalized(QString::NormalizationForm_D), "en", QStringLiteral("Large files")},
        {QStringLiteral("Datenmüll"), "en", QStringLiteral("Junk")},
        {QStringLiteral("Empfehlungen"), "en", QStringLiteral("Recommendations")},
        {QStringLiteral("Große Dateien"), "de", QStringLiteral("Große Dateien")},
        {QStringLiteral("Traversal"), "de", QStringLiteral("Durchlauf")},
        {QStringLiteral("Unbekannt"), "en", QStringLiteral("Unbekannt")}, // an older run's label, as stored
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanMetricsModel::phaseTitle(c.stored, QLocale(QString::fromLatin1(c.language))), c.shown)
            << c.stored.toStdString() << " in " << c.language;
}

// A finished scan that recognised no source is no missing map: the sunburst says what is true.
TEST(SunburstView, EmptyRingSaysWhetherAScanFoundNoKnownSource)
{
    LanguageScope scope("en");
    for (const bool scanned : {false, true}) {
        // A new fixture for each round, so the two rounds share no state.
        StateFixture f;
        // The mode has to be stored before the state and the view are built, as the view is
        // expected to have its sunburst from the start.
        f.defaults->setString(QStringLiteral("drovenkel.analyzeMode"), QStringLiteral("sunburst"));
        AppState& s = f.make();
        if (scanned) {
            // Date, root and one map node stand for a finished scan. No storage source is set, so
            // the ring stays empty although the map has a node of 1000 bytes.
            s.setLastScanDate(Date::now());
            s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/usr")));
            s.setStorageMapRootNodes({FSNode::create(QUrl::fromLocalFile(QStringLiteral("/usr/lib")), QStringLiteral("lib"), true,
                                                     1000, std::nullopt, std::nullopt)});
        }
        TreemapView view(s);
        ASSERT_NE(view.sunburst(), nullptr);
        ASSERT_NE(view.sunburst()->emptyState(), nullptr);
        // The cast gives nullptr for any other kind of widget, so the assert below comes before
        // the title is read.
        auto* empty = qobject_cast<EmptyStateView*>(view.sunburst()->emptyState());
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->titleText(),
                  scanned ? QStringLiteral("No known storage source in this folder") : QStringLiteral("No storage map yet"));
    }
}

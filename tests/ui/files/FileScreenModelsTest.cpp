/*
 * Checks how three file screens turn plain state into what they display: the junk list, the search
 * form with its result area, and the similar images scan. Each model is called with flags, counts
 * and values built in place, so no scan or search runs here. Much of it is about precedence, that
 * is, which message wins when several conditions hold at once. Translated texts are compared
 * inside a LanguageScope; where the wording is left open, the checks only make sure that no raw
 * translation key gets through.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/files/JunkModel.h"
#include "ui/files/SearchModel.h"
#include "ui/files/SimilarImagesModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// One category with an item for each size given; the running index keeps the item paths apart.
JunkCategory category(const QString& id, std::initializer_list<qint64> sizes)
{
    // The title key is the same whatever the id, so categories built here differ by id and items,
    // not by title.
    JunkCategory c{id, QStringLiteral("junk.category.system"), QStringLiteral("internaldrive"), {}};
    int i = 0;
    for (qint64 size : sizes)
        c.items.push_back({QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/j/%1/%2").arg(id).arg(i++)), QStringLiteral("x"),
                           {}, id, RiskLevel::low, size});
    return c;
}

FileSearchRule rule(FileSearchField field, FileSearchOperation op, const QString& value)
{
    // Starts from the model's own default rule so that whatever is not set below, such as the id
    // that removeRule looks for, is filled in as in the real form.
    FileSearchRule r = SearchModel::defaultRule();
    r.field = field;
    r.operation = op;
    r.value = value;
    return r;
}

} // namespace

// Store build, no scan, an empty or cleaned result and a list: each says what it is, and a
// category that could not be read is listed as such, never counted as clean.
TEST(JunkModel, DisplayTotalsAndUncheckedCategories)
{
    LanguageScope en("en");
    using D = JunkModel::Display;
    // Five items in two categories, 1,000,000 bytes each: the source of the 5,000,000 bytes and
    // the item count of 5 expected below.
    const std::vector<JunkCategory> five{category("a", {1'000'000, 1'000'000, 1'000'000}), category("b", {1'000'000, 1'000'000})};
    const JunkCategoryStatus unreadable{QStringLiteral("logs"), QStringLiteral("junk.category.logs"), {},
                                        SourceStatus::notOnThisSystem(QStringLiteral("junk.reason.noFolders"))};
    const JunkCategoryStatus fine{QStringLiteral("a"), QStringLiteral("junk.category.system"), {}, SourceStatus::available()};

    // The first flag decides before all else: with it off, the notice replaces even a finished
    // scan that has items.
    EXPECT_EQ(JunkModel::make(false, true, five, {}, QLocale()).display, D::notice);
    EXPECT_EQ(JunkModel::make(true, false, {}, {}, QLocale()).display, D::noScan);
    // An empty list may be reported as nothing found only because a status says the category was
    // available.
    EXPECT_EQ(JunkModel::make(true, true, {}, {fine}, QLocale()).display, D::nothing);
    // Without the analysis' statuses nothing says it looked.
    EXPECT_EQ(JunkModel::make(true, true, {}, {}, QLocale()).display, D::notChecked);

    // Only the category with an unavailable source is listed as unchecked; the available one is
    // not, and neither changes the totals.
    const JunkModel::Screen list = JunkModel::make(true, true, five, {fine, unreadable}, QLocale());
    EXPECT_EQ(list.display, D::list);
    EXPECT_EQ(list.totalSize, 5'000'000);
    EXPECT_EQ(list.itemCount, 5);
    // Stops the test on failure, because the following lines read the first element.
    ASSERT_EQ(list.unchecked.size(), 1u);
    EXPECT_EQ(list.unchecked[0].title, "Logs and crash reports");
    EXPECT_EQ(list.unchecked[0].status, "Not available on this system");
    EXPECT_FALSE(list.unchecked[0].reason.isEmpty());

    // A negative size adds nothing to the totals.
    EXPECT_EQ(JunkModel::make(true, true, {category("c", {-500, 700})}, {}, QLocale()).totalSize, 700);
    EXPECT_EQ(JunkModel::riskTone(RiskLevel::low), DKBadgeTone::success);
    EXPECT_EQ(JunkModel::riskTone(RiskLevel::medium), DKBadgeTone::warning);
    EXPECT_EQ(JunkModel::riskTone(RiskLevel::high), DKBadgeTone::danger);
}

TEST(SearchModel, NewFormRulesAndReset)
{
    // A fresh form already holds one blank rule. It cannot run and has no preview, and its single
    // rule cannot be removed.
    SearchModel::Form form;
    ASSERT_EQ(form.rules.size(), 1u);
    EXPECT_EQ(form.rules[0].field, FileSearchField::name);
    EXPECT_EQ(form.rules[0].operation, FileSearchOperation::contains);
    EXPECT_TRUE(form.rules[0].value.isEmpty());
    EXPECT_FALSE(SearchModel::canRun(form));
    EXPECT_TRUE(SearchModel::preview(form).isEmpty());
    EXPECT_FALSE(SearchModel::canRemoveRule(form));

    // Blanks and line breaks are no query; a blank rule stays in the builder.
    form.text = QStringLiteral("  \n\t ");
    form.rules[0].value = QStringLiteral("   ");
    EXPECT_FALSE(SearchModel::canRun(form));
    EXPECT_TRUE(SearchModel::preview(form).isEmpty());
    // The blank rule is still carried into the query, although it is not enough to make the form
    // runnable.
    EXPECT_EQ(SearchModel::query(form).rules.size(), 1u);

    SearchModel::addRule(form);
    SearchModel::addRule(form);
    // The ids are copied first, since removing a rule shifts the later ones to other positions.
    // Removing the middle one then shows that rules are found by id and that the order of the rest
    // holds.
    const QUuid first = form.rules[0].id, second = form.rules[1].id, third = form.rules[2].id;
    SearchModel::removeRule(form, second);
    ASSERT_EQ(form.rules.size(), 2u);
    EXPECT_EQ(form.rules[0].id, first);
    EXPECT_EQ(form.rules[1].id, third);
    SearchModel::removeRule(form, third);
    SearchModel::removeRule(form, first); // the last rule stays
    EXPECT_EQ(form.rules.size(), 1u);

    // Each field is moved off its default so that the reset has something to undo. The query goes
    // back to a fresh form, while the export format and its message are kept.
    form.exportFormat = ExportFormat::csv;
    form.exportMessage = QStringLiteral("a.csv");
    form.caseSensitive = true;
    form.combination = FileSearchCombination::any;
    form.text = QStringLiteral("x");
    SearchModel::reset(form);
    EXPECT_TRUE(form.text.isEmpty());
    EXPECT_EQ(form.rules.size(), 1u);
    EXPECT_EQ(form.combination, FileSearchCombination::all);
    EXPECT_FALSE(form.caseSensitive);
    EXPECT_EQ(form.exportFormat, ExportFormat::csv);
    EXPECT_EQ(form.exportMessage, QStringLiteral("a.csv"));
}

TEST(SearchModel, PreviewLines)
{
    struct Case {
        bool caseSensitive;
        FileSearchCombination combination;
        bool secondRule;
        QString expected;
    };
    // The free text is matched against name or path and is joined to the rules with AND. The
    // combination applies only between rules, so `any` changes nothing with a single rule and
    // gives AND, then OR, with two. An exact rule is anchored with ^ and $, and the i flag appears
    // only when case is ignored.
    const std::vector<Case> cases{
        {false, FileSearchCombination::all, false, "name|path: /Rechnung/i  AND  extension: /^pdf$/i"},
        {true, FileSearchCombination::all, false, "name|path: /Rechnung/  AND  extension: /^pdf$/"},
        {true, FileSearchCombination::any, false, "name|path: /Rechnung/  AND  extension: /^pdf$/"},
        {true, FileSearchCombination::all, true, "name|path: /Rechnung/  AND  extension: /^pdf$/  AND  name: /2024/"},
        {true, FileSearchCombination::any, true, "name|path: /Rechnung/  AND  extension: /^pdf$/  OR  name: /2024/"},
    };
    for (const Case& c : cases) {
        SearchModel::Form form;
        form.text = QStringLiteral("Rechnung");
        // Replaces the blank rule that a new form starts with, so the preview holds only the rules
        // of the case.
        form.rules = {rule(FileSearchField::fileExtension, FileSearchOperation::exact, QStringLiteral("pdf"))};
        if (c.secondRule)
            form.rules.push_back(rule(FileSearchField::name, FileSearchOperation::contains, QStringLiteral("2024")));
        form.caseSensitive = c.caseSensitive;
        form.combination = c.combination;
        EXPECT_EQ(SearchModel::preview(form), c.expected);
        EXPECT_TRUE(SearchModel::canRun(form));
    }
}

TEST(SearchModel, ResultAreaErrorsAndFolders)
{
    using A = SearchModel::ResultArea;
    // No scan wins over a running or failed search; an error wins over the empty state.
    EXPECT_EQ(SearchModel::resultArea(false, true, true, 3, true), A::noScan);
    // A running search hides the error and the hits; they count again once the second flag is off.
    EXPECT_EQ(SearchModel::resultArea(true, true, true, 3, true), A::running);
    EXPECT_EQ(SearchModel::resultArea(true, false, true, 0, true), A::error);
    // The last flag tells a search that found nothing from one that has not been run yet.
    EXPECT_EQ(SearchModel::resultArea(true, false, false, 0, true), A::empty);
    EXPECT_EQ(SearchModel::resultArea(true, false, false, 2, true), A::results);
    // Before the first search no hits is no answer yet: the prompt, not "nothing found".
    EXPECT_EQ(SearchModel::resultArea(true, false, false, 0, false), A::prompt);
    EXPECT_EQ(SearchModel::resultArea(false, false, false, 0, false), A::noScan);

    LanguageScope de("de");
    EXPECT_EQ(SearchModel::errorMessage(FileSearchError::invalidRegularExpression(QStringLiteral("(")), true, QLocale()),
              "Ungültiger regulärer Ausdruck: (");
    // The second argument selects between two explanations for the same error. Only their
    // difference and the absence of a raw key are fixed here, not their wording.
    const QString on = SearchModel::errorMessage(FileSearchError::indexUnavailable(), true, QLocale());
    const QString off = SearchModel::errorMessage(FileSearchError::indexUnavailable(), false, QLocale());
    EXPECT_NE(on, off);
    EXPECT_FALSE(on.startsWith("search."));
    EXPECT_FALSE(off.startsWith("search."));

    // The name is cut from the path, and the single byte and missing date play no part in the
    // folder path.
    const auto node = [](const QString& path) {
        return FSNode::create(QUrl::fromLocalFile(path), path.section('/', -1), false, 1, std::nullopt, std::nullopt);
    };
    // A file directly in the root has to give a slash, not the empty text left when its name is
    // cut off.
    EXPECT_EQ(SearchModel::folderPath(*node("/a.txt")), "/");
    // Spaces and umlauts come back as written, without percent encoding from the URL.
    EXPECT_EQ(SearchModel::folderPath(*node("/home/anna/Mein Ordner/Übung ä.pdf")), "/home/anna/Mein Ordner");
    // Compares the order as well as the content. The outer parentheses keep the macro from taking
    // the commas in the braces as separators between its arguments.
    EXPECT_EQ(SearchModel::exportFormats(), (std::vector<ExportFormat>{ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}));
}

TEST(SimilarImagesModel, StatesFractionsAndNotes)
{
    LanguageScope en("en");
    using Res = SimilarImagesModel::Results;
    using Kind = SimilarImagesScanProgress::Phase::Kind;
    // Sets `qualified` equal to the total, so a progress built here does not look as if images
    // were left out; the case with notes raises it by hand.
    const auto progress = [](SimilarImagesScanProgress::Phase phase, qint64 done, qint64 total) {
        SimilarImagesScanProgress p;
        p.phase = std::move(phase);
        p.completed = done;
        p.total = total;
        p.qualified = total;
        return p;
    };
    // Without a scan or a progress there is nothing to report, not even an empty result.
    EXPECT_EQ(SimilarImagesModel::make(false, false, std::nullopt, 0, QLocale()).results, Res::none);

    // Walking the folder: no progress yet.
    const auto walking = SimilarImagesModel::make(true, true, std::nullopt, 0, QLocale());
    EXPECT_TRUE(walking.isScanning);
    EXPECT_FALSE(walking.hasProgress);
    EXPECT_EQ(walking.results, Res::scanning);

    const auto analysing = SimilarImagesModel::make(true, true, progress(Kind::analyzingImages, 50, 200), 0, QLocale());
    // Analysis fills the first 80 percent of the bar: 50 of 200 is 0.25, and 0.25 * 0.8 = 0.2.
    // Clustering then starts at 0.8.
    EXPECT_DOUBLE_EQ(analysing.fraction, 0.2);
    EXPECT_EQ(analysing.progressText, "Analysing images: 50 of 200");
    // A total of zero must give 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(SimilarImagesModel::make(true, true, progress(Kind::analyzingImages, 0, 0), 0, QLocale()).fraction, 0);
    EXPECT_DOUBLE_EQ(SimilarImagesModel::make(true, true, progress(Kind::clustering, 0, 0), 0, QLocale()).fraction, 0.8);

    EXPECT_EQ(SimilarImagesModel::make(false, true, progress(Kind::done, 3, 3), 2, QLocale()).results, Res::groups);
    // The same finished phase reads differently by its group count: two give groups, zero gives no
    // groups. A cancelled scan without groups is not passed off as having found none.
    EXPECT_EQ(SimilarImagesModel::make(false, true, progress(Kind::done, 3, 3), 0, QLocale()).results, Res::noGroups);
    EXPECT_EQ(SimilarImagesModel::make(false, true, progress(Kind::cancelled, 1, 3), 0, QLocale()).results, Res::cancelled);

    // A failure shows its message, never "no results".
    const auto failed = SimilarImagesModel::make(
        false, true, progress(SimilarImagesScanProgress::Phase::failed(QStringLiteral("disk on fire")), 1, 3), 0, QLocale());
    EXPECT_EQ(failed.results, Res::failed);
    EXPECT_EQ(failed.failure, "disk on fire");

    // What a finished scan left out is said.
    SimilarImagesScanProgress capped = progress(Kind::done, 5000, 5000);
    // One image more than the 5000 analysed. Together with the unreadable files and the expired
    // time budget this makes three separate reasons, and one note is expected for each.
    capped.qualified = 5001;
    capped.unreadable = 2;
    capped.timeBudgetExpired = true;
    const auto notes = SimilarImagesModel::make(false, true, capped, 1, QLocale()).notes;
    ASSERT_EQ(notes.size(), 3);
    // The grouping separator depends on the default locale, so both spellings are accepted.
    EXPECT_TRUE(notes[0].contains("5,000") || notes[0].contains("5000"));
    for (const QString& n : notes)
        EXPECT_FALSE(n.startsWith("similarimages."));
}

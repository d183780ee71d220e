/*
 * Runs the file search over small in-memory trees and over flat index entries, and compares the
 * hits by name and order. The helpers build queries and rules, sampleTree gives the folder tree
 * that several tests share, and names turns hits into a list, so a wrong ranking fails just as a
 * wrong hit does. Tree and index search follow the same scheme: text and rules select files,
 * larger files come first, and the limit keeps the head of that order. The last tests cover
 * searches that end early, through an invalid pattern or a stop request.
 */
#include "MemoryTree.h"

#include "analysis/files/FileSearchEngine.h"
#include "core/CancellationError.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::memtree;

namespace {

using F = FileSearchField;
using O = FileSearchOperation;

// The defaults describe a search that ignores case, has no rules and would need all of them to
// match, so a case spells out only what differs.
FileSearchQuery query(const QString& text, std::vector<FileSearchRule> rules = {},
                      FileSearchCombination combination = FileSearchCombination::all, bool caseSensitive = false)
{
    return {text, std::move(rules), combination, caseSensitive};
}

FileSearchRule rule(F field, O operation, const QString& value) { return {newUuid(), field, operation, value}; }

// Keeps the order of the hits, so comparing two lists also checks the sorting.
QStringList names(const std::vector<FSNodePtr>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n->name();
    return out;
}

// Reads the literals as UTF-8, which expected names such as über.txt need.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

// /home/u with Reports {q1.pdf 300, Q2.PDF 100, notes 50}, Fotos {report-cover.jpg 200,
// holiday.jpg 200, empty-report/}, link.pdf (a further hard link) and über.txt 10.
FSNodePtr sampleTree()
{
    FSNodePtr home = root(QStringLiteral("/home/u"));
    // The order of adding matters: one test reaches q1.pdf as the first child of the first child,
    // and the order of equal sizes depends on which sibling came first.
    FSNode* reports = dir(home.get(), "Reports");
    file(reports, "q1.pdf", 300);
    file(reports, "Q2.PDF", 100);
    file(reports, "notes", 50);
    FSNode* photos = dir(home.get(), "Fotos");
    // Both photos have 200 bytes, so only the walk's order can decide between them. The walk meets
    // the last child first, which puts holiday.jpg ahead of report-cover.jpg.
    file(photos, "report-cover.jpg", 200);
    file(photos, "holiday.jpg", 200);
    // A folder whose own name holds the searched text but which has no files: it must not turn up
    // as a hit.
    dir(photos, "empty-report");
    // With 0 bytes the link sorts behind über.txt with its 10, yet it still counts as a hit for
    // its name and extension.
    file(home.get(), "link.pdf", 0)->setHardlinkDuplicate(true);
    file(home.get(), "über.txt", 10);
    sumSizes(home.get());
    return home;
}

std::vector<FSNodePtr> search(const FSNodePtr& tree, const FileSearchQuery& q, int limit = 500)
{
    return FileSearchEngine::search(tree, q, limit);
}

} // namespace

TEST(FileSearchEngine, TreeSearchByTextAndRules)
{
    const FSNodePtr tree = sampleTree();
    // This rule also finds Q2.PDF, because the extension is compared in lower case. Likewise
    // startsQ meets Q2.PDF as long as the query ignores case.
    const auto pdf = rule(F::fileExtension, O::exact, QStringLiteral("pdf"));
    const auto startsQ = rule(F::name, O::beginsWith, QStringLiteral("q"));
    const auto jpg = rule(F::fileExtension, O::exact, QStringLiteral("jpg"));
    // Each row gives a query, a limit and the names expected in order. For example, "report"
    // selects q1.pdf 300, report-cover.jpg 200, Q2.PDF 100 and notes 50, three of them through the
    // folder Reports; a limit of 2 leaves the first two. Case-sensitive, the folder's capital R no
    // longer matches and only report-cover.jpg remains. With startsQ and jpg, "any" gives two PDFs
    // and two photos, while "all" gives nothing, since no file here satisfies both.
    const struct {
        const char* name;
        FileSearchQuery query;
        int limit;
        QStringList expected;
    } cases[] = {
        // A text in a folder's name matches everything below it; folders are never results.
        {"text in folders", query(QStringLiteral("REPORT")), 500, list({"q1.pdf", "report-cover.jpg", "Q2.PDF", "notes"})},
        {"limit keeps the largest", query(QStringLiteral("report")), 2, list({"q1.pdf", "report-cover.jpg"})},
        {"limit 0", query(QStringLiteral("report")), 0, {}},
        {"negative limit", query(QStringLiteral("report")), -3, {}},
        {"case-sensitive", query(QStringLiteral("report"), {}, FileSearchCombination::all, true), 500, list({"report-cover.jpg"})},
        // Equal sizes keep the walk's order, which meets the last child first.
        {"ties", query(QStringLiteral(".jpg")), 500, list({"holiday.jpg", "report-cover.jpg"})},
        // The root's own path counts; the further hard link (size 0) comes last.
        {"text in the root's path", query(QStringLiteral("HOME/u")), 500,
         list({"q1.pdf", "holiday.jpg", "report-cover.jpg", "Q2.PDF", "notes", "über.txt", "link.pdf"})},
        {"text across folders", query(QStringLiteral("u/reports/q")), 500, list({"q1.pdf", "Q2.PDF"})},
        {"text without a match", query(QStringLiteral("zzz")), 500, {}},
        {"extension rule", query({}, {pdf}), 500, list({"q1.pdf", "Q2.PDF", "link.pdf"})},
        {"any rule", query({}, {startsQ, jpg}, FileSearchCombination::any), 500,
         list({"q1.pdf", "holiday.jpg", "report-cover.jpg", "Q2.PDF"})},
        {"all rules", query({}, {startsQ, jpg}), 500, {}},
        // The text must match as well, whatever the combination.
        {"text and any rule", query(QStringLiteral("report"), {startsQ, jpg}, FileSearchCombination::any), 500,
         list({"q1.pdf", "report-cover.jpg", "Q2.PDF"})},
        {"text fails, rule would match", query(QStringLiteral("holiday"), {startsQ}), 500, {}},
        {"no extension is the empty subject", query({}, {rule(F::fileExtension, O::contains, QStringLiteral("t"))}), 500,
         list({"über.txt"})},
        {"path rule", query({}, {rule(F::path, O::contains, QStringLiteral("/Fotos/"))}), 500,
         list({"holiday.jpg", "report-cover.jpg"})},
        {"blank rules and text", query(QStringLiteral(" "), {rule(F::name, O::regularExpression, QStringLiteral(" \t"))}), 500, {}},
        // Names are compared with Unicode case folding, in the text and in the patterns.
        {"unicode text", query(QStringLiteral("ÜBER")), 500, list({"über.txt"})},
        {"unicode pattern", query({}, {rule(F::name, O::regularExpression, QStringLiteral("^\\w+\\.TXT$"))}), 500,
         list({"über.txt"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(search(tree, c.query, c.limit)), c.expected) << c.name;

    // Results are the tree's own nodes.
    const auto hits = search(tree, query(QStringLiteral("q1")));
    ASSERT_EQ(hits.size(), 1u);
    // Compares pointers, not names, so a copy of the node would fail.
    EXPECT_EQ(hits[0].get(), tree->children()[0]->children()[0].get());

    // A plain text still meets names whose non-ASCII letters fold to it (the Kelvin sign to k),
    // in files and in folders.
    FSNodePtr other = root(QStringLiteral("/data"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // of "elvin" is one.
    file(other.get(), "\xe2\x84\xaa" "elvin.log", 5);
    file(dir(other.get(), "\xe2\x84\xaa" "iste"), "a.txt", 5);
    EXPECT_EQ(names(search(other, query(QStringLiteral("kelvin")))), list({"\u212Aelvin.log"}));
    // Only the folder's name folds to the text; a.txt is found through its path.
    EXPECT_EQ(names(search(other, query(QStringLiteral("KISTE")))), list({"a.txt"}));
    // With case respected nothing is folded, so the Kelvin sign and "k" are different letters.
    EXPECT_TRUE(search(other, query(QStringLiteral("kelvin"), {}, FileSearchCombination::all, true)).empty());
}

TEST(FileSearchEngine, IndexSearch)
{
    // Two entries share the size 300, so the result also shows that ties keep the order of the
    // entries: q1.pdf before Big.PDF.
    const std::vector<FileSearchEngine::IndexedFile> entries = {
        {u"/home/u/Reports/q1.pdf", 300}, {u"/home/u/Docs/Big.PDF", 300}, {u"/home/u/a.TXT", 5}, {u"/home/u/noext", 7}};
    EXPECT_EQ(names(FileSearchEngine::searchIndex(entries, query(QStringLiteral("u/")), 500)),
              list({"q1.pdf", "Big.PDF", "noext", "a.TXT"}));
    // The text is found in the folder part of the path, not in the file's name.
    EXPECT_EQ(names(FileSearchEngine::searchIndex(entries, query(QStringLiteral("docs")), 500)), list({"Big.PDF"}));

    // The extension subject is lower case, so a case-sensitive rule in capitals finds nothing.
    const auto upper = rule(F::fileExtension, O::exact, QStringLiteral("PDF"));
    EXPECT_TRUE(FileSearchEngine::searchIndex(entries, query({}, {upper}, FileSearchCombination::all, true), 500).empty());
    EXPECT_EQ(FileSearchEngine::searchIndex(entries, query({}, {upper}), 500).size(), 2u);
    EXPECT_TRUE(FileSearchEngine::searchIndex(entries, query(QStringLiteral("u/")), 0).empty());

    const auto hits = FileSearchEngine::searchIndex(entries, query(QStringLiteral("big")), 500);
    ASSERT_EQ(hits.size(), 1u);
    // The hit is a file node made from the entry's path and size; its extension is in lower case
    // although the path ends in "PDF".
    EXPECT_EQ(hits[0]->path(), QStringLiteral("/home/u/Docs/Big.PDF"));
    EXPECT_EQ(hits[0]->size(), 300);
    EXPECT_EQ(hits[0]->fileExtension(), QStringLiteral("pdf"));
    EXPECT_FALSE(hits[0]->isDirectory());
}

TEST(FileSearchEngine, BadPatternsFailBeforeAnyFileAndSlowOnesCountAsNoMatch)
{
    const FSNodePtr tree = sampleTree();
    // The first rule is valid and the other two are not. The error must name "([", the first that
    // fails, and not "*x".
    const auto bad = query(QStringLiteral("report"), {rule(F::name, O::regularExpression, QStringLiteral("q")),
                                                      rule(F::name, O::regularExpression, QStringLiteral("([")),
                                                      rule(F::path, O::regularExpression, QStringLiteral("*x"))});
    try {
        search(tree, bad);
        ADD_FAILURE() << "no error";
    } catch (const FileSearchError& e) {
        EXPECT_EQ(e, FileSearchError::invalidRegularExpression(QStringLiteral("([")));
    }
    std::vector<FileSearchEngine::IndexedFile> none;
    // With no entries there is nothing to match, so the error can only come from compiling the
    // patterns up front.
    EXPECT_THROW(FileSearchEngine::searchIndex(none, bad, 500), FileSearchError);

    // A pattern that backtracks without end hits the engine's match limit: no match, no error.
    FSNodePtr home = root(QStringLiteral("/home/u"));
    // Forty times "a" can be cut into groups in 2^39 ways, and the "!" after them makes each one
    // fail against the "$" of the pattern below.
    file(home.get(), (QString(40, QLatin1Char('a')) + QStringLiteral("!.txt")).toUtf8().constData(), 1);
    const auto runaway = rule(F::name, O::regularExpression, QStringLiteral("^(a+)+$"));
    const auto txt = rule(F::fileExtension, O::exact, QStringLiteral("txt"));
    EXPECT_TRUE(search(home, query({}, {runaway})).empty());
    // The rule that gave up counts as a plain miss, so under "any" the extension rule still brings
    // the file in.
    EXPECT_EQ(search(home, query({}, {runaway, txt}, FileSearchCombination::any)).size(), 1u);
}

// A replaced search ends within the file it is at, however many files are left.
TEST(FileSearchEngine, StopsAtTheNextFile)
{
    std::stop_source stop;
    size_t read = 0;
    const QString path = QStringLiteral("/home/u/a.txt");
    // Stands in for a million entries without storing them, and asks for the stop from inside the
    // thousandth read, in the middle of the search.
    const auto entryAt = [&](size_t) {
        if (++read == 1000)
            stop.request_stop();
        return FileSearchEngine::IndexedFile{path, 1};
    };
    EXPECT_THROW(FileSearchEngine::searchIndexed(1'000'000, entryAt, query(QStringLiteral("a")), 500, stop.get_token()),
                 CancellationError);
    // At most one further entry may be read after the stop, out of the 999,000 that are left.
    EXPECT_LE(read, 1001u);

    // The token is already stopped here, so the tree search has to throw although its tree is
    // tiny.
    EXPECT_THROW(FileSearchEngine::search(sampleTree(), query(QStringLiteral("a")), 500, stop.get_token()), CancellationError);
    EXPECT_TRUE(FileSearchEngine::search(sampleTree(), query(QStringLiteral(" ")), 500, stop.get_token()).empty())
        << "an empty query does nothing at all";
}

// The search's short cuts (literals of an expression tested first, the tree walked by several
// threads) against the plain rule: every file of the walk tested one by one with the whole
// expression, the matches sorted stably by size.

#include "MemoryTree.h"

#include "analysis/files/FileSearchEngine.h"
#include "analysis/files/PatternLiterals.h"
#include "core/CancellationError.h"
#include "platform/UuidText.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>

using namespace drovenkel;
using namespace drovenkel::memtree;

namespace {

using F = FileSearchField;
using O = FileSearchOperation;

std::vector<FSNodePtr> plainSearch(const FSNodePtr& root, const FileSearchQuery& query, int limit)
{
    if (query.isEmpty())
        return {};
    const QString text = query.text.trimmed();
    const Qt::CaseSensitivity cs = query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!query.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    std::vector<std::pair<F, QRegularExpression>> rules;
    for (const FileSearchRule& rule : query.activeRules())
        rules.emplace_back(rule.field, QRegularExpression(rule.pattern(), options));
    std::vector<FSNodePtr> out;
    for (const FSNodePtr& leaf : root->leafNodes()) {
        if (leaf->isDirectory())
            continue;
        if (!text.isEmpty() && !leaf->name().contains(text, cs) && !leaf->path().contains(text, cs))
            continue;
        bool any = false;
        bool all = true;
        for (const auto& [field, expression] : rules) {
            const QString subject = field == F::name   ? leaf->name()
                                    : field == F::path ? leaf->path()
                                                       : leaf->fileExtension().value_or(QString());
            const bool hit = expression.match(subject).hasMatch();
            any = any || hit;
            all = all && hit;
        }
        if (!rules.empty() && !(query.combination == FileSearchCombination::any ? any : all))
            continue;
        out.push_back(leaf);
    }
    std::stable_sort(out.begin(), out.end(), [](const FSNodePtr& a, const FSNodePtr& b) { return a->size() > b->size(); });
    out.resize(std::min(out.size(), static_cast<size_t>(std::max(limit, 0))));
    return out;
}

// Pieces of names: ASCII words in both cases, letters that fold to ASCII ones (the Kelvin sign
// to "k", the long s to "s"), other non-ASCII letters and a byte that is no UTF-8.
const std::vector<std::string> kPieces = {"f00", "f0013", "7", "3", "0", "report", "Report", "REPORT", "txt", "TXT",
                                          "md", "notes", "a", "b", "k", "K", "s", "x", "-", " ", ".", "_",
                                          "\xe2\x84\xaa", "\xc5\xbf", "\xc3\xbc", "\xc3\x9c", "\xff", "(", "[1]"};
const std::vector<std::string> kExtensions = {".txt", ".md", ".MD", ".Txt", "", ".pdf", ".tar.gz", ".k"};

struct Generator {
    std::mt19937 random;

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    std::string name()
    {
        std::string out;
        for (size_t n = 1 + below(3); n > 0; --n)
            out += kPieces[below(kPieces.size())];
        if (chance(40))
            out += std::to_string(below(100));
        return out;
    }

    void fill(FSNode* folder, int depth)
    {
        // Some folders are wide, so that the threads cut them into pieces.
        const size_t count = depth == 0 ? 40 : chance(3) ? 120 : below(8);
        for (size_t i = 0; i < count; ++i) {
            if (depth < 4 && chance(depth == 0 ? 60 : 25)) {
                fill(dir(folder, (name() + std::to_string(i)).c_str()), depth + 1);
            } else {
                // Few sizes, so that many matches tie and their order shows.
                static constexpr qint64 sizes[] = {0, 1, 2, 5, 100};
                file(folder, (name() + std::to_string(i) + kExtensions[below(kExtensions.size())]).c_str(),
                     sizes[below(std::size(sizes))]);
            }
        }
    }

    // An expression from a small grammar; most hold literals, some do not.
    QString expression(int depth = 0)
    {
        QString out;
        for (size_t n = 1 + below(3); n > 0; --n) {
            QString atom;
            switch (below(depth < 2 ? 10 : 7)) {
            case 0:
            case 1:
            case 2: atom = escapedPattern(QString::fromUtf8(kPieces[below(kPieces.size())])); break;
            case 3: atom = QStringLiteral("[0-3]"); break;
            case 4: atom = QStringLiteral("\\d"); break;
            case 5: atom = QStringLiteral("."); break;
            case 6: atom = QStringLiteral("\\.md"); break;
            case 7: atom = QStringLiteral("(") + expression(depth + 1) + QStringLiteral("|") + expression(depth + 1) + QStringLiteral(")"); break;
            case 8: atom = QStringLiteral("(?:") + expression(depth + 1) + QStringLiteral(")"); break;
            default: atom = QStringLiteral("(?=") + expression(depth + 1) + QStringLiteral(")"); break;
            }
            // Groups repeat a bounded number of times only: nested unbounded repeats backtrack
            // for seconds in the plain rule, which runs without the compiled matcher.
            static const char* const quantifiers[] = {"", "", "", "?", "{2}", "{0,1}", "*", "+", "{1,}"};
            const size_t choices = atom.startsWith(QLatin1Char('(')) ? 6 : std::size(quantifiers);
            out += atom + QLatin1String(quantifiers[below(choices)]);
        }
        if (depth == 0 && chance(20))
            out = QStringLiteral("^") + out;
        if (depth == 0 && chance(20))
            out += QStringLiteral("$");
        if (depth == 0 && chance(10))
            out = QStringLiteral("(?i)") + out;
        return out;
    }

    FileSearchRule rule()
    {
        static const F fields[] = {F::name, F::name, F::path, F::fileExtension};
        static const O operations[] = {O::contains, O::beginsWith, O::endsWith, O::exact,
                                       O::regularExpression, O::regularExpression, O::regularExpression};
        const O operation = operations[below(std::size(operations))];
        const QString value = operation == O::regularExpression ? expression() : QString::fromUtf8(kPieces[below(kPieces.size())]);
        return {newUuid(), fields[below(std::size(fields))], operation, value};
    }

    FileSearchQuery query(const FSNodePtr& root)
    {
        FileSearchQuery q;
        if (chance(50)) {
            // A piece of a file's path, so that texts find something.
            const std::vector<FSNodePtr> leaves = root->leafNodes();
            const QString path = leaves[below(leaves.size())]->path();
            const qsizetype length = 1 + static_cast<qsizetype>(below(6));
            q.text = path.mid(static_cast<qsizetype>(below(static_cast<size_t>(path.size()))), length);
        } else if (chance(30)) {
            q.text = QString::fromUtf8(kPieces[below(kPieces.size())]);
        }
        for (size_t n = below(4); n > 0; --n)
            q.rules.push_back(rule());
        q.combination = chance(50) ? FileSearchCombination::all : FileSearchCombination::any;
        q.caseSensitive = chance(40);
        return q;
    }
};

QStringList describe(const std::vector<FSNodePtr>& nodes)
{
    QStringList out;
    for (const FSNodePtr& n : nodes)
        out << n->path() + QLatin1Char(' ') + QString::number(n->size());
    return out;
}

} // namespace

TEST(FileSearchEquivalence, SameHitsInTheSameOrderAsThePlainRule)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Generator g{std::mt19937(seed)};
        const FSNodePtr tree = root(seed % 2 ? QStringLiteral("/home/Report") : QStringLiteral("/data"));
        g.fill(tree.get(), 0);
        sumSizes(tree.get());
        for (int round = 0; round < 100; ++round) {
            const FileSearchQuery q = g.query(tree);
            const int limit = std::array{500, 3, 1, 0}[g.below(4)];
            std::vector<FSNodePtr> expected;
            try {
                expected = plainSearch(tree, q, limit);
            } catch (...) {
                ADD_FAILURE() << "the plain rule threw";
            }
            // Shared out at once, so that even these small trees are walked by several threads.
            const std::vector<FSNodePtr> found = FileSearchEngine::search(tree, q, limit, {}, {4, {}});
            if (found != expected || FileSearchEngine::search(tree, q, limit) != expected) {
                ADD_FAILURE() << "seed " << seed << " round " << round << ": " << qPrintable(FileSearchEngine::regexDescription(q))
                              << " case " << q.caseSensitive << " limit " << limit << "\nfound:    "
                              << qPrintable(describe(found).join(QStringLiteral(", "))) << "\nexpected: "
                              << qPrintable(describe(expected).join(QStringLiteral(", ")));
                return;
            }
        }
    }
}

TEST(FileSearchEquivalence, LiteralsEveryMatchHolds)
{
    const struct {
        const char* pattern;
        bool caseSensitive;
        std::vector<std::string> texts; // none: every name is tested
        bool ignoreCase;
    } cases[] = {
        {"f00[0-3]7\\.md$", true, {"f00", "7.md"}, false},
        {"f00[0-3]7\\.md$", false, {"f00", "7.md"}, true},
        {"Report", false, {"report"}, true},
        // Alternatives give only what they all hold.
        {"(report|reports)\\.txt", true, {"report", ".txt"}, false},
        {"foo\\.md|bar\\.md", true, {".md"}, false},
        {"a|b", true, {}, false},
        {"(abc|)x", true, {"x"}, false},
        // A quantifier that allows none drops its atom; one that needs one keeps it apart.
        {"ab?c", true, {"a", "c"}, false},
        {"ab*c", true, {"a", "c"}, false},
        {"ab+c", true, {"ab", "bc"}, false},
        {"ab{0}c", true, {"a", "c"}, false},
        {"ab{2,}c", true, {"ab", "bc"}, false},
        {"(?:abc)?d", true, {"d"}, false},
        {"(?:abc)+d", true, {"abc", "d"}, false},
        {"(?<name>abc)d", true, {"abc", "d"}, false},
        // Lookarounds and comments hold nothing of their own.
        {"(?=abc)x", true, {"x"}, false},
        {"(?<!abc)x", true, {"x"}, false},
        {"a(?#comment)b", true, {"a", "b"}, false},
        {"\\d+x\\w", true, {"x"}, false},
        {"[]x]y", true, {"y"}, false},
        {"[[:alpha:]\\]z]y", true, {"y"}, false},
        {"\\bword\\b", true, {"word"}, false},
        {"a.b", true, {"a", "b"}, false},
        {"\xc3\xbc" "ber", true, {"ber"}, false},
        // Turning case off anywhere makes every literal ignore case.
        {"Ab(?i)cd", true, {"ab", "cd"}, true},
        {"Ab(?-i:cd)", false, {"ab", "cd"}, true},
        // What is not read for certain gives no literal at all.
        {"(?x)a b", true, {}, false},
        {"\\Qa.b\\E", true, {}, false},
        {"(a)\\1", true, {}, false},
        {"x\\p{L}y", true, {}, false},
        {"\\x41bc", true, {}, false},
        {"a{,3}b", true, {}, false},
        {"(*ACCEPT)abc", true, {}, false},
        {"(?(1)a|b)c", true, {}, false},
        {"(?1)abc", true, {}, false},
    };
    for (const auto& c : cases) {
        const PatternLiterals literals = requiredLiterals(QString::fromUtf8(c.pattern), c.caseSensitive);
        std::vector<std::string> texts;
        for (const AsciiNeedle& n : literals.needles) {
            texts.push_back(n.text());
            EXPECT_EQ(n.ignoresCase(), c.ignoreCase) << c.pattern;
        }
        EXPECT_EQ(texts, c.texts) << c.pattern;
    }

    // A name that is not plain ASCII is never ruled out: "k" may stand as the Kelvin sign.
    const PatternLiterals k = requiredLiterals(u"k", false);
    EXPECT_FALSE(k.mayMatch(std::string_view("Report")));
    EXPECT_TRUE(k.mayMatch(std::string_view("KB")));
    EXPECT_TRUE(k.mayMatch(std::string_view("\xe2\x84\xaa" "B")));
    EXPECT_TRUE(k.mayMatch(QStringView(u"\u212AB")));
}

// The threads stop together when a newer search replaces this one.
TEST(FileSearchEquivalence, AStopEndsEveryThread)
{
    const FSNodePtr tree = root(QStringLiteral("/data"));
    for (int d = 0; d < 16; ++d) {
        FSNode* folder = dir(tree.get(), ("d" + std::to_string(d)).c_str());
        for (int f = 0; f < 200; ++f)
            file(folder, ("f" + std::to_string(f) + ".txt").c_str(), f);
    }
    std::stop_source stop;
    stop.request_stop();
    FileSearchQuery q;
    q.rules.push_back({newUuid(), F::name, O::regularExpression, QStringLiteral("^f1\\d\\.")});
    EXPECT_THROW(FileSearchEngine::search(tree, q, 500, stop.get_token(), {4, {}}), CancellationError);
    EXPECT_EQ(FileSearchEngine::search(tree, q, 500, {}, {4, {}}).size(), 16u * 10u);
}

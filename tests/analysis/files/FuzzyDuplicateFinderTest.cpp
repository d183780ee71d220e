/*
 * Checks a finder that groups files with similar names and sizes, using nodes made from bare paths
 * with nothing on disk. Small tables fix the normalised names, the grade of a pair and the places
 * left out. A slow all-pairs search written out here then yields the expected groups for random
 * input, and both results are compared value for value. That search borrows the finder's own name
 * normalising and grading, so those two rest on the tables.
 */
#include "MemoryTree.h"

#include "analysis/files/FuzzyDuplicateFinder.h"
#include "core/CancellationError.h"
#include "core/PathExtension.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace drovenkel;
using namespace drovenkel::memtree;

namespace {

FSNodePtr fileAt(const QString& path, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, {}, {});
}

std::vector<FuzzyDuplicateGroup> find(const std::vector<FSNodePtr>& nodes)
{
    return FuzzyDuplicateFinder().findFuzzyDuplicates(nodes);
}

QStringList paths(const FuzzyDuplicateGroup& g)
{
    QStringList out;
    for (const auto& m : g.members())
        out << m->path();
    return out;
}

// The search as first described: every pair in turn, bigram sets of texts rebuilt for each
// pair, scores in a map keyed by "i-j". Only for comparing results.
std::vector<std::tuple<QStringList, FuzzyConfidence, double, double>> referenceGroups(const std::vector<FSNodePtr>& nodes)
{
    // A text of one character has no bigram, so it stands for itself; otherwise two files called
    // a.png could not match. An empty text gives an empty set, which the caller rules out
    // beforehand.
    const auto bigrams = [](const QString& s) {
        QSet<QString> out;
        if (s.size() == 1)
            out.insert(s);
        for (qsizetype i = 0; i + 1 < s.size(); ++i)
            out.insert(s.mid(i, 2));
        return out;
    };
    std::map<QString, std::vector<FSNodePtr>> byExtension;
    for (const auto& n : nodes)
        if (!n->isDirectory() && n->size() >= 1 && !pathExtension(n->name()).isEmpty())
            byExtension[pathExtension(n->name()).toLower()].push_back(n);
    std::vector<std::tuple<QStringList, FuzzyConfidence, double, double>> out;
    for (auto& [ext, files] : byExtension) {
        if (files.size() > 2000)
            files.resize(2000);
        const size_t n = files.size();
        std::vector<size_t> parent(n);
        for (size_t i = 0; i < n; ++i)
            parent[i] = i;
        const auto root = [&](size_t x) {
            while (parent[x] != x)
                x = parent[x];
            return x;
        };
        std::map<QString, std::pair<double, double>> scores;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                if (files[i]->path() == files[j]->path())
                    continue;
                const double a = double(files[i]->size()), b = double(files[j]->size());
                const double ratio = std::min(a, b) / std::max(a, b);
                const QString ni = FuzzyDuplicateFinder::normalizedName(files[i]->name());
                const QString nj = FuzzyDuplicateFinder::normalizedName(files[j]->name());
                // Rejecting empty names keeps the union below from being empty, so the division is
                // defined. The size filter above does the same for the ratio.
                if (ratio < 0.8 || ni.isEmpty() || nj.isEmpty())
                    continue;
                const QSet<QString> bi = bigrams(ni), bj = bigrams(nj);
                const double sim = double((bi & bj).size()) / double((bi | bj).size());
                // Exactly 0.5 still links, and so does a size ratio of exactly 0.8.
                if (sim < 0.5)
                    continue;
                parent[root(i)] = root(j);
                scores[QStringLiteral("%1-%2").arg(i).arg(j)] = {sim, ratio};
            }
        std::map<size_t, std::vector<size_t>> sets;
        for (size_t i = 0; i < n; ++i)
            sets[root(i)].push_back(i);
        for (const auto& [r, positions] : sets) {
            if (positions.size() < 2)
                continue;
            // The group's values are the lowest among its directly linked pairs. Sizes 1000, 850
            // and 700 with equal names link as 0.85 and 0.8235; 1000 and 700 give 0.7, have no
            // score and do not lower the result, so the ratio is 0.8235.
            double sim = 1.0, ratio = 1.0;
            for (size_t x : positions)
                for (size_t y : positions)
                    if (const auto it = scores.find(QStringLiteral("%1-%2").arg(x).arg(y)); it != scores.end()) {
                        sim = std::min(sim, it->second.first);
                        ratio = std::min(ratio, it->second.second);
                    }
            QStringList members;
            for (size_t k = 0; k < positions.size() && k < 10; ++k)
                members << files[positions[k]]->path();
            out.emplace_back(members, fuzzyConfidence(ratio, sim), sim, ratio);
        }
    }
    return out;
}

} // namespace

TEST(FuzzyDuplicateFinder, NormalisedNames)
{
    // Runs of spaces inside a name are kept: in "Urlaub_2023 (1)" the blank and the opening
    // bracket give two, while the closing bracket's space is trimmed off the end. Only the last
    // extension is cut, so a.b.c gives "a b". The emoji's literal is split because its last hex
    // escape would otherwise take in the b as a further digit.
    const struct {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"Urlaub_2023 (1).JPG", "urlaub 2023  1"},
        {"Kopie von Bericht.pdf", "kopie von bericht"},
        {"___.png", ""},
        {"(1).png", "1"},
        {"Müller.txt", "m ller"},
        {"a.b.c", "a b"},
        {"a\xF0\x9F\x98\x80" "b.png", "a b"}, // one space for a character outside the basic plane
        {"\tREADME\t.md", "readme"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyDuplicateFinder::normalizedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.normalized)) << c.name;
}

TEST(FuzzyDuplicateFinder, PairsAndTheirGrade)
{
    // Bigram counts give the similarities: "bericht" has 6, all among the 7 of "bericht2", hence
    // 6/7; "rechnung" has 7 of the 10 in "rechnung  1", hence 0.7. At 6/7 the size ratio decides
    // the grade: 1.0 is high, 0.9 medium, 0.82 low, and 0.79 falls under the limit of 0.8. At 0.7
    // even equal sizes reach only medium.
    const struct {
        const char* a;
        qint64 sizeA;
        const char* b;
        qint64 sizeB;
        std::optional<FuzzyConfidence> grade; // none: no group
        double similarity;
    } cases[] = {
        {"Bericht.pdf", 1'000'000, "Bericht2.pdf", 1'000'000, FuzzyConfidence::high, 6.0 / 7.0},
        {"Bericht.pdf", 1'000'000, "Bericht2.pdf", 900'000, FuzzyConfidence::medium, 6.0 / 7.0},
        {"Bericht.pdf", 1'000'000, "Bericht2.pdf", 820'000, FuzzyConfidence::low, 6.0 / 7.0},
        {"Bericht.pdf", 1'000'000, "Bericht2.pdf", 790'000, std::nullopt, 0},
        {"Rechnung.pdf", 5000, "rechnung (1).pdf", 5000, FuzzyConfidence::medium, 0.7},
        {"a.txt", 10, "a.md", 10, std::nullopt, 0},
        {"IMG.JPG", 10, "img.jpg", 10, FuzzyConfidence::high, 1.0},
        {"___.png", 10, "!!!.png", 10, std::nullopt, 0},
        {"a.png", 10, "a.png", 10, FuzzyConfidence::high, 1.0}, // one character: the set of that character
        {"notes", 10, "notes", 10, std::nullopt, 0},             // no extension: never a candidate
        {"x.iso", 0, "x.iso", 0, std::nullopt, 0},              // empty files never link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The two folders differ so that rows with the same name twice still have two paths; in
        // one folder they would count as a single file.
        const auto groups = find({fileAt(QStringLiteral("/d1/") + QString::fromUtf8(c.a), c.sizeA),
                                  fileAt(QStringLiteral("/d2/") + QString::fromUtf8(c.b), c.sizeB)});
        if (!c.grade) {
            EXPECT_TRUE(groups.empty());
            continue;
        }
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].confidence(), *c.grade);
        EXPECT_DOUBLE_EQ(groups[0].nameSimilarity(), c.similarity);
        EXPECT_DOUBLE_EQ(groups[0].sizeRatio(), double(std::min(c.sizeA, c.sizeB)) / double(std::max(c.sizeA, c.sizeB)));
        EXPECT_EQ(paths(groups[0]).size(), 2);
    }

    // The same node twice is one file, not a pair.
    const FSNodePtr same = fileAt(QStringLiteral("/d/Bericht.pdf"), 100);
    // The third node is a separate object with the same path, so identity has to go by path and
    // not by pointer.
    EXPECT_TRUE(find({same, same, fileAt(QStringLiteral("/d/Bericht.pdf"), 100)}).empty());
}

// Twelve alike files: the group shows the first ten, its values take all twelve into account.
TEST(FuzzyDuplicateFinder, BigGroupsShowTenMembersButWeighAll)
{
    std::vector<FSNodePtr> nodes;
    for (int i = 0; i < 11; ++i)
        nodes.push_back(fileAt(QStringLiteral("/p/summerholiday%1.mov").arg(QChar('a' + i)), 1000));
    nodes.push_back(fileAt(QStringLiteral("/p/summerholidayz.mov"), 820));
    nodes.push_back(fileAt(QStringLiteral("/p/other.txt"), 820));
    const auto groups = find(nodes);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].members().size(), 10u);
    EXPECT_EQ(groups[0].members().front()->name(), QStringLiteral("summerholidaya.mov"));
    EXPECT_EQ(groups[0].members().back()->name(), QStringLiteral("summerholidayj.mov"));
    // 820 / 1000 comes from the z file, which is not among the members shown. Names differing in
    // the last letter share 12 of 14 bigrams, about 0.857, so it is the ratio that brings the
    // grade down to low.
    EXPECT_DOUBLE_EQ(groups[0].sizeRatio(), 0.82);
    EXPECT_EQ(groups[0].confidence(), FuzzyConfidence::low);
}

TEST(FuzzyDuplicateFinder, GroupsTouchingProtectedPlacesOrATrashAreDropped)
{
    const QString home = QDir::homePath();
    const char* const places[] = {
        "/private/var/folders/x/Bericht2.pdf",
        "/Users/a/.Trash/Bericht2.pdf",
        "/media/u/stick/.Trash-1000/files/Bericht2.pdf",
        "/media/u/stick/.Trash/1000/files/Bericht2.pdf",
    };
    for (const char* place : places) {
        // The second file pairs with the first, which lies in an ordinary folder, so the whole
        // group has to go for one member's place. The Foto pair must survive: "foto" has 3 of the
        // 6 bigrams of "foto  2", just the 0.5 needed.
        const auto groups = find({fileAt(QStringLiteral("/home/u/Bericht.pdf"), 100), fileAt(QString::fromUtf8(place), 100),
                                  fileAt(QStringLiteral("/home/u/Foto.jpg"), 100),
                                  fileAt(QStringLiteral("/home/u/Foto (2).jpg"), 100)});
        ASSERT_EQ(groups.size(), 1u) << place;
        EXPECT_EQ(groups[0].members()[0]->name(), QStringLiteral("Foto.jpg")) << place;
    }
    // The user's own Trash, wherever it is.
    const auto inHomeTrash = find({fileAt(home + QStringLiteral("/Bericht.pdf"), 100),
                                   fileAt(home + QStringLiteral("/.local/share/Trash/files/Bericht2.pdf"), 100)});
    EXPECT_TRUE(inHomeTrash.empty());
}

TEST(FuzzyDuplicateFinder, OnlyTheFirstTwoThousandOfAnExtensionAreCompared)
{
    std::vector<FSNodePtr> nodes;
    // 2000 names of three different symbols: no two share more than one of their two bigrams.
    const QString symbols = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    // Ascending positions make every name unique. Names with one common bigram reach 1/3, below
    // 0.5, so these files form no group among themselves and merely use up the limit.
    for (int x = 0; x < symbols.size() && nodes.size() < 2000; ++x)
        for (int y = x + 1; y < symbols.size() && nodes.size() < 2000; ++y)
            for (int z = y + 1; z < symbols.size() && nodes.size() < 2000; ++z)
                nodes.push_back(fileAt(QStringLiteral("/a/") + symbols[x] + symbols[y] + symbols[z] + QStringLiteral(".jpg"), 100));
    for (int i = 0; i < 500; ++i)
        nodes.push_back(fileAt(QStringLiteral("/b/%1/vacation.jpg").arg(i), 100));
    EXPECT_TRUE(find(nodes).empty());

    nodes.erase(nodes.begin(), nodes.begin() + 1000);
    EXPECT_EQ(find(nodes).size(), 1u) << "within the limit the copies are found";
}

// The finder compares each file's bigrams once and only pairs of close sizes; its groups are
// those of the plain all-pairs search.
TEST(FuzzyDuplicateFinder, SameGroupsAsThePlainSearch)
{
    // The fixed seed makes a failing round repeatable. Values are taken by remainder because the
    // library's distributions may differ between implementations.
    std::mt19937 rng(7);
    const QString letters = QStringLiteral("abc_ 1");
    const char* const extensions[] = {"pdf", "PDF", "jpg", "txt"};
    for (int round = 0; round < 20; ++round) {
        std::vector<FSNodePtr> nodes;
        const int count = 40 + int(rng() % 80);
        for (int i = 0; i < count; ++i) {
            QString name;
            const int length = 1 + int(rng() % 7);
            for (int k = 0; k < length; ++k)
                name += letters[int(rng() % letters.size())];
            const QString file = name + QLatin1Char('.') + QString::fromLatin1(extensions[rng() % 4]);
            // Sizes run from 700 to 1199, giving ratios on both sides of 0.8. With five folders
            // the same path can turn up twice, which exercises the rule for equal paths.
            nodes.push_back(fileAt(QStringLiteral("/r/%1/").arg(i % 5) + file, 700 + qint64(rng() % 500)));
        }
        auto expected = referenceGroups(nodes);
        std::vector<std::tuple<QStringList, FuzzyConfidence, double, double>> actual;
        for (const auto& g : find(nodes))
            actual.emplace_back(paths(g), g.confidence(), g.nameSimilarity(), g.sizeRatio());
        // The reference lists groups by extension and the finder by confidence, so both are sorted
        // first. Member order inside a group is left alone and must agree, as must the doubles
        // exactly.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected) << "round " << round;
    }
}

TEST(FuzzyDuplicateFinder, ResultIsOrderedByConfidenceAndStops)
{
    // The pairs grade low, high and medium in input order, so the order checked below cannot come
    // from the input. "liste" and "liste 1" share 4 of 6 bigrams.
    const auto groups = find({fileAt(QStringLiteral("/a/Bericht.pdf"), 1000), fileAt(QStringLiteral("/a/Bericht2.pdf"), 820),
                              fileAt(QStringLiteral("/a/Foto.jpg"), 1000), fileAt(QStringLiteral("/a/foto.jpg"), 1000),
                              fileAt(QStringLiteral("/a/Liste.txt"), 1000), fileAt(QStringLiteral("/a/Liste 1.txt"), 900)});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].confidence(), FuzzyConfidence::high);
    EXPECT_EQ(groups[1].confidence(), FuzzyConfidence::medium);
    EXPECT_EQ(groups[2].confidence(), FuzzyConfidence::low);
    EXPECT_TRUE(find({}).empty());

    std::stop_source stop;
    // The two nodes have the same path and would form no group anyway, so only the exception tells
    // a stopped search from an empty result.
    stop.request_stop();
    EXPECT_THROW(FuzzyDuplicateFinder().findFuzzyDuplicates(
                     {fileAt(QStringLiteral("/a/x.pdf"), 10), fileAt(QStringLiteral("/a/x.pdf"), 10)}, stop.get_token()),
                 CancellationError);
}

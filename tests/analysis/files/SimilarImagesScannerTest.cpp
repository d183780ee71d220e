#include "ImageFixtures.h"
#include "state/AppStateTestSupport.h"

#include "analysis/files/SimilarImagesClusterer.h"
#include "analysis/files/SimilarImagesScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Kind = SimilarImagesScanProgress::Phase::Kind;

namespace {

// Prints by the file's name: "a1.jpg" and "a2.jpg" look alike (same letter), "bad*" has no
// print, every call is counted, and a gate can hold the printing.
class FakePrinter final : public ImagePrinter {
public:
    mutable std::atomic<int> calls{0};
    std::shared_ptr<Gate> gate;
    bool unavailable = false;

    std::unique_ptr<Worker> makeWorker() const override { return std::make_unique<W>(*this); }

private:
    struct W final : Worker {
        explicit W(const FakePrinter& p) : printer(p) {}
        const FakePrinter& printer;
        std::optional<ImagePrint> print(const QByteArray& path) override
        {
            ++printer.calls;
            if (printer.unavailable)
                throw Unavailable("no helper");
            if (printer.gate)
                printer.gate->pass();
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            if (name.startsWith("bad"))
                return std::nullopt;
            return ImagePrint::ofImage(syntheticPhoto(name.at(0), QSize(96, 72)));
        }
    };
};

// A receiver collecting the records of one run.
struct Collector : QObject {
    std::vector<SimilarImagesScanProgress> records;
    bool ended() const
    {
        if (records.empty())
            return false;
        const Kind k = records.back().phase.kind();
        return k == Kind::done || k == Kind::cancelled || k == Kind::failed;
    }
    SimilarImagesScanner::Receiver receiver()
    {
        return [this](const SimilarImagesScanProgress& p) { records.push_back(p); };
    }
};

struct Fixture {
    QTemporaryDir tmp;
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::function<std::chrono::steady_clock::time_point()> clock;

    std::unique_ptr<SimilarImagesScanner> scanner()
    {
        return std::make_unique<SimilarImagesScanner>(
            SimilarImagesScanner::Dependencies{FeaturePrintCache(tmp.filePath("cache")), printer, clock});
    }
    // Real files (the cache stamps them), named as the fake printer reads them.
    std::vector<FSNodePtr> files(const QStringList& names)
    {
        std::vector<FSNodePtr> out;
        for (const QString& name : names) {
            const QString path = tmp.filePath(name);
            writeFile(path, QByteArray(1000 + name.size(), 'x'));
            out.push_back(FSNode::create(QUrl::fromLocalFile(path), name, false, 1000, std::nullopt,
                                         Date::fromSecondsSince1970(1700000000)));
        }
        return out;
    }
};

std::vector<std::tuple<Kind, qint64, qint64>> shape(const std::vector<SimilarImagesScanProgress>& records)
{
    std::vector<std::tuple<Kind, qint64, qint64>> out;
    for (const auto& r : records)
        out.emplace_back(r.phase.kind(), r.completed, r.total);
    return out;
}

std::vector<QStringList> groupNames(const SimilarImagesScanProgress& done)
{
    std::vector<QStringList> out;
    for (const SimilarImageGroup& g : done.groups) {
        QStringList names;
        for (const auto& m : g.members())
            names << m.url.fileName();
        names.sort();
        out.push_back(names);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(SimilarImagesClusterer, JoinsStrictlyBelowTheThresholdOnly)
{
    // Pairs of a small table: A–B 0.1, B–C 0.15, A–C 0.3; D–E exactly 0.2; E–F NaN; G has no print.
    const auto key = [](size_t i, size_t j) { return std::pair<size_t, size_t>(std::min(i, j), std::max(i, j)); };
    std::map<std::pair<size_t, size_t>, float> table{{{0, 1}, 0.1f}, {{1, 2}, 0.15f}, {{0, 2}, 0.3f},
                                                     {{3, 4}, 0.2f}, {{4, 5}, std::nanf("")}};
    const SimilarImagesClusterer::PairDistance distance = [&](size_t i, size_t j) -> std::optional<float> {
        if (i == 6 || j == 6)
            return std::nullopt;
        const auto it = table.find(key(i, j));
        return it == table.end() ? 0.9f : it->second;
    };
    const auto sets = SimilarImagesClusterer::cluster(7, distance, 0.2f);
    ASSERT_TRUE(sets);
    EXPECT_EQ(*sets, (std::vector<std::vector<size_t>>{{0, 1, 2}}));

    // Above 1.0 every printed pair joins, but a picture without a print never does.
    const auto wide = SimilarImagesClusterer::cluster(7, distance, 1.5f);
    EXPECT_EQ(*wide, (std::vector<std::vector<size_t>>{{0, 1, 2, 3, 4, 5}}));

    const std::vector<std::optional<ImagePrint>> prints{ImagePrint::ofImage(syntheticPhoto(1)), std::nullopt,
                                                        ImagePrint::ofImage(syntheticPhoto(2))};
    EXPECT_EQ(*SimilarImagesClusterer::cluster(prints, 1.5f), (std::vector<std::vector<size_t>>{{0, 2}}));

    // Grouping stops when asked, over the function or the prints.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(SimilarImagesClusterer::cluster(7, distance, 0.2f, stop.get_token()));
    EXPECT_FALSE(SimilarImagesClusterer::cluster(prints, 0.2f, stop.get_token()));
}

// Pages of text of one layout: each page groups with its own copies and with nothing else,
// not even through a chain of pages that look a little alike.
TEST(SimilarImagesClusterer, PagesOfOneLayoutGroupOnlyWithTheirCopies)
{
    QTemporaryDir dir;
    std::vector<std::optional<ImagePrint>> prints;
    std::vector<int> pageOf;
    for (int seed = 1; seed <= 12; ++seed) {
        const QImage page = syntheticTextPage(seed, 0);
        const QString original = dir.filePath(QStringLiteral("%1.png").arg(seed));
        const QString reencoded = dir.filePath(QStringLiteral("%1-q70.jpg").arg(seed));
        const QString smaller = dir.filePath(QStringLiteral("%1-half.jpg").arg(seed));
        ASSERT_TRUE(page.save(original, "PNG"));
        ASSERT_TRUE(page.save(reencoded, "JPEG", 70));
        ASSERT_TRUE(page.scaled(page.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(smaller, "JPEG", 85));
        for (const QString& path : {original, reencoded, smaller}) {
            prints.push_back(ImagePrint::ofFile(QFile::encodeName(path)));
            ASSERT_TRUE(prints.back());
            pageOf.push_back(seed);
        }
    }
    const auto sets = SimilarImagesClusterer::cluster(prints, 0.2f);
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets->size(), 12u);
    for (const auto& set : *sets) {
        ASSERT_EQ(set.size(), 3u);
        EXPECT_EQ(pageOf[set[0]], pageOf[set[1]]);
        EXPECT_EQ(pageOf[set[0]], pageOf[set[2]]);
    }
}

// Evenly set pages of one layout differ in nothing but their words, and invoices of one
// template only in a figure or two: each groups with its own copies (re-encoded, scaled, cropped
// by a few pixels) and with nothing else.
TEST(SimilarImagesClusterer, TypesetPagesAndFormsGroupOnlyWithTheirCopies)
{
    QTemporaryDir dir;
    std::vector<std::optional<ImagePrint>> prints;
    std::vector<int> documentOf;
    const auto addWithCopies = [&](const QImage& page, int document) {
        const QSize size = page.size();
        const struct {
            const char* name;
            QImage image;
            const char* format;
            int quality;
        } files[] = {
            {"png", page, "PNG", -1},
            {"q55.jpg", page, "JPEG", 55},
            {"scaled.jpg", page.scaled(size * 6 / 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "JPEG", 85},
            {"cropped.jpg", page.copy(3, 2, size.width() - 6, size.height() - 4), "JPEG", 90},
        };
        for (const auto& file : files) {
            const QString path = dir.filePath(QStringLiteral("%1.%2").arg(document).arg(QLatin1String(file.name)));
            ASSERT_TRUE(file.image.save(path, file.format, file.quality)) << qPrintable(path);
            prints.push_back(ImagePrint::ofFile(QFile::encodeName(path)));
            ASSERT_TRUE(prints.back()) << qPrintable(path);
            documentOf.push_back(document);
        }
    };
    for (int seed = 1; seed <= 6; ++seed)
        addWithCopies(syntheticTypesetPage(seed, seed <= 4 ? 2 : 3), seed);
    const std::vector<const char*> amounts{"1,250.00", "310.40", "87.15"};
    addWithCopies(syntheticForm("2024-00137", "2024-03-05", amounts), 100);
    addWithCopies(syntheticForm("2024-00842", "2024-03-05", amounts), 101); // another number only
    addWithCopies(syntheticForm("2024-00137", "2024-03-05", {"4,780.00", "310.40", "87.15"}), 102); // one amount
    addWithCopies(syntheticForm("2024-00138", "2024-04-11", {"960.00", "1,420.10", "55.00"}), 103);

    const auto sets = SimilarImagesClusterer::cluster(prints, 0.2f);
    ASSERT_TRUE(sets);
    std::map<int, std::vector<size_t>> expected;
    for (size_t i = 0; i < documentOf.size(); ++i)
        expected[documentOf[i]].push_back(i);
    std::vector<std::vector<size_t>> wanted;
    for (auto& [document, members] : expected)
        wanted.push_back(members);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(*sets, wanted);
}

TEST(SimilarImagesScanner, CandidatesByExtensionSizeAndCap)
{
    Fixture f;
    std::vector<FSNodePtr> nodes{
        FSNode::create(QUrl::fromLocalFile("/p/IMG_0001.JPG"), "IMG_0001.JPG", false, 10, {}, {}),
        FSNode::create(QUrl::fromLocalFile("/p/photo.jpe"), "photo.jpe", false, 10, {}, {}),
        FSNode::create(QUrl::fromLocalFile("/p/scan.bmp"), "scan.bmp", false, 10, {}, {}),
        FSNode::create(QUrl::fromLocalFile("/p/empty.png"), "empty.png", false, 0, {}, {}),
        FSNode::create(QUrl::fromLocalFile("/p/album.jpg"), "album.jpg", true, 10, {}, {}),
        FSNode::create(QUrl::fromLocalFile("/p/x.heic"), "x.heic", false, 10, {}, {}),
    };
    nodes.push_back(nodes[0]); // named twice: one picture
    qint64 qualified = 0;
    const auto picked = SimilarImagesScanner::candidates(nodes, &qualified);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0]->name(), "IMG_0001.JPG");
    EXPECT_EQ(picked[1]->name(), "x.heic");

    // The cap takes the first 5000 in order and says how many qualified.
    std::vector<FSNodePtr> many;
    for (int i = 0; i < 5003; ++i)
        many.push_back(FSNode::create(QUrl::fromLocalFile(QStringLiteral("/p/%1.png").arg(i)), {}, false, 5, {}, {}));
    const auto capped = SimilarImagesScanner::candidates(many, &qualified);
    EXPECT_EQ(capped.size(), 5000u);
    EXPECT_EQ(qualified, 5003);
    EXPECT_EQ(capped.back()->path(), "/p/4999.png");
}

TEST(SimilarImagesScanner, RecordsOfARun)
{
    Fixture f;
    auto scanner = f.scanner();
    {
        Collector c;
        scanner->scan({FSNode::create(QUrl::fromLocalFile("/p/a.txt"), "a.txt", false, 9, {}, {})}, 0.2f, &c, c.receiver());
        ASSERT_TRUE(waitUntil([&] { return c.ended(); }));
        EXPECT_EQ(shape(c.records), (std::vector<std::tuple<Kind, qint64, qint64>>{{Kind::collecting, 0, 0}, {Kind::done, 0, 0}}));
    }
    {
        Collector c;
        scanner->scan(f.files({"a1.jpg"}), 0.2f, &c, c.receiver());
        ASSERT_TRUE(waitUntil([&] { return c.ended(); }));
        EXPECT_EQ(shape(c.records),
                  (std::vector<std::tuple<Kind, qint64, qint64>>{{Kind::collecting, 0, 0}, {Kind::analyzingImages, 0, 1},
                                                                 {Kind::analyzingImages, 1, 1}, {Kind::clustering, 1, 1},
                                                                 {Kind::done, 1, 1}}));
        EXPECT_TRUE(c.records.back().groups.empty());
    }
}

// A picture without a print fails nothing: the others are still grouped, and the record
// says how many could not be read. Groups come largest first.
TEST(SimilarImagesScanner, BadPicturesAreLeftOutNotFatal)
{
    Fixture f;
    auto scanner = f.scanner();
    auto nodes = f.files({"a1.jpg", "bad.jpg", "a2.png", "b1.jpg", "b2.jpg", "b3.webp", "c1.gif"});
    nodes[3]->setSize(5000); // the b group is the larger
    Collector c;
    scanner->scan(nodes, 0.2f, &c, c.receiver());
    ASSERT_TRUE(waitUntil([&] { return c.ended(); }));
    const SimilarImagesScanProgress& done = c.records.back();
    ASSERT_EQ(done.phase.kind(), Kind::done);
    EXPECT_EQ(done.unreadable, 1);
    EXPECT_EQ(groupNames(done), (std::vector<QStringList>{{"a1.jpg", "a2.png"}, {"b1.jpg", "b2.jpg", "b3.webp"}}));
    EXPECT_EQ(done.groups.front().totalBytes(), 7000);
    EXPECT_EQ(done.groups.front().potentialSavingsBytes(), 2000);
    for (const auto& g : done.groups)
        for (const auto& m : g.members())
            EXPECT_FALSE(m.pixelWidth || m.uti);
}

// Only a printer that cannot work at all fails the scan.
TEST(SimilarImagesScanner, UnavailablePrinterFailsTheScan)
{
    Fixture f;
    f.printer->unavailable = true;
    auto scanner = f.scanner();
    Collector c;
    scanner->scan(f.files({"a1.jpg", "a2.jpg"}), 0.2f, &c, c.receiver());
    ASSERT_TRUE(waitUntil([&] { return c.ended(); }));
    EXPECT_EQ(c.records.back().phase, SimilarImagesScanProgress::Phase::failed(SimilarImagesScanner::printerUnavailableMessage()));
}

// A spent budget is reported as such: how many were looked at, not all of them.
TEST(SimilarImagesScanner, TimeBudgetReportsAPartialResult)
{
    Fixture f;
    auto now = std::make_shared<std::atomic<int>>(0);
    // Every look at the clock after the third picture has started is past the deadline.
    f.clock = [now] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*now > 5 ? 1000 : 0); };
    auto scanner = f.scanner();
    Collector c;
    scanner->scan(f.files({"a1.jpg", "a2.jpg", "b1.jpg", "b2.jpg", "c1.jpg", "c2.jpg", "d1.jpg", "d2.jpg"}), 0.2f, &c,
                  c.receiver());
    ASSERT_TRUE(waitUntil([&] { return c.ended(); }));
    const SimilarImagesScanProgress& done = c.records.back();
    ASSERT_EQ(done.phase.kind(), Kind::done);
    EXPECT_TRUE(done.timeBudgetExpired);
    EXPECT_EQ(done.total, 8);
    EXPECT_LT(done.completed, 8);
    EXPECT_EQ(done.completed, f.printer->calls.load());
}

// Unchanged files come from the cache; a file edited within the same second, or whose stored
// print was damaged, is printed anew.
TEST(SimilarImagesScanner, CacheServesUnchangedFilesOnly)
{
    Fixture f;
    auto scanner = f.scanner();
    const auto nodes = f.files({"a1.jpg", "a2.jpg", "b1.jpg"});
    const auto runOnce = [&] {
        Collector c;
        scanner->scan(nodes, 0.2f, &c, c.receiver());
        EXPECT_TRUE(waitUntil([&] { return c.ended(); }));
        return c.records.back();
    };
    const auto first = runOnce();
    EXPECT_EQ(f.printer->calls.load(), 3);
    const auto second = runOnce();
    EXPECT_EQ(f.printer->calls.load(), 3);
    EXPECT_EQ(groupNames(first), groupNames(second));

    // Same whole second, other nanoseconds: the key stays, the stamp does not.
    const QByteArray path = nodes[0]->nativePath();
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    const struct timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 1) % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    // Damaged print of another file.
    const FeaturePrintCache cache(f.tmp.filePath("cache"));
    writeFile(cache.filePath(FeaturePrintCache::cacheKey(nodes[1]->nativePath(), nodes[1]->lastModified())), "garbage");
    const auto third = runOnce();
    EXPECT_EQ(f.printer->calls.load(), 5);
    EXPECT_EQ(groupNames(third), groupNames(first));
    runOnce();
    EXPECT_EQ(f.printer->calls.load(), 5); // both were stored again
}

// A cancel belongs to its run: a later scan is not cancelled by it, nor does it revive the
// earlier one; a run whose receiver is gone stops.
TEST(SimilarImagesScanner, CancelBelongsToItsRun)
{
    Fixture f;
    f.printer->gate = std::make_shared<Gate>();
    auto scanner = f.scanner();
    Collector first, second;
    const auto nodes = f.files({"a1.jpg", "a2.jpg", "b1.jpg", "b2.jpg", "c1.jpg", "c2.jpg", "d1.jpg", "d2.jpg", "e1.jpg"});
    scanner->scan(nodes, 0.2f, &first, first.receiver());
    scanner->cancel();
    scanner->scan(nodes, 0.2f, &second, second.receiver());
    f.printer->gate->open();
    ASSERT_TRUE(waitUntil([&] { return first.ended() && second.ended(); }));
    EXPECT_EQ(first.records.back().phase.kind(), Kind::cancelled);
    EXPECT_EQ(first.records.back().total, 9);
    for (const auto& r : first.records)
        EXPECT_NE(r.phase.kind(), Kind::clustering);
    EXPECT_EQ(second.records.back().phase.kind(), Kind::done);

    // A run's own handle cancels that run alone. Pictures not printed yet, so the run cannot
    // finish from the cache before the cancel reaches it.
    f.printer->gate = std::make_shared<Gate>();
    Collector third, fourth;
    const auto unprinted = f.files({"k1.jpg", "k2.jpg", "l1.jpg", "l2.jpg", "m1.jpg"});
    const auto run = scanner->scan(unprinted, 0.2f, &third, third.receiver());
    scanner->scan(unprinted, 0.2f, &fourth, fourth.receiver());
    run.cancel();
    f.printer->gate->open();
    ASSERT_TRUE(waitUntil([&] { return third.ended() && fourth.ended(); }));
    EXPECT_EQ(third.records.back().phase.kind(), Kind::cancelled);
    EXPECT_EQ(fourth.records.back().phase.kind(), Kind::done);

    // The receiver goes away mid-run: the run stops instead of printing on for no one.
    f.printer->gate = std::make_shared<Gate>();
    const int before = f.printer->calls.load();
    const auto fresh = f.files({"f1.jpg", "f2.jpg", "g1.jpg", "g2.jpg", "h1.jpg", "h2.jpg", "i1.jpg", "i2.jpg", "j1.jpg"});
    {
        auto gone = std::make_unique<Collector>();
        scanner->scan(fresh, 0.2f, gone.get(), gone->receiver());
        ASSERT_TRUE(waitUntil([&] { return f.printer->calls.load() > before; }));
    }
    f.printer->gate->open();
    scanner.reset(); // waits for the run
    EXPECT_LT(f.printer->calls.load() - before, 9);
}

// The folder walk keeps only the pictures a scan compares (hidden entries, packages, empty
// files and other files left out, capitals in extensions counted) and stops one picture past
// the cap, which tells the scan that more were left out.
TEST(SimilarImagesScanner, WalkKeepsPicturesOnlyAndStopsPastTheCap)
{
    QTemporaryDir tmp;
    const auto touch = [&](const QString& rel, qint64 size) {
        const QString path = tmp.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    };
    touch("a/IMG_1.JPG", 10);
    touch("a/notes.txt", 10);
    touch("a/empty.png", 0);
    touch("a/.hidden.jpg", 10);
    touch(".cache/b.jpg", 10);
    touch("Viewer.app/inside.png", 10);
    touch("b/album.jpg/c.webp", 10); // a folder named like a picture is entered, not kept
    QStringList names;
    for (const FSNodePtr& n : SimilarImagesScanner::collectFolderEntries(tmp.path()))
        names << n->name();
    names.sort();
    EXPECT_EQ(names, (QStringList{"IMG_1.JPG", "c.webp"}));

    QTemporaryDir many;
    for (qsizetype i = 0; i < SimilarImagesScanner::kCandidateCap + 40; ++i) {
        QFile f(many.filePath(QStringLiteral("%1.png").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto walked = SimilarImagesScanner::collectFolderEntries(many.path());
    EXPECT_EQ(qsizetype(walked.size()), SimilarImagesScanner::kCandidateCap + 1);
    qint64 qualified = 0;
    EXPECT_EQ(qsizetype(SimilarImagesScanner::candidates(walked, &qualified).size()), SimilarImagesScanner::kCandidateCap);
    EXPECT_GT(qualified, SimilarImagesScanner::kCandidateCap);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(SimilarImagesScanner::collectFolderEntries(tmp.path(), stop.get_token()).empty());
}

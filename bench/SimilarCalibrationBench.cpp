// drovenkel-bench similar-calibrate MANIFEST [--jobs N]
// Prints every file of a calibration corpus (bench/make-similar-corpus.py) and measures the
// committed print against the threshold 0.2: the share of copies that fall below it beside
// their original (recall) and the share of pairs of distinct pictures that fall below it
// (false pairs; tiles cut from one picture are not counted against each other), for the
// whole corpus and apart for each kind of picture (photos, pages of text, typeset pages,
// forms, …), and apart the pairs that hold a copy of another picture (measured up to 0.4
// only: beyond it they cannot join). Prints the details on standard error and one JSON line
// on standard output.

#include "BenchCommand.h"

#include "platform/ImagePrint.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace drovenkel;

namespace {

struct Item {
    QString group, role, transform;
    QByteArray path;
    std::optional<ImagePrint> print;
};

QString sourceOf(const QString& group) { return group.section(QLatin1Char('-'), 0, 0); }

double quantile(std::vector<float> v, double q)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::min<double>(v.size() - 1, q * static_cast<double>(v.size())))];
}

// Pairs of distinct pictures: how many, how many join, the closest (raw) and the five closest.
struct Tally {
    qint64 pairs = 0, falsePairs = 0;
    float closestRaw = std::numeric_limits<float>::infinity();
    std::vector<std::tuple<float, size_t, size_t>> closest;
    void add(float raw, size_t a, size_t b)
    {
        ++pairs;
        if (ImagePrint::calibrated(raw) < 0.2f)
            ++falsePairs;
        closestRaw = std::min(closestRaw, raw);
        if (closest.size() < 5 || raw < std::get<0>(closest.back())) {
            closest.emplace_back(raw, a, b);
            std::sort(closest.begin(), closest.end());
            if (closest.size() > 5)
                closest.pop_back();
        }
    }
};

int runCalibration(const std::vector<std::string>& args)
{
    QString manifest;
    int jobs = 4;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jobs" && i + 1 < args.size())
            jobs = std::max(1, std::stoi(args[++i]));
        else if (manifest.isEmpty())
            manifest = QString::fromStdString(args[i]);
    }
    QFile file(manifest);
    if (manifest.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: drovenkel-bench similar-calibrate MANIFEST [--jobs N]\n");
        return 2;
    }
    std::vector<Item> items;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split('\t');
        if (f.size() == 4)
            items.push_back({QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), QString::fromUtf8(f[2]), f[3], {}});
    }

    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < items.size();)
                items[i].print = ImagePrint::ofFile(items[i].path);
        });
    for (auto& w : workers)
        w.join();

    std::map<QString, size_t> originals;
    qint64 unprinted = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].print) {
            ++unprinted;
            std::fprintf(stderr, "no print: %s\n", items[i].path.constData());
        }
        if (items[i].role == QLatin1String("original"))
            originals[items[i].group] = i;
    }

    // Copies beside their originals, by kind of picture.
    struct Kind {
        std::vector<float> copies, copiesRaw;
        qint64 distinctPictures = 0;
        Tally distinct, withCopies;
    };
    // The kind is the group's leading letters: "g…" photos, "page…" pages of text, and so on.
    std::map<QString, Kind> kinds;
    const auto kindOf = [](const Item& item) {
        qsizetype n = 0;
        while (n < item.group.size() && item.group[n].isLetter())
            ++n;
        const QString prefix = item.group.left(n);
        return prefix == QLatin1String("g") ? QStringLiteral("photos")
            : prefix == QLatin1String("page") ? QStringLiteral("textPages")
                                              : prefix;
    };
    std::map<QString, std::pair<qint64, qint64>> byTransform; // transform → (below, all)
    std::vector<std::pair<float, QByteArray>> misses;
    for (const Item& item : items) {
        if (item.role != QLatin1String("copy"))
            continue;
        const auto o = originals.find(item.group);
        if (o == originals.end())
            continue;
        const Item& original = items[o->second];
        Kind& kind = kinds[kindOf(item)];
        auto& t = byTransform[item.transform];
        ++t.second;
        if (!item.print || !original.print) {
            misses.emplace_back(1.0f, item.path);
            kind.copies.push_back(1.0f);
            continue;
        }
        const float raw = ImagePrint::rawDistance(*original.print, *item.print);
        const float d = ImagePrint::calibrated(raw);
        kind.copies.push_back(d);
        kind.copiesRaw.push_back(raw);
        if (d < 0.2f)
            ++t.first;
        else
            misses.emplace_back(d, item.path);
    }

    // Distinct pictures: originals and tiles of different sources. Pairs of one kind count for
    // that kind; every pair counts for the whole. Copies of different sources are distinct too
    // (a scaled copy of one page must not join another page, nor its copies): those pairs are
    // counted apart, as the copies have no distinct pictures of their own to count against.
    std::vector<size_t> distinct;
    size_t distinctPictures = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].print)
            continue;
        if (items[i].role == QLatin1String("original") || items[i].role == QLatin1String("tile")) {
            distinct.push_back(i);
            ++distinctPictures;
            ++kinds[kindOf(items[i])].distinctPictures;
        } else if (items[i].role == QLatin1String("copy")) {
            distinct.push_back(i);
        }
    }
    std::vector<std::pair<size_t, size_t>> candidates;
    for (size_t a = 0; a < distinct.size(); ++a)
        for (size_t b = a + 1; b < distinct.size(); ++b)
            if (sourceOf(items[distinct[a]].group) != sourceOf(items[distinct[b]].group))
                candidates.emplace_back(distinct[a], distinct[b]);
    std::vector<float> raws(candidates.size());
    const float copyLimit = ImagePrint::rawFor(0.4f);
    std::atomic<size_t> nextPair{0};
    std::vector<std::thread> pairWorkers;
    for (int j = 0; j < jobs; ++j)
        pairWorkers.emplace_back([&] {
            for (size_t i; (i = nextPair++) < candidates.size();) {
                const Item& x = items[candidates[i].first];
                const Item& y = items[candidates[i].second];
                // Pairs with a copy are many: they are measured only as far as the margin matters.
                const bool withCopy = x.role == QLatin1String("copy") || y.role == QLatin1String("copy");
                raws[i] = ImagePrint::rawDistance(*x.print, *y.print, withCopy ? copyLimit : std::numeric_limits<float>::infinity());
            }
        });
    for (auto& w : pairWorkers)
        w.join();

    Tally all, allWithCopies;
    std::vector<float> sample; // every 97th negative distance, for quantiles
    for (size_t i = 0; i < candidates.size(); ++i) {
        const auto [a, b] = candidates[i];
        const Item& x = items[a];
        const Item& y = items[b];
        const bool withCopy = x.role == QLatin1String("copy") || y.role == QLatin1String("copy");
        (withCopy ? allWithCopies : all).add(raws[i], a, b);
        if (!withCopy && all.pairs % 97 == 0)
            sample.push_back(raws[i]);
        if (kindOf(x) == kindOf(y)) {
            Kind& kind = kinds[kindOf(x)];
            (withCopy ? kind.withCopies : kind.distinct).add(raws[i], a, b);
        }
    }
    const qint64 pairs = all.pairs, falsePairs = all.falsePairs;

    std::vector<float> positives, positivesRaw;
    for (const auto& [name, kind] : kinds) {
        positives.insert(positives.end(), kind.copies.begin(), kind.copies.end());
        positivesRaw.insert(positivesRaw.end(), kind.copiesRaw.begin(), kind.copiesRaw.end());
    }
    const auto recallOf = [](const std::vector<float>& copies) {
        const auto below = std::count_if(copies.begin(), copies.end(), [](float d) { return d < 0.2f; });
        return copies.empty() ? 0.0 : static_cast<double>(below) / static_cast<double>(copies.size());
    };
    const double recall = recallOf(positives);
    const double falseRate = pairs ? static_cast<double>(falsePairs) / static_cast<double>(pairs) : 0;
    // With no false pair among n, the rate lies below 3 / n with 95 % confidence.
    const double falseRateBound = pairs ? std::max(3.0, static_cast<double>(falsePairs) * 1.5 + 3.0) / static_cast<double>(pairs) : 1;

    std::fprintf(stderr, "print version %d: %zu files, %lld without print\n", ImagePrint::kVersion, items.size(),
                 static_cast<long long>(unprinted));
    std::fprintf(stderr, "copies below 0.2 by transform:\n");
    for (const auto& [t, c] : byTransform)
        std::fprintf(stderr, "  %-18s %lld / %lld\n", qPrintable(t), static_cast<long long>(c.first), static_cast<long long>(c.second));
    std::sort(misses.rbegin(), misses.rend());
    for (size_t i = 0; i < std::min<size_t>(misses.size(), 10); ++i)
        std::fprintf(stderr, "  missed %.3f %s\n", misses[i].first, misses[i].second.constData());
    std::fprintf(stderr, "raw distances: copies p98 %.4f p99 %.4f max %.4f; distinct min %.4f q1e-4 %.4f q1e-3 %.4f\n",
                 quantile(positivesRaw, 0.98), quantile(positivesRaw, 0.99), quantile(positivesRaw, 1.0), all.closestRaw,
                 quantile(sample, 1e-4), quantile(sample, 1e-3));
    for (const auto& [raw, a, b] : all.closest)
        std::fprintf(stderr, "  closest distinct %.3f (%.4f raw): %s  %s\n", ImagePrint::calibrated(raw), raw,
                     items[a].path.constData(), items[b].path.constData());
    std::fprintf(stderr, "pairs with a copy of another picture: %lld, %lld false\n", static_cast<long long>(allWithCopies.pairs),
                 static_cast<long long>(allWithCopies.falsePairs));
    for (const auto& [raw, a, b] : allWithCopies.closest)
        std::fprintf(stderr, "  closest with a copy %.3f (%.4f raw): %s  %s\n", ImagePrint::calibrated(raw), raw,
                     items[a].path.constData(), items[b].path.constData());

    // Per kind: recall, the farthest copy, the 98th percentile of copies (the recall target) and
    // the closest distinct pair on the calibrated scale; the margin from that percentile to the
    // closest distinct pair is the room the threshold has (negative: they overlap).
    QString perKind;
    for (const auto& [name, kind] : kinds) {
        const double farthestCopy = quantile(kind.copies, 1.0);
        const double copyP98 = quantile(kind.copies, 0.98);
        const double closestDistinct = ImagePrint::calibrated(kind.distinct.closestRaw);
        std::fprintf(stderr, "%s: %zu copies, recall %.4f, copies p98 %.3f max %.3f; %lld distinct pictures, %lld pairs, "
                     "%lld false, closest %.3f\n", qPrintable(name), kind.copies.size(), recallOf(kind.copies),
                     quantile(kind.copies, 0.98), farthestCopy, static_cast<long long>(kind.distinctPictures),
                     static_cast<long long>(kind.distinct.pairs), static_cast<long long>(kind.distinct.falsePairs), closestDistinct);
        for (const auto& [raw, a, b] : kind.distinct.closest)
            std::fprintf(stderr, "  closest %.3f: %s  %s\n", ImagePrint::calibrated(raw), items[a].path.constData(),
                         items[b].path.constData());
        perKind += QString::asprintf(",\"%s\":{\"copies\":%zu,\"recall\":%.4f,\"copyP98\":%.4f,\"farthestCopy\":%.4f,"
                                     "\"distinctPictures\":%lld,\"distinctPairs\":%lld,\"falsePairs\":%lld,\"closestDistinct\":%.4f,"
                                     "\"margin\":%.4f,\"pairsWithCopies\":%lld,\"falsePairsWithCopies\":%lld,"
                                     "\"closestWithCopies\":%.4f}",
                                     qPrintable(name), kind.copies.size(), recallOf(kind.copies), copyP98, farthestCopy,
                                     static_cast<long long>(kind.distinctPictures), static_cast<long long>(kind.distinct.pairs),
                                     static_cast<long long>(kind.distinct.falsePairs), closestDistinct, closestDistinct - copyP98,
                                     static_cast<long long>(kind.withCopies.pairs), static_cast<long long>(kind.withCopies.falsePairs),
                                     ImagePrint::calibrated(kind.withCopies.closestRaw));
    }
    std::printf("{\"version\":%d,\"files\":%zu,\"unprinted\":%lld,\"copies\":%zu,\"recall\":%.4f,\"distinctPictures\":%zu,"
                "\"distinctPairs\":%lld,\"falsePairs\":%lld,\"falsePairRate\":%.3g,\"falsePairRateBound95\":%.3g,"
                "\"closestDistinct\":%.4f,\"pairsWithCopies\":%lld,\"falsePairsWithCopies\":%lld,\"closestWithCopies\":%.4f%s}\n",
                ImagePrint::kVersion, items.size(), static_cast<long long>(unprinted), positives.size(), recall,
                distinctPictures, static_cast<long long>(pairs), static_cast<long long>(falsePairs), falseRate, falseRateBound,
                ImagePrint::calibrated(all.closestRaw), static_cast<long long>(allWithCopies.pairs),
                static_cast<long long>(allWithCopies.falsePairs), ImagePrint::calibrated(allWithCopies.closestRaw), qPrintable(perKind));
    return 0;
}

const BenchRegistration calibrationRegistration("similar-calibrate", "MANIFEST [--jobs N]", runCalibration);

} // namespace

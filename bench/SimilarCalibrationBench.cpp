// drovenkel-bench similar-calibrate MANIFEST [--jobs N]
// Prints every file of a calibration corpus (bench/make-similar-corpus.py) and measures the
// committed print against the threshold 0.2: the share of copies that fall below it beside
// their original (recall) and the share of pairs of distinct pictures that fall below it
// (false pairs; tiles cut from one picture are not counted against each other). Prints the
// details on standard error and one JSON line on standard output.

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

int run(const std::vector<std::string>& args)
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

    // Copies beside their originals.
    std::vector<float> positives, positivesRaw;
    std::map<QString, std::pair<qint64, qint64>> byTransform; // transform → (below, all)
    std::vector<std::pair<float, QByteArray>> misses;
    for (const Item& item : items) {
        if (item.role != QLatin1String("copy"))
            continue;
        const auto o = originals.find(item.group);
        if (o == originals.end())
            continue;
        const Item& original = items[o->second];
        auto& t = byTransform[item.transform];
        ++t.second;
        if (!item.print || !original.print) {
            misses.emplace_back(1.0f, item.path);
            positives.push_back(1.0f);
            continue;
        }
        const float raw = ImagePrint::rawDistance(*original.print, *item.print);
        const float d = ImagePrint::calibrated(raw);
        positives.push_back(d);
        positivesRaw.push_back(raw);
        if (d < 0.2f)
            ++t.first;
        else
            misses.emplace_back(d, item.path);
    }

    // Distinct pictures: originals and tiles of different sources.
    std::vector<size_t> distinct;
    for (size_t i = 0; i < items.size(); ++i)
        if ((items[i].role == QLatin1String("original") || items[i].role == QLatin1String("tile")) && items[i].print)
            distinct.push_back(i);
    qint64 pairs = 0, falsePairs = 0;
    float minimumRaw = std::numeric_limits<float>::infinity();
    std::vector<float> sample; // every 97th negative distance, for quantiles
    std::vector<std::tuple<float, size_t, size_t>> closest;
    for (size_t a = 0; a < distinct.size(); ++a)
        for (size_t b = a + 1; b < distinct.size(); ++b) {
            const Item& x = items[distinct[a]];
            const Item& y = items[distinct[b]];
            if (sourceOf(x.group) == sourceOf(y.group))
                continue;
            const float raw = ImagePrint::rawDistance(*x.print, *y.print);
            ++pairs;
            if (ImagePrint::calibrated(raw) < 0.2f)
                ++falsePairs;
            minimumRaw = std::min(minimumRaw, raw);
            if (pairs % 97 == 0)
                sample.push_back(raw);
            if (closest.size() < 5 || raw < std::get<0>(closest.back())) {
                closest.emplace_back(raw, distinct[a], distinct[b]);
                std::sort(closest.begin(), closest.end());
                if (closest.size() > 5)
                    closest.pop_back();
            }
        }

    const qint64 below = std::count_if(positives.begin(), positives.end(), [](float d) { return d < 0.2f; });
    const double recall = positives.empty() ? 0 : static_cast<double>(below) / static_cast<double>(positives.size());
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
                 quantile(positivesRaw, 0.98), quantile(positivesRaw, 0.99), quantile(positivesRaw, 1.0), minimumRaw,
                 quantile(sample, 1e-4), quantile(sample, 1e-3));
    for (const auto& [raw, a, b] : closest)
        std::fprintf(stderr, "  closest distinct %.3f (%.4f raw): %s  %s\n", ImagePrint::calibrated(raw), raw,
                     items[a].path.constData(), items[b].path.constData());
    std::printf("{\"version\":%d,\"files\":%zu,\"unprinted\":%lld,\"copies\":%zu,\"recall\":%.4f,\"distinctPictures\":%zu,"
                "\"distinctPairs\":%lld,\"falsePairs\":%lld,\"falsePairRate\":%.3g,\"falsePairRateBound95\":%.3g,"
                "\"closestDistinct\":%.4f}\n",
                ImagePrint::kVersion, items.size(), static_cast<long long>(unprinted), positives.size(), recall,
                distinct.size(), static_cast<long long>(pairs), static_cast<long long>(falsePairs), falseRate, falseRateBound,
                ImagePrint::calibrated(minimumRaw));
    return 0;
}

const BenchRegistration registration("similar-calibrate", "MANIFEST [--jobs N]", run);

} // namespace

/*
 * Adds up the scanned bytes per category id, credits each sum to the tags of the knowledge object
 * with the same id, and returns the collected tags that reach the minimum. A category counts in
 * full under each of its distinct tags, so collections overlap and their bytes must not be added
 * together. Labels are looked up separately and fall back to the tag itself.
 */
#include "history/ThematicCollectionEngine.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"

#include <QHash>
#include <QSet>

namespace drovenkel::ThematicCollectionEngine {

namespace {

// Wider than collectedTags: generated, backup, download and browser have a label but form no
// collection.
constexpr std::array<const char*, 10> kLabelledTags{"cache",  "development", "regenerable", "package-manager",
                                                    "personal", "container", "generated",   "backup",
                                                    "download", "browser"};

struct TagTotal {
    qint64 bytes = 0;
    qint64 count = 0;
};

} // namespace

std::vector<ThematicCollection> collections(const std::vector<StorageSource>& sources, const KnowledgeObjectMap& objects)
{
    // Bytes per category id, in the order the ids first occur.
    std::vector<std::pair<QString, qint64>> categoryTotals;
    // Holds positions in categoryTotals rather than pointers, which would dangle when the growing
    // vector reallocates.
    QHash<QString, size_t> categoryPosition;
    for (const StorageSource& source : sources) {
        for (const SourceCategory& category : source.categories) {
            const qint64 size = category.size();
            if (size <= 0)
                continue;
            const auto it = categoryPosition.constFind(category.id);
            if (it == categoryPosition.constEnd()) {
                categoryPosition.insert(category.id, categoryTotals.size());
                categoryTotals.emplace_back(category.id, size);
            } else {
                auto& total = categoryTotals[*it].second;
                total = saturatingAdd(total, size);
            }
        }
    }

    QHash<QString, TagTotal> tagTotals;
    for (const auto& [id, bytes] : categoryTotals) {
        const KnowledgeObject* object = findKnowledgeObject(objects, id);
        // A category without a knowledge object has no tags, so its bytes appear in no collection.
        if (!object)
            continue;
        // Starts empty for each object: 50 MB tagged cache, cache, personal adds 50 MB and a count
        // of 1 to cache, not 100 MB and 2.
        QSet<QString> counted;
        for (const QString& tag : object->tags) {
            if (counted.contains(tag))
                continue;
            counted.insert(tag);
            TagTotal& t = tagTotals[tag];
            t.bytes = saturatingAdd(t.bytes, bytes);
            t.count += 1;
        }
    }

    std::vector<ThematicCollection> out;
    for (const char* name : collectedTags) {
        const QString tag = QString::fromLatin1(name);
        const auto it = tagTotals.constFind(tag);
        // The bound is inclusive: 100,000,000 bytes make a collection, 99,999,999 do not.
        if (it == tagTotals.constEnd() || it->bytes < minimumBytes)
            continue;
        out.push_back({tag, tag, it->bytes, it->count});
    }
    return out;
}

QString displayNameForTag(const QString& tag, const L10nBundle& bundle)
{
    for (const char* known : kLabelledTags)
        if (tag == QLatin1String(known))
            return L10n::string(QStringLiteral("tag.") + tag, bundle);
    return tag;
}

QString displayNameForTag(const QString& tag, const QLocale& locale)
{
    return displayNameForTag(tag, L10n::bundle(locale));
}

} // namespace drovenkel::ThematicCollectionEngine

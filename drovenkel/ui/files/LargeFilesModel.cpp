#include "ui/files/LargeFilesModel.h"

#include <unordered_set>

namespace drovenkel::LargeFilesModel {

namespace {

// forgotten ++ largest, each id once, the first place kept.
std::vector<FSNodePtr> candidates(const std::vector<FSNodePtr>& forgotten, const std::vector<FSNodePtr>& largest)
{
    std::vector<FSNodePtr> out;
    out.reserve(forgotten.size() + largest.size());
    QSet<QUuid> seen;
    seen.reserve(qsizetype(forgotten.size() + largest.size()));
    for (const auto* list : {&forgotten, &largest})
        for (const FSNodePtr& node : *list)
            if (node && !seen.contains(node->id())) {
                seen.insert(node->id());
                out.push_back(node);
            }
    return out;
}

} // namespace

int Filters::activeCount() const
{
    return int(minSize != LargeFileFilter::MinSize::all) + int(fileType != LargeFileFilter::FileType::all)
         + int(minAge != LargeFileFilter::MinAge::all);
}

Lists make(const std::vector<FSNodePtr>& forgotten, const std::vector<FSNodePtr>& largest, const Filters& filters, Date now)
{
    Lists lists;
    const std::vector<FSNodePtr> all = candidates(forgotten, largest);
    lists.candidateCount = all.size();
    // Identity of node objects decides what is forgotten, not equal paths.
    std::unordered_set<const FSNode*> forgottenNodes;
    forgottenNodes.reserve(forgotten.size());
    for (const FSNodePtr& n : forgotten)
        forgottenNodes.insert(n.get());
    for (const FSNodePtr& node : all) {
        if (!LargeFileFilter::matches(*node, filters.minSize, filters.fileType, filters.minAge, now))
            continue;
        lists.filtered.push_back(node);
        lists.maxSize = std::max(lists.maxSize, node->size());
        if (forgottenNodes.count(node.get()))
            lists.forgottenMatches.push_back(node);
        else if (lists.largestMatches.size() < kLargestShown)
            lists.largestMatches.push_back(node);
    }
    return lists;
}

} // namespace drovenkel::LargeFilesModel

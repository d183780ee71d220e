#pragma once

#include "core/DKColorRole.h"
#include "knowledge/Insight.h"

#include <QString>
#include <vector>

namespace drovenkel {

// The lines of the storage story: the first five insights as given.
namespace StoryCardModel {

inline constexpr size_t kMaxRows = 5;

struct Row {
    QString symbol;                 // platform symbol name
    QString title;                  // the rule's title; an unknown rule id as it is
    DKColorRole role = DKColorRole::muted;
    std::optional<QString> badge;   // the confidence word, only for estimated explanations
    QString detail;
    QString accessibleLabel;        // "title: detail"
};
Row row(const Insight& insight);
std::vector<Row> rows(const std::vector<Insight>& insights);

} // namespace StoryCardModel
} // namespace drovenkel

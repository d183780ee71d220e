#pragma once

#include "knowledge/Insight.h"
#include "ui/design/SharedViews.h"

#include <vector>

namespace drovenkel {

// The storage story: up to five lines on what the latest scan found, in the order given.
class StorageStoryView : public PanelBox {
    Q_OBJECT
public:
    explicit StorageStoryView(const std::vector<Insight>& insights, QWidget* parent = nullptr);
};

} // namespace drovenkel

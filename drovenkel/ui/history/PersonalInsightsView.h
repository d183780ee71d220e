#pragma once

#include "history/PersonalInsight.h"
#include "ui/design/SharedViews.h"

#include <vector>

namespace drovenkel {

// The personal insights card: one row per insight, with its figures and how much history it
// rests on.
class PersonalInsightsView : public PanelBox {
    Q_OBJECT
public:
    explicit PersonalInsightsView(const std::vector<PersonalInsight>& insights, QWidget* parent = nullptr);
};

} // namespace drovenkel

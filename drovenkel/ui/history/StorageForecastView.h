#pragma once

#include "history/StorageForecastResult.h"
#include "ui/design/SharedViews.h"

namespace drovenkel {

// The forecast card: the expected size with its range, the daily change and how good the fit
// is, or why no forecast could be made.
class StorageForecastView : public PanelBox {
    Q_OBJECT
public:
    explicit StorageForecastView(const StorageForecastResult& result, QWidget* parent = nullptr);
};

} // namespace drovenkel

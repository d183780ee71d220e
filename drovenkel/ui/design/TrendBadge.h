#pragma once

#include "core/DKColorRole.h"

#include <QWidget>

namespace drovenkel {

// A small capsule naming a direction of change: an arrow (up, level, down) and a text in one
// tint on a faint fill of it. By default growth is a warning and shrinking a success, as for
// used space; a screen where growth is good passes its own tint.
class TrendBadge : public QWidget {
    Q_OBJECT
public:
    enum class Trend { growing, stable, shrinking };

    TrendBadge(Trend trend, QString text, QWidget* parent = nullptr);
    TrendBadge(Trend trend, QString text, DKColorRole tint, QWidget* parent = nullptr);

    static DKColorRole defaultTint(Trend trend);
    Trend trend() const { return m_trend; }
    const QString& text() const { return m_text; }
    DKColorRole tint() const { return m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Trend m_trend;
    QString m_text;
    DKColorRole m_tint;
};

} // namespace drovenkel

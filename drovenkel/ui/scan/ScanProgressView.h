#pragma once

#include "core/ScanProgress.h"
#include "ui/shared/ScanProgressModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QTimer;

namespace drovenkel {

class AppState;
class DrovenkelAnimatedGlyph;
class ElidedLabel;

// The three steps of a scan as circles joined by lines: done ones filled with a check, the
// running one with the moving logo, pending ones faint with their symbol.
class ScanStepIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ScanStepIndicator(std::vector<ScanProgressModel::Step> steps, QWidget* parent = nullptr);
    void setCurrentIndex(int index);
    int currentIndex() const { return m_index; }
    ScanProgressModel::StepState state(int position) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<double> centres() const;
    void placeGlyph();

    std::vector<ScanProgressModel::Step> m_steps;
    std::vector<QString> m_captions;
    int m_index = 0;
    DrovenkelAnimatedGlyph* m_glyph;
};

// Follows a running scan: the step, the status line, the folder being read, the counts and
// the cancel button. Progress reports redraw at most 20 times a second; a change of phase
// redraws at once. The screen only reads the state: the walk never waits for it.
class ScanProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 50;

    explicit ScanProgressView(AppState& state, QWidget* parent = nullptr);

    ScanStepIndicator* steps() const { return m_steps; }
    QString statusText() const;
    QString pathText() const;
    QStringList figureTexts() const;
    QPushButton* cancelButton() const { return m_cancel; }
    int redraws() const { return m_redraws; }

private:
    void scheduleRedraw();
    void redraw();

    AppState& m_state;
    ScanStepIndicator* m_steps;
    QLabel* m_status;
    ElidedLabel* m_path;
    QWidget* m_figures;
    QHBoxLayout* m_figureRow;
    QPushButton* m_cancel;
    QTimer* m_timer;
    ScanPhase::Kind m_drawnPhase = ScanPhase::Kind::idle;
    int m_redraws = 0;
};

} // namespace drovenkel

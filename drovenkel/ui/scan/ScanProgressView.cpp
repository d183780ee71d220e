/*
 * Draws the progress of a running scan and redraws it from the shared state. AppState announces a
 * changed field, the view either redraws at once or arms a single-shot timer, and redraw() then
 * reads phase and progress afresh and turns them into texts, figures and a step index through
 * ScanProgressModel. The indicator keeps only that index: step states, the glyph's place and the
 * painted circles are all worked out from it and the current width. The view holds AppState by
 * reference, so the state must outlive it.
 */
#include "ui/scan/ScanProgressView.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using ScanProgressModel::StepState;

namespace {

constexpr int kCircle = 36;
constexpr int kCaptionGap = 6;
// Serves both as the hinted width and as the upper limit, so a wide window does not stretch the
// connectors.
constexpr int kIndicatorMaxWidth = 360;

} // namespace

// ---------------------------------------------------------------- ScanStepIndicator

ScanStepIndicator::ScanStepIndicator(std::vector<ScanProgressModel::Step> steps, QWidget* parent)
    : QWidget(parent), m_steps(std::move(steps))
{
    // Captions are translated once here and share their index with m_steps; measuring, painting
    // and the accessible name rely on the two lists having equal length.
    for (const auto& s : m_steps)
        m_captions.push_back(UiText::t(s.labelKey));
    setMaximumWidth(kIndicatorMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_glyph = new DrovenkelAnimatedGlyph(Qt::white, 20, false, this);
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Must come after the captions and the glyph exist, because it reads the former and moves the
    // latter.
    setCurrentIndex(0);
}

// Derived from the position and m_index on each call, so no per-step state has to be kept in step
// with the index.
ScanProgressModel::StepState ScanStepIndicator::state(int position) const
{
    return ScanProgressModel::stepState(position, m_index);
}

// Moves the indicator to another step. An index outside the list is allowed: it hides the glyph,
// and the circles follow whatever stepState() returns for it.
void ScanStepIndicator::setCurrentIndex(int index)
{
    m_index = index;
    // The circles are only painted, so a screen reader gets the same information as one string of
    // "caption: state" pairs joined by commas.
    QStringList a11y;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const StepState s = state(static_cast<int>(i));
        a11y << m_captions[i] + QStringLiteral(": ")
                    + UiText::t(s == StepState::done ? QStringLiteral("Abgeschlossen")
                                                     : s == StepState::running ? QStringLiteral("Läuft") : QStringLiteral("Ausstehend"));
    }
    setAccessibleName(a11y.join(QStringLiteral(", ")));
    placeGlyph();
    update();
}

QSize ScanStepIndicator::sizeHint() const
{
    // Measured in the demi-bold font of the running step, as in centres(), so the hint fits
    // whichever step is running.
    const QFontMetrics fm(Typography::systemFont(11, QFont::DemiBold));
    return {kIndicatorMaxWidth, kCircle + kCaptionGap + fm.height()};
}

QSize ScanStepIndicator::minimumSizeHint() const
{
    int width = 0;
    const QFontMetrics fm(Typography::systemFont(11, QFont::DemiBold));
    // Each step asks for its own width plus 8 pixels, which leaves a little connector even at the
    // minimum size.
    for (const auto& c : m_captions)
        width += std::max(kCircle, fm.horizontalAdvance(c)) + 8;
    return {width, sizeHint().height()};
}

// Returns the x centre of each step in widget coordinates. With a width of 360 and three captions
// of 60, 180 pixels are left for two connectors of 90, which gives the centres 30, 180 and 330.
std::vector<double> ScanStepIndicator::centres() const
{
    // Steps as wide as their caption (at least the circle); the connectors share the rest.
    const QFontMetrics fm(Typography::systemFont(11, QFont::DemiBold));
    std::vector<double> widths;
    double used = 0;
    for (const auto& c : m_captions) {
        widths.push_back(std::max<double>(kCircle, fm.horizontalAdvance(c)));
        used += widths.back();
    }
    // The size is tested before subtracting: it is unsigned, so an empty list would wrap around,
    // and a single step would divide by zero.
    const double gaps = m_steps.size() > 1 ? static_cast<double>(m_steps.size() - 1) : 1;
    // Clamped at zero: when the captions need more than the width, the steps touch and run past
    // the right edge instead of overlapping.
    const double connector = std::max(0.0, (width() - used) / gaps);
    std::vector<double> out;
    // A single step has no connector to fill the row, so it is centred: 60 wide in 360 starts at
    // 150.
    double x = m_steps.size() == 1 ? (width() - used) / 2 : 0;
    for (double w : widths) {
        out.push_back(x + w / 2);
        x += w + connector;
    }
    return out;
}

// Centres the 20 pixel glyph on the running circle, hence the 10 taken off both ways: a centre at
// 180 puts its corner at (170, 8).
void ScanStepIndicator::placeGlyph()
{
    const auto c = centres();
    const bool running = m_index >= 0 && m_index < static_cast<int>(c.size());
    m_glyph->setVisible(running);
    if (running)
        m_glyph->move(static_cast<int>(c[static_cast<size_t>(m_index)] - 10), kCircle / 2 - 10);
}

void ScanStepIndicator::resizeEvent(QResizeEvent*)
{
    // The centres depend on the width, and the glyph is a child widget that painting does not
    // move.
    placeGlyph();
}

void ScanStepIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto c = centres();
    const double cy = kCircle / 2.0;
    // Connectors first, under the circles.
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // A connector takes the colour of the step it leaves, so the line into the running step is
        // already filled. It spans edge to edge: for centres 30 and 180 it starts at 48 and is 114
        // long.
        const bool done = state(static_cast<int>(i)) == StepState::done;
        p.fillRect(QRectF(c[i] + kCircle / 2.0, cy - 1, c[i + 1] - c[i] - kCircle, 2), Design::color(done ? R::signal : R::panel));
    }
    const QFont regular = Typography::systemFont(11);
    const QFont bold = Typography::systemFont(11, QFont::DemiBold);
    for (size_t i = 0; i < c.size(); ++i) {
        const StepState s = state(static_cast<int>(i));
        const QRectF circle(c[i] - kCircle / 2.0, 0, kCircle, kCircle);
        p.setPen(Qt::NoPen);
        if (s == StepState::pending) {
            p.setBrush(Design::color(R::panel));
        } else {
            QLinearGradient g(circle.topLeft(), circle.bottomRight());
            g.setColorAt(0, Design::color(R::signal));
            g.setColorAt(1, Design::color(R::signalDeep));
            p.setBrush(g);
        }
        p.drawEllipse(circle);
        const QRectF symbol(c[i] - 6.5, cy - 6.5, 13, 13);
        // The running step gets no symbol here, since the glyph widget lies over its circle.
        if (s == StepState::done)
            Icons::paint(p, symbol, *IconTable::symbolResourcePath(QStringLiteral("checkmark")), Qt::white);
        else if (s == StepState::pending)
            Icons::paint(p, symbol, IconTable::symbolResourcePathOrQuestionMark(m_steps[i].icon), Design::color(R::muted));
        p.setFont(s == StepState::running ? bold : regular);
        p.setPen(Design::color(s == StepState::pending ? R::muted : R::text));
        // The box only centres the text under its circle; it may overlap its neighbours' boxes,
        // because centres() already keeps the captions apart.
        const double captionWidth = 160;
        p.drawText(QRectF(c[i] - captionWidth / 2, kCircle + kCaptionGap, captionWidth, height() - kCircle - kCaptionGap),
                   Qt::AlignHCenter | Qt::AlignTop, m_captions[i]);
    }
}

// ---------------------------------------------------------------- ScanProgressView

ScanProgressView::ScanProgressView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(32);
    column->addStretch(1);

    m_steps = new ScanStepIndicator(ScanProgressModel::defaultSteps(), this);
    column->addWidget(m_steps, 0, Qt::AlignHCenter);

    auto* status = new QVBoxLayout;
    status->setSpacing(10);
    m_status = UiText::label(QString(), Typography::systemFont(15, QFont::DemiBold), R::text, 1.0, this);
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setWordWrap(true);
    status->addWidget(m_status);
    m_path = new ElidedLabel(QString(), Qt::ElideMiddle, Design::color(R::muted), this);
    m_path->setFont(Typography::brandMono(11));
    m_path->setMaximumWidth(480);
    status->addWidget(m_path, 0, Qt::AlignHCenter);
    m_figures = new QWidget(this);
    m_figureRow = new QHBoxLayout(m_figures);
    m_figureRow->setContentsMargins(0, 0, 0, 0);
    m_figureRow->setSpacing(24);
    status->addWidget(m_figures, 0, Qt::AlignHCenter);
    column->addLayout(status);

    m_cancel = new QPushButton(this);
    m_cancel->setFont(Typography::systemFont(13, QFont::Medium));
    m_cancel->setCursor(Qt::PointingHandCursor);
    const QColor danger = Design::color(R::danger);
    // The tints are written as HexArgb because a plain name() drops the alpha, which would turn
    // them into solid colour.
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 8px 16px; }"
                                           "QPushButton:pressed { background: %3; }"
                                           "QPushButton:disabled { color: %4; }")
                                .arg(danger.name(), Design::color(R::danger, 0.12).name(QColor::HexArgb),
                                     Design::color(R::danger, 0.2).name(QColor::HexArgb), Design::color(R::danger, 0.6).name(QColor::HexArgb)));
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_state.cancelScan(); });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kRedrawIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ScanProgressView::redraw);
    // Compared with the kind last drawn, not the last one announced. A phase signal of the same
    // kind waits for the timer just like a progress report.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::scanPhase && m_state.scanPhase().kind() != m_drawnPhase)
            redraw();
        else if (f == AppState::Field::scanPhase || f == AppState::Field::scanProgress)
            scheduleRedraw();
    });
    // Fills the labels and the button, which were created without text; it needs every widget and
    // the timer above.
    redraw();
}

void ScanProgressView::scheduleRedraw()
{
    // A running timer is left alone. Restarting it would push the redraw back with each report,
    // and reports coming faster than the interval would keep it from ever firing. Reports at 0, 10
    // and 20 ms thus share one redraw at about 50 ms, which shows the newest values.
    if (!m_timer->isActive())
        m_timer->start();
}

void ScanProgressView::redraw()
{
    // An immediate redraw also covers one still waiting, so the timer is not left to repeat it.
    m_timer->stop();
    ++m_redraws;
    const ScanPhase& phase = m_state.scanPhase();
    const ScanProgress& progress = m_state.scanProgress();
    m_drawnPhase = phase.kind();
    m_steps->setCurrentIndex(ScanProgressModel::currentPhaseIndex(phase, progress.phase));
    m_status->setText(ScanProgressModel::statusText(phase));
    m_path->setText(ScanProgressModel::pathText(progress));

    const auto figures = ScanProgressModel::figures(progress);
    // Cells are rebuilt only when the number of figures changes; otherwise the existing widgets
    // just get new contents.
    if (static_cast<int>(figures.size()) != m_figureRow->count()) {
        // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
        // first because it is reached through the item.
        while (QLayoutItem* item = m_figureRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (size_t i = 0; i < figures.size(); ++i) {
            auto* cell = new QWidget(m_figures);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(5);
            // The file icon is a placeholder; the loop below sets the real symbol.
            row->addWidget(new IconView(DKIcon::file, 11, Design::color(R::muted), cell));
            row->addWidget(UiText::label(QString(), Typography::systemFont(11), R::muted, 1.0, cell));
            m_figureRow->addWidget(cell);
        }
    }
    // The row now has as many cells as there are figures, so the index is valid for both; with no
    // figures nothing runs.
    for (int i = 0; i < m_figureRow->count(); ++i) {
        QWidget* cell = m_figureRow->itemAt(i)->widget();
        const auto& f = figures[static_cast<size_t>(i)];
        cell->findChild<IconView*>()->setSymbol(f.icon);
        cell->findChild<QLabel*>()->setText(f.text);
    }

    const auto cancel = ScanProgressModel::cancelButton(phase);
    m_cancel->setText(UiText::t(cancel.titleKey));
    m_cancel->setIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(cancel.icon), QSize(14, 14),
                                    Design::color(R::danger), 2.0));
    m_cancel->setEnabled(cancel.enabled);
}

QString ScanProgressView::statusText() const { return m_status->text(); }
QString ScanProgressView::pathText() const { return m_path->text(); }

// Reads the labels, not the state, so the texts are those of the last redraw and may trail the
// state by one timer interval.
QStringList ScanProgressView::figureTexts() const
{
    QStringList out;
    for (int i = 0; i < m_figureRow->count(); ++i)
        out << m_figureRow->itemAt(i)->widget()->findChild<QLabel*>()->text();
    return out;
}

} // namespace drovenkel

/*
 * Turns the model's Dashboard snapshot into widgets and throws the whole tree away for a new one
 * when the state changes. A change signal passes the field filter in the constructor,
 * scheduleRebuild() folds bursts into one zero timer, and rebuild() takes a new snapshot and
 * builds the parts under one content widget. The member pointers to the parts lead into that
 * widget, so what the accessors return is good only until the next rebuild. Clicks go the other
 * way: they ask AppState to navigate and change nothing here directly.
 */
#include "ui/overview/OverviewView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/shared/SectionNavigation.h"
#include "ui/design/AdaptiveGridLayout.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/StatCard.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/RecommendationRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Lets clicks and hover fall through a child to the FaceButton below it; otherwise an icon or
// label would take the mouse over its own area. Returns the same pointer with its own type, so a
// call can wrap a construction in place.
template <typename W>
W* passThrough(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// A plain button whose face is a rounded panel drawn by itself; its children are the face.
class FaceButton : public QAbstractButton {
public:
    FaceButton(DKColorRole fill, qreal radius, QWidget* parent) : QAbstractButton(parent), m_fill(fill), m_radius(radius)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // The layout of the children decides the size. Without a layout the hints are invalid sizes
    // and the height for a width is -1, which Qt reads as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return layout() ? layout()->totalHeightForWidth(w) : -1; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(m_fill));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // A veil of the text colour over the panel gives the feedback: 7 % while pressed, 3 %
        // while only hovered. Pressed wins when both hold.
        if (isDown() || underMouse()) {
            p.setBrush(Design::color(R::text, isDown() ? 0.07 : 0.03));
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
    }
    // paintEvent() reads underMouse(), so entering and leaving each have to ask for a repaint or
    // the hover veil would lag behind the pointer.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    DKColorRole m_fill;
    qreal m_radius;
};

// The role becomes a colour here, when the icon is built, whereas FaceButton looks its colour up
// at each paint.
IconView* iconView(DKIcon dk, int size, DKColorRole role, QWidget* parent)
{
    return passThrough(new IconView(dk, size, Design::color(role), parent));
}

// The disk's used and free space with the capacity bar.
class StorageCardView : public QWidget {
public:
    StorageCardView(const OverviewModel::StorageCard& card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 18, 18, 18);
        column->setSpacing(10);
        auto* top = new QHBoxLayout;
        const QString used = UiText::bytes(card.usedBytes);
        const QString free = UiText::bytes(card.availableBytes);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
        left->addWidget(UiText::label(UiText::t(QStringLiteral("Belegt")), Typography::brandBody(11), R::muted, 1.0, this));
        left->addWidget(UiText::label(used, Typography::brandDisplay(22, QFont::Bold), R::text, 1.0, this));
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        auto* freeCaption = UiText::label(UiText::t(QStringLiteral("Frei")), Typography::brandBody(11), R::muted, 1.0, this);
        freeCaption->setAlignment(Qt::AlignRight);
        right->addWidget(freeCaption);
        auto* freeValue = UiText::label(free, Typography::brandDisplay(22, QFont::Bold), R::muted, 1.0, this);
        freeValue->setAlignment(Qt::AlignRight);
        right->addWidget(freeValue);
        top->addLayout(left);
        top->addStretch(1);
        top->addLayout(right);
        column->addLayout(top);
        // An empty widget that only reserves the 8-point strip in the layout; paintEvent() draws
        // track and fill at its geometry.
        m_bar = new QWidget(this);
        m_bar->setFixedHeight(8);
        column->addWidget(m_bar);
        const QString percent = L10n::storageUsedPercent(card.usedPercent, UiText::locale());
        column->addWidget(UiText::label(percent, Typography::brandBody(11), card.isCritical ? R::danger : R::muted, 1.0, this));
        // Joins both captions, both amounts and the percentage into one name, so the card can be
        // read out as a single sentence.
        setAccessibleName(UiText::t(QStringLiteral("Belegt")) + QStringLiteral(": ") + used + QStringLiteral(", ")
                          + UiText::t(QStringLiteral("Frei")) + QStringLiteral(": ") + free + QStringLiteral(", ") + percent);
    }

    // The fill of the capacity bar in a track of `width`: the share, at least 8 points.
    static double fillWidth(double width, double fraction) { return std::max(width * fraction, 8.0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::panel));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        // The bar is a direct child, so its geometry is already in this widget's coordinates.
        const QRectF track(m_bar->geometry());
        p.setBrush(Design::color(R::divider));
        p.drawRoundedRect(track, 4, 4);
        p.setBrush(Design::color(m_card.isCritical ? R::danger : R::signal));
        // The fill is bounded on both sides. In a track of 300, a share of 0.01 gives 3 and is
        // raised to 8, while a share of 1.2 gives 360 and is cut to 300. The outer minimum also
        // keeps the 8 points inside a track narrower than that.
        p.drawRoundedRect(QRectF(track.left(), track.top(), std::min(fillWidth(track.width(), m_card.usedFraction), track.width()),
                                 track.height()),
                          4, 4);
    }

private:
    // A copy, because painting goes on after the constructor's argument may have been replaced
    // along with the view's snapshot.
    OverviewModel::StorageCard m_card;
    QWidget* m_bar;
};

} // namespace

// ---------------------------------------------------------------- OverviewView

OverviewView::OverviewView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // With this view as the context object, the connection ends when the view is destroyed.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Only these fields lead to a rebuild. When OverviewModel::make() starts to read another
        // one, it has to be listed here too, or the dashboard keeps the old value until a listed
        // field changes.
        switch (f) {
        case F::totalDiskCapacity:
        case F::availableDiskSpace:
        case F::storageSources:
        case F::categoryResults:
        case F::largeFiles:
        case F::recommendations:
        case F::duplicateGroups:
        case F::installedApps:
        case F::projectFinds:
        case F::currentChangeSummary:
        case F::storedProfilePreferences:
        case F::favorites:
            scheduleRebuild();
            break;
        default:
            break;
        }
    });
    // The first build runs at once, not through the timer, so the accessors have content as soon
    // as the constructor returns.
    rebuild();
}

void OverviewView::scheduleRebuild()
{
    // One timer is enough for a burst: three changes in the same turn of the event loop set the
    // flag once and return twice.
    if (m_pending)
        return;
    m_pending = true;
    // A zero timer fires when control is back in the event loop, after the code that is changing
    // the state has finished its further changes. The context object drops the call if the view is
    // gone by then.
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild() in the meantime has cleared the flag and already shows the new state,
        // so the timer then has nothing to do.
        if (m_pending)
            rebuild();
    });
}

QList<StatCard*> OverviewView::metricCards() const
{
    // Searches the current tree instead of keeping a list, so no card of an earlier build can be
    // in the result.
    return m_content ? m_content->findChildren<StatCard*>() : QList<StatCard*>{};
}

QList<QAbstractButton*> OverviewView::shortcutButtons() const
{
    // The panel exists only when there are shortcuts; without it the list is empty.
    return m_shortcuts ? m_shortcuts->findChildren<QAbstractButton*>() : QList<QAbstractButton*>{};
}

void OverviewView::rebuild()
{
    // Cleared before the state is read, so that a change signalled from here on can schedule
    // another rebuild.
    m_pending = false;
    ++m_builds;
    m_dashboard = OverviewModel::make(m_state);
    // The old tree is deleted later, not here, because this may run inside a handler of one of its
    // own widgets. Until then it is hidden and out of the layout, so it neither shows nor takes
    // space beside the new one.
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    // These led into the old tree. Resetting them all first means that a part the new snapshot
    // lacks reads as null and not as a widget about to be deleted.
    m_storage = m_shortcuts = nullptr;
    m_change = nullptr;
    m_topRow = nullptr;

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const OverviewModel::Dashboard& d = m_dashboard;
    // The click handlers capture this reference, which binds them to the AppState itself and not
    // to a local of this function. The state must therefore outlive the view.
    AppState& state = m_state;

    if (d.storage) {
        m_storage = new StorageCardView(*d.storage, content);
        column->addWidget(m_storage);
    }

    auto* summary = new QVBoxLayout;
    summary->setSpacing(10);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(UiText::label(UiText::t("overview.summary.title"), Typography::brandDisplay(16, QFont::DemiBold), R::text, 1.0, content));
    header->addWidget(UiText::label(UiText::t("overview.summary.subtitle"), Typography::brandBody(11), R::muted, 1.0, content));
    summary->addLayout(header);
    auto* grid = new AdaptiveGridLayout(190, 10, 10);
    for (const auto& card : d.cards) {
        // Copied for the handler, since the card belongs to m_dashboard, which the next rebuild
        // overwrites.
        const NavigationTarget target = card.target;
        const StatCardContent face{card.icon, card.value, UiText::t(card.labelKey), card.detail};
        auto* tile = new StatCard(face, [&state, target] { state.navigate(target, NavigationSource::dashboard); }, content);
        // At a large text size the grid takes fewer, wider columns rather than cutting a word.
        tile->setMinimumWidth(tile->minimumWidthForWholeWords());
        grid->addWidget(tile);
    }
    summary->addLayout(grid);
    column->addLayout(summary);

    if (!d.shortcuts.empty()) {
        auto* buttons = new QWidget;
        auto* shortcutGrid = new AdaptiveGridLayout(180, 8, 8, buttons);
        for (const auto& shortcut : d.shortcuts) {
            auto* b = new FaceButton(R::content, 8, buttons);
            auto* face = new QHBoxLayout(b);
            face->setContentsMargins(10, 10, 10, 10);
            face->setSpacing(8);
            face->addWidget(iconView(DKIcon::externalLink, 14, R::accent, b));
            auto* name = passThrough(UiText::label(shortcut.displayName, Typography::brandBody(12, QFont::Medium), R::text, 1.0, b));
            face->addWidget(name, 1);
            // The button's own text is empty, its label being a separate child, so the name has to
            // be set for assistive tools.
            b->setAccessibleName(shortcut.displayName);
            const auto target = shortcut.target;
            connect(b, &QAbstractButton::clicked, this, [&state, target] {
                // The target is optional: a shortcut without one is still shown, but a click on it
                // does nothing.
                if (target)
                    state.navigate(*target, NavigationSource::favorite);
            });
            shortcutGrid->addWidget(b);
        }
        m_shortcuts = new PanelBox(QStringLiteral("overview.shortcuts.title"), std::nullopt, buttons, nullptr, content);
        column->addWidget(m_shortcuts);
    }

    if (d.notableChange) {
        const GrowthRecord& record = *d.notableChange;
        // The whole card is one button; its icons and labels all pass the mouse through to it.
        auto* b = new FaceButton(R::panel, 14, content);
        auto* face = new QHBoxLayout(b);
        face->setContentsMargins(14, 14, 14, 14);
        face->setSpacing(12);
        face->addWidget(iconView(DKIcon::gauge, 20, R::accent, b));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(passThrough(UiText::label(UiText::t("overview.change.title"), Typography::brandBody(11), R::muted, 1.0, b)));
        texts->addWidget(passThrough(UiText::label(record.objectDisplayName, Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, b)));
        const QString delta = OverviewModel::changeText(record.deltaBytes, UiText::locale());
        // Shrinking is the good direction: a negative delta gets the success colour, zero or
        // growth the warning colour.
        texts->addWidget(passThrough(UiText::label(delta, Typography::brandMono(11),
                                                   record.deltaBytes < 0 ? R::success : R::warning, 1.0, b)));
        face->addLayout(texts, 1);
        face->addWidget(iconView(DKIcon::chevronRight, 14, R::muted, b));
        b->setAccessibleName(UiText::t("overview.change.title") + QStringLiteral(", ") + record.objectDisplayName
                             + QStringLiteral(", ") + delta);
        // Opens the storage history section as a whole; the record itself is not handed on.
        connect(b, &QAbstractButton::clicked, this, [&state] { navigateToSection(state, AppSection::storageHistory); });
        m_change = b;
        column->addWidget(b);
    }

    if (d.topRecommendation) {
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(8);
        m_topRow = new RecommendationRow(*d.topRecommendation, true, rows);
        rowColumn->addWidget(m_topRow);
        auto* panel = new PanelBox(QStringLiteral("Top-Empfehlungen"), std::nullopt, rows, nullptr, content);
        // The size named in the subtitle is that of the one recommendation shown, not a sum over
        // several.
        panel->setSubtitleText(L10n::topRecommendationsSubtitle(UiText::bytes(d.topRecommendation->size()), UiText::locale()));
        column->addWidget(panel);
    }
    // Takes up the height left over, so the parts stay together at the top.
    column->addStretch(1);
    // From here on metricCards() searches the new tree, and the next rebuild knows what to remove.
    m_content = content;
    m_column->addWidget(content);
}

} // namespace drovenkel

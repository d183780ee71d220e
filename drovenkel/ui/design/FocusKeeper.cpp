#include "ui/design/FocusKeeper.h"

#include "ui/design/ActionRowListView.h"
#include "ui/design/DeferredRebuild.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace drovenkel::FocusKeeper {

namespace {

constexpr const char* kFocusReason = "dkFocusReason";

// What makes a control recognisable again after its screen was rebuilt.
struct KeptIdentity {
    QByteArray className;
    QString objectName;
    QString tag;
    QString text;
    QString accessibleName;
    int ordinal = 0; // among the anchor's Tab stops
    int row = -1;    // the current row of a list
    int part = ActionRowListView::kRowPart;
};

bool keeperTakesTab(const QWidget* w)
{
    return !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->focusProxy();
}

// Shown inside `root`, counting `justHidden` as shown still.
bool keeperShownIn(const QWidget* w, const QWidget* root, const QWidget* justHidden)
{
    for (; w && w != root; w = w->parentWidget())
        if (w->isHidden() && w != justHidden)
            return false;
    return w == root;
}

// The Tab stops inside `root` in reading order (the order they were made); `displaced` counts
// although it was just disabled.
std::vector<QWidget*> keeperTabStops(QWidget* root, const QWidget* justHidden, const QWidget* displaced)
{
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if ((w == displaced || keeperTakesTab(w)) && keeperShownIn(w, root, justHidden))
            out.push_back(w);
    return out;
}

KeptIdentity keeperIdentify(QWidget* w, QWidget* anchor, const QWidget* justHidden)
{
    KeptIdentity id;
    id.className = w->metaObject()->className();
    id.objectName = w->objectName();
    id.tag = w->property(kButtonTagProperty).toString();
    id.accessibleName = w->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        id.text = button->text();
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        id.row = view->currentIndex().row();
    if (auto* rows = qobject_cast<ActionRowListView*>(w))
        id.part = rows->focusedPart();
    const auto stops = keeperTabStops(anchor, justHidden, w);
    id.ordinal = int(std::find(stops.begin(), stops.end(), w) - stops.begin());
    return id;
}

int keeperLikeness(const KeptIdentity& id, QWidget* w)
{
    if (id.className != w->metaObject()->className())
        return -1;
    const auto same = [](const QString& a, const QString& b) { return !a.isEmpty() && a == b; };
    int score = 0;
    if (same(id.objectName, w->objectName()))
        score += 4;
    if (same(id.tag, w->property(kButtonTagProperty).toString()))
        score += 4;
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && same(id.text, button->text()))
        score += 2;
    if (same(id.accessibleName, w->accessibleName()))
        score += 2;
    return score;
}

// The control that took the place of the one identified: the most alike of its kind, nearest
// in reading order; else the one at its place in reading order (the next, or the last).
QWidget* keeperSuccessor(const KeptIdentity& id, QWidget* anchor)
{
    const auto stops = keeperTabStops(anchor, nullptr, nullptr);
    if (stops.empty())
        return nullptr;
    const bool named = !id.objectName.isEmpty() || !id.tag.isEmpty() || !id.text.isEmpty() || !id.accessibleName.isEmpty();
    QWidget* best = nullptr;
    int bestScore = 0, bestDistance = 0;
    for (int i = 0; i < int(stops.size()); ++i) {
        const int score = keeperLikeness(id, stops[size_t(i)]);
        if (score < 0 || (named && score == 0))
            continue;
        const int distance = std::abs(i - id.ordinal);
        if (!best || score > bestScore || (score == bestScore && distance < bestDistance)) {
            best = stops[size_t(i)];
            bestScore = score;
            bestDistance = distance;
        }
    }
    return best ? best : stops[size_t(std::min<int>(id.ordinal, int(stops.size()) - 1))];
}

void keeperRestoreRow(const KeptIdentity& id, QWidget* w)
{
    auto* view = qobject_cast<QAbstractItemView*>(w);
    if (!view || !view->model() || id.row < 0)
        return;
    const int rows = view->model()->rowCount(view->rootIndex());
    if (rows <= 0)
        return;
    view->setCurrentIndex(view->model()->index(std::min(id.row, rows - 1), 0, view->rootIndex()));
    if (auto* actions = qobject_cast<ActionRowListView*>(w))
        actions->setFocusedPart(id.part);
}

class FocusKeeperController : public QObject {
public:
    explicit FocusKeeperController(QApplication& app) : QObject(&app)
    {
        app.installEventFilter(this);
        connect(&app, &QApplication::focusChanged, this, &FocusKeeperController::focusMoved);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // How each control got the keyboard: a control given back gets it the same way, with
        // a ring only where it had one.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            watched->setProperty(kFocusReason, int(static_cast<QFocusEvent*>(event)->reason()));
        return false;
    }

private:
    struct Displaced {
        QPointer<QWidget> anchor;   // the nearest shown container of the lost control
        QPointer<QWidget> control;  // the lost control itself (gone once its screen is deleted)
        QPointer<QWidget> parkedAt; // where the window put the focus instead
        KeptIdentity identity;
        Qt::FocusReason reason = Qt::OtherFocusReason;
        bool settled = false;
    };

    void focusMoved(QWidget* old, QWidget* now)
    {
        if (m_restoring || !old || old->isWindow())
            return;
        if (m_pending && old == m_pending->parkedAt) {
            // Passed on again before the rebuild was done: the first place is the one to keep.
            m_pending->parkedAt = now;
            return;
        }
        QWidget* window = old->window();
        if (!window->isVisible() || (now && now->window() != window))
            return; // the window closed or another window took the keyboard
        if (old->isVisible() && old->isEnabled())
            return; // moved by the user or on purpose
        // The outermost container hidden with it; the one around that stays.
        QWidget* hidden = old;
        while (hidden->parentWidget() && !hidden->parentWidget()->isVisible())
            hidden = hidden->parentWidget();
        QWidget* anchor = hidden->parentWidget();
        if (!anchor || anchor->isWindow())
            return;
        Displaced d;
        d.anchor = anchor;
        d.control = old;
        d.parkedAt = now;
        d.identity = keeperIdentify(old, anchor, hidden == old && old->isVisible() ? nullptr : hidden);
        const QVariant reason = old->property(kFocusReason);
        d.reason = reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason;
        m_pending = d;
        // After the screen's rebuild, which runs on from here or in this turn's queued calls.
        QTimer::singleShot(0, this, &FocusKeeperController::giveBack);
    }

    void giveBack()
    {
        if (!m_pending)
            return;
        if (!m_pending->settled) {
            // A rebuilt screen's layout shows the new controls on its next turn: give them that.
            m_pending->settled = true;
            QTimer::singleShot(0, this, &FocusKeeperController::giveBack);
            return;
        }
        const Displaced d = *m_pending;
        m_pending.reset();
        QWidget* focus = QApplication::focusWidget();
        if (!d.anchor || !d.anchor->isVisible())
            return;
        if (focus && focus != d.parkedAt && focus->isVisible())
            return; // the program placed it meanwhile
        QWidget* target = nullptr;
        if (d.control && d.control->isVisible() && d.control->isEnabled())
            target = d.control;
        else
            target = keeperSuccessor(d.identity, d.anchor);
        if (!target)
            return;
        m_restoring = true;
        target->setFocus(d.reason);
        m_restoring = false;
        if (target != d.control)
            keeperRestoreRow(d.identity, target);
    }

    std::optional<Displaced> m_pending;
    bool m_restoring = false;
};

FocusKeeperController* g_focusKeeper = nullptr;

} // namespace

void install(QApplication& app)
{
    if (g_focusKeeper)
        return;
    g_focusKeeper = new FocusKeeperController(app);
}

} // namespace drovenkel::FocusKeeper

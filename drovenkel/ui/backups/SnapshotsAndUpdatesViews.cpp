/*
 * Draws two screens from AppState, the APFS snapshots by volume and the available software
 * updates, and offers a wrapper that keeps a screen up to date. ApfsSnapshotsView rebuilds itself
 * when a watched field changes and remembers which volumes are open. makeSoftwareUpdatesView()
 * draws the state once, as it stands at the call; makeRebuildingScreen() takes a factory of that
 * shape and calls it again when the given fields change. Both screens first settle what an empty
 * list means, so that a source that is unavailable, one not yet checked and one with nothing to
 * show are told apart.
 */
#include "ui/backups/SnapshotsAndUpdatesViews.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/SymbolButton.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QAbstractButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

class Pill : public QLabel {
public:
    Pill(const QString& text, R tint, QWidget* parent, const QFont& font = Typography::brandBody(10))
        : QLabel(text, parent), m_tint(tint)
    {
        setTextFormat(Qt::PlainText);
        setFont(font);
        UiText::setColor(this, Design::color(tint));
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // The fill is drawn first and this painter ended before QLabel draws the text, because
        // QLabel opens its own painter and Qt allows one active painter on a widget at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(m_tint, 0.12));
        // Half the height as radius makes both ends round at any size: a pill 18 high gets corners
        // of 9.
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.end();
        QLabel::paintEvent(e);
    }

private:
    R m_tint;
};

// The header row of a card: the whole row is the button; a faint fill while pressed.
class HeaderButton : public QAbstractButton {
public:
    explicit HeaderButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // At rest nothing is painted and the card behind shows through. Pressed wins over hovered,
        // with an opacity of 0.07 against 0.03, and the radius of 14 equals that of the card made
        // in makeCard().
        if (!isDown() && !underMouse())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::text, isDown() ? 0.07 : 0.03));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
    void enterEvent(QEnterEvent* e) override
    {
        // The fill depends on underMouse() at paint time, so crossing the edge has to ask for a
        // repaint; leaveEvent() does the same to take the fill away.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Adds Return and Enter to the Space key, which QAbstractButton handles itself. Repeats of
        // a held key are not turned into clicks, as each one would flip the card open or shut
        // again.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat())
            click();
        else
            QAbstractButton::keyPressEvent(e);
    }
};

// Takes a finished page: its layout has to be set before setWidget(), which also makes the scroll
// area its owner, so callers can create the page without a parent. The page's background fill is
// switched off after that call because setWidget() switches it on.
QScrollArea* scrolling(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget* wrap(QWidget* content, QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    content->setParent(host);
    column->addWidget(content, 1);
    return host;
}

// An empty result means that the state has no entry for this source. rebuild() does not take that
// for unavailable, nor for a finished check.
std::optional<SourceStatus> localSnapshotStatus(const AppState& state)
{
    for (const auto& s : state.backupSourceStatuses())
        if (s.source == QLatin1String(BackupSourceState::kLocalSnapshots))
            return s.status;
    return std::nullopt;
}

} // namespace

QString snapshotDateRange(const APFSSnapshotGroup& group)
{
    const auto oldest = group.oldestSnapshotDate();
    const auto newest = group.newestSnapshotDate();
    if (!oldest || !newest)
        return QStringLiteral("–");
    const QString a = L10n::mediumDate(*oldest, UiText::locale());
    const QString b = L10n::mediumDate(*newest, UiText::locale());
    // Compares the formatted text, not the instants: snapshots from 09:00 and 17:00 of one day
    // give a single date, while 3 May and 9 May give both with a dash between.
    return a == b ? a : a + QStringLiteral(" – ") + b;
}

ApfsSnapshotsView::ApfsSnapshotsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // Watches the four fields that rebuild() reads, localSnapshotStatus() included, and has to
    // exist before the first rebuild() calls settle() on it.
    m_rebuild = new DeferredRebuild(state, {F::apfsSnapshotGroups, F::backupSourceStatuses, F::backupScanInProgress,
                                            F::hasCompletedBackupAnalysis},
                                    this, [this] { rebuild(); });
    rebuild();
}

// makeCard() tags each header with the group's id, so volumePath has to equal that id for the
// header to be found.
QAbstractButton* ApfsSnapshotsView::groupHeader(const QString& volumePath) const
{
    return taggedButton(m_body, QStringLiteral("apfs-volume-header"), volumePath);
}

void ApfsSnapshotsView::rebuild()
{
    m_rebuild->settle();
    retireBody(m_body, m_column);
    m_help = nullptr;
    const auto& groups = m_state.apfsSnapshotGroups();
    // A card stays open while its volume is listed; one that left and came back starts closed.
    QSet<QString> listed;
    for (const auto& g : groups)
        listed.insert(g.id);
    // With A and B open and B and C listed, B alone remains open. This runs before the check for
    // an empty list, so a list that is empty for one rebuild closes every card.
    m_expanded.intersect(listed);

    if (groups.empty()) {
        // The backup analysis reads the snapshots: until it has, nothing is claimed; where the
        // facility does not exist, say so and why.
        const QString symbol = QStringLiteral("camera.on.rectangle");
        // The order of these tests decides what is said. A source known to be unavailable wins
        // even over a running scan. Saying that there are no snapshots takes both an available
        // status and a completed analysis; a completed analysis without a status for this source
        // still ends at not checked.
        if (const auto status = localSnapshotStatus(m_state); status && !status->isAvailable())
            m_body = makeSourceUnavailableView(symbol, std::nullopt, *status, this);
        else if (m_state.backupScanInProgress())
            m_body = makePlaceholderView(AppSection::apfsSnapshots, true, this);
        else if (status && m_state.hasCompletedBackupAnalysis())
            m_body = new EmptyStateView(symbol, std::nullopt, QStringLiteral("apfs.none.title"), QStringLiteral("apfs.none.hint"), this);
        else
            m_body = new EmptyStateView(symbol, std::nullopt, QStringLiteral("maintenance.status.notChecked"),
                                        QStringLiteral("maintenance.detail.notChecked.snapshots"), this);
        m_column->addWidget(m_body);
        return;
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* intro = UiText::label(UiText::t("apfs.intro"), Typography::brandBody(12), R::muted, 1.0, page);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* noteRow = new QWidget(page);
    auto* noteLine = new QHBoxLayout(noteRow);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(8);
    auto* note = UiText::label(UiText::t("apfs.size.note"), Typography::brandBody(12), R::muted, 1.0, noteRow);
    note->setWordWrap(true);
    noteLine->addWidget(note, 1);
    auto* help = new SymbolButton(QStringLiteral("questionmark.circle"), 15, Design::color(R::accent), UiText::t("help.open"), noteRow);
    help->setObjectName(QStringLiteral("apfs-help"));
    help->setToolTip(UiText::t("help.open"));
    connect(help, &QAbstractButton::clicked, this, [this] { m_state.presentHelp(QStringLiteral("APFS")); });
    noteLine->addWidget(help, 0, Qt::AlignVCenter);
    m_help = help;
    column->addWidget(new DKNoticeBox(DKBadgeTone::neutral, noteRow, page));
    for (const auto& g : groups)
        column->addWidget(makeCard(g, page));
    column->addStretch(1);
    m_body = scrolling(page, this);
    m_column->addWidget(m_body);
}

QWidget* ApfsSnapshotsView::makeCard(const APFSSnapshotGroup& g, QWidget* parent)
{
    auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, parent);
    card->setObjectName(QStringLiteral("apfs-volume"));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The whole header row opens and closes the card; Tab reaches it, Enter or Space presses it.
    auto* header = new HeaderButton(card);
    header->setObjectName(QStringLiteral("apfs-volume-header"));
    tagButton(header, g.id);
    header->setAccessibleName(g.volumeName);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    auto* chevron = new IconView(header);
    chevron->setColor(Design::color(R::muted));
    chevron->setIconSize(11);
    chevron->setBoxSize({14, 14});
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* icon = new IconView(DKIcon::history, 16, Design::color(R::signal), header);
    icon->setBoxSize({24, 16});
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(UiText::label(g.volumeName, Typography::brandBody(13, QFont::Medium), R::text, 1.0, header));
    auto* meta = UiText::label(L10n::apfsSnapshotMeta(qint64(g.snapshots.size()), snapshotDateRange(g), UiText::locale()),
                               Typography::brandBody(11), R::muted, 1.0, header);
    meta->setWordWrap(true);
    texts->addWidget(meta);
    row->addLayout(texts, 1);
    row->addWidget(new Pill(QString::number(g.snapshots.size()), R::signal, header, Typography::brandMono(11, QFont::DemiBold)),
                   0, Qt::AlignVCenter);
    // Mouse events pass through the labels and icons to the header itself, so the row reacts as
    // one button. The loop reaches just the children that exist now; one added later would lack
    // the attribute.
    for (auto* child : header->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(header);

    auto* list = new QWidget(card);
    list->setObjectName(QStringLiteral("apfs-volume-rows"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(14, 0, 14, 12);
    rows->setSpacing(6);
    auto* line = new QWidget(list);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Design::color(R::divider));
    line->setPalette(pal);
    rows->addWidget(line);
    rows->addSpacing(4);
    // Newest first: the reverse of the stored order, not a sort by date.
    for (auto it = g.snapshots.rbegin(); it != g.snapshots.rend(); ++it) {
        auto* r = new QHBoxLayout;
        r->setSpacing(12);
        // A snapshot without a date shows its id here too, so the left column still identifies it.
        r->addWidget(UiText::label(it->date ? L10n::formatAbbreviatedDateTime(*it->date, UiText::locale()) : it->id,
                                   Typography::brandMono(11), R::text, 1.0, list));
        r->addStretch(1);
        auto* name = new ElidedLabel(it->id, Qt::ElideMiddle, Design::color(R::muted), list);
        name->setFont(Typography::brandMono(10));
        name->setObjectName(QStringLiteral("apfs-snapshot-name"));
        // Its own width at the right edge while it fits, shortened in the middle when it does not.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        r->addWidget(name);
        rows->addLayout(r);
    }
    stack->addWidget(list);

    // Copied because g refers to an element of the state's list, which may be gone by the time of
    // a click.
    const QString id = g.id;
    // Sets chevron and list from the same test of m_expanded, so the two agree. The raw pointers
    // hold because both widgets sit in the same card as the header whose click calls this.
    const auto show = [this, id, chevron, list] {
        const bool open = m_expanded.contains(id);
        chevron->setSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
        list->setVisible(open);
    };
    // This first call carries the remembered state into the new card. Without it, a rebuild would
    // leave the chevron without a symbol and the list showing.
    show();
    connect(header, &QAbstractButton::clicked, this, [this, id, show] {
        // remove() returns true when the id was in the set, so an open card closes; otherwise the
        // id goes in and the card opens. The rows already exist, so no rebuild is needed.
        if (!m_expanded.remove(id))
            m_expanded.insert(id);
        show();
    });
    return card;
}

QWidget* makeApfsSnapshotsView(AppState& state, QWidget* parent) { return new ApfsSnapshotsView(state, parent); }

QWidget* makeSoftwareUpdatesView(AppState& state, QWidget* parent)
{
    // Updates that are present are shown whatever the status says. With none, an unavailable
    // status gives its reason, an available one the message that there are none, and no status at
    // all the placeholder.
    const auto& updates = state.softwareUpdates();
    if (updates.empty()) {
        const auto& status = state.softwareUpdatesStatus();
        if (status && !status->isAvailable())
            return wrap(makeSourceUnavailableView(QStringLiteral("arrow.down.circle"), std::nullopt, *status), parent);
        if (status)
            return wrap(new EmptyStateView(QStringLiteral("arrow.down.circle"), std::nullopt, QStringLiteral("software.updates.none.title"),
                                           QStringLiteral("software.updates.none.hint")),
                        parent);
        return wrap(makePlaceholderView(AppSection::softwareUpdates, false), parent);
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* intro = UiText::label(UiText::t("software.updates.intro"), Typography::brandBody(12), R::muted, 1.0, page);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(4);
    for (const auto& u : updates) {
        auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, page);
        card->setObjectName(QStringLiteral("software-update"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        auto* icon = new IconView(card);
        // A needed restart shows in this icon and again in a pill below, which can stand beside
        // the recommended one.
        icon->setSymbol(u.requiresRestart ? QStringLiteral("restart.circle") : QStringLiteral("arrow.down.circle"));
        icon->setColor(Design::color(R::signal));
        icon->setIconSize(22);
        icon->setBoxSize({28, 22});
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(UiText::label(u.title, Typography::brandBody(13, QFont::Medium), R::text, 1.0, card));
        if (!u.version.isEmpty())
            first->addWidget(UiText::label(u.version, Typography::brandMono(12), R::muted, 1.0, card));
        first->addStretch(1);
        texts->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(12);
        second->addWidget(UiText::label(UiText::bytes(u.sizeBytes), Typography::brandBody(12), R::muted, 1.0, card));
        if (u.isRecommended)
            second->addWidget(new Pill(UiText::t("software.updates.recommended"), R::accent, card));
        if (u.requiresRestart)
            second->addWidget(new Pill(UiText::t("software.updates.restart.required"), R::warning, card));
        second->addStretch(1);
        texts->addLayout(second);
        row->addLayout(texts, 1);
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrolling(page, parent);
}

// make has to return a widget, as the result goes into the layout untested. Each rebuild calls it
// anew, so what the old page kept in its widgets, such as a scroll position, is not carried over.
// state is captured by reference and has to outlive the host.
QWidget* makeRebuildingScreen(AppState& state, std::vector<AppState::Field> fields,
                              std::function<QWidget*(AppState&, QWidget*)> make, QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    // The lambda below is copied into DeferredRebuild, and the shared pointer lets both copies see
    // the same current page. The QPointer inside turns null if that page is deleted elsewhere, so
    // no dead widget is touched.
    auto current = std::make_shared<QPointer<QWidget>>();
    const auto build = [&state, host, column, make, current] {
        // Hiding frees the old page's space in the layout at once, while deleteLater() keeps it
        // alive until control returns to the event loop, which matters if a signal from one of its
        // own widgets led here.
        if (*current) {
            (*current)->hide();
            (*current)->deleteLater();
        }
        *current = make(state, host);
        column->addWidget(*current);
    };
    // The first page is built directly, so the host comes back already filled; later pages come
    // through DeferredRebuild.
    build();
    new DeferredRebuild(state, std::move(fields), host, build);
    return host;
}

} // namespace drovenkel

#include "ui/backups/SnapshotsAndUpdatesViews.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::panel));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

class Pill : public QLabel {
public:
    Pill(const QString& text, R tint, QWidget* parent) : QLabel(text, parent), m_tint(tint)
    {
        setTextFormat(Qt::PlainText);
        setFont(Typography::brandBody(10));
        UiText::setColor(this, Design::color(tint));
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(m_tint, 0.12));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.end();
        QLabel::paintEvent(e);
    }

private:
    R m_tint;
};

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
    return a == b ? a : a + QStringLiteral(" – ") + b;
}

QWidget* makeApfsSnapshotsView(AppState& state, QWidget* parent)
{
    const auto& groups = state.apfsSnapshotGroups();
    if (groups.empty()) {
        // Not "none": where the facility does not exist, say so and why.
        if (const auto status = localSnapshotStatus(state); status && !status->isAvailable())
            return wrap(makeSourceUnavailableView(QStringLiteral("camera.on.rectangle"), std::nullopt, *status), parent);
        return wrap(makePlaceholderView(AppSection::apfsSnapshots, false), parent);
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* intro = UiText::label(UiText::t("apfs.intro"), Typography::brandBody(12), R::muted, 1.0, page);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* note = UiText::label(UiText::t("apfs.size.note"), Typography::brandBody(12), R::muted, 1.0, page);
    note->setWordWrap(true);
    column->addWidget(new DKNoticeBox(DKBadgeTone::neutral, note, page));
    for (const auto& g : groups) {
        auto* card = new Card(page);
        card->setObjectName(QStringLiteral("apfs-volume"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(14, 12, 14, 12);
        rows->setSpacing(6);
        rows->addWidget(UiText::label(g.volumeName, Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, card));
        rows->addWidget(UiText::label(L10n::apfsSnapshotMeta(qint64(g.snapshots.size()), snapshotDateRange(g), UiText::locale()),
                                      Typography::brandBody(11), R::muted, 1.0, card));
        // Newest first.
        for (auto it = g.snapshots.rbegin(); it != g.snapshots.rend(); ++it) {
            auto* row = new QHBoxLayout;
            row->addWidget(UiText::label(it->id, Typography::brandMono(11), R::text, 1.0, card), 1);
            row->addWidget(UiText::label(it->date ? L10n::formatAbbreviatedDateTime(*it->date, UiText::locale()) : it->id,
                                         Typography::brandBody(11), R::muted, 1.0, card));
            rows->addLayout(row);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrolling(page, parent);
}

QWidget* makeSoftwareUpdatesView(AppState& state, QWidget* parent)
{
    const auto& updates = state.softwareUpdates();
    if (updates.empty()) {
        if (const auto& status = state.softwareUpdatesStatus(); status && !status->isAvailable())
            return wrap(makeSourceUnavailableView(QStringLiteral("arrow.down.circle"), std::nullopt, *status), parent);
        return wrap(makePlaceholderView(AppSection::softwareUpdates, false), parent);
    }
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(UiText::label(UiText::t("software.updates.intro"), Typography::brandBody(12), R::muted, 1.0, page));
    column->addSpacing(4);
    for (const auto& u : updates) {
        auto* card = new Card(page);
        card->setObjectName(QStringLiteral("software-update"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(14);
        auto* icon = new IconView(card);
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

QWidget* makeRebuildingScreen(AppState& state, std::function<QWidget*(AppState&, QWidget*)> make, QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto current = std::make_shared<QPointer<QWidget>>();
    auto pending = std::make_shared<bool>(false);
    const auto build = [&state, host, column, make, current, pending] {
        *pending = false;
        if (*current) {
            (*current)->hide();
            (*current)->deleteLater();
        }
        *current = make(state, host);
        column->addWidget(*current);
    };
    build();
    QObject::connect(&state, &AppState::changed, host, [host, build, pending](AppState::Field f) {
        using F = AppState::Field;
        if (f != F::apfsSnapshotGroups && f != F::backupSourceStatuses && f != F::softwareUpdates && f != F::softwareUpdatesStatus)
            return;
        if (*pending)
            return;
        *pending = true;
        QTimer::singleShot(0, host, build);
    });
    return host;
}

} // namespace drovenkel

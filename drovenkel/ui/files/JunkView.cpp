#include "ui/files/JunkView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/DKBadge.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/LabelHelpers.h"
#include "ui/design/PathActions.h"
#include "ui/design/SandboxPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FileScreenParts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using UiText::t;

namespace {

QWidget* divider(QWidget* parent, int width, int height)
{
    auto* line = new TintedPanel(R::divider, 1.0, 0, parent);
    if (width > 0)
        line->setFixedWidth(width);
    if (height > 0)
        line->setFixedHeight(height);
    return line;
}

QWidget* summaryCard(const JunkModel::Screen& s, QWidget* parent)
{
    auto* card = new TintedPanel(R::panel, 1.0, 14, parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(20);
    const QString size = UiText::bytes(s.totalSize);
    const QString count = QLocale().toString(s.itemCount);
    auto block = [card](const QString& caption, const QString& value, R role) {
        auto* b = new QVBoxLayout;
        b->setSpacing(2);
        b->addWidget(UiText::label(caption, Typography::brandBody(11), R::muted, 1.0, card));
        b->addWidget(UiText::label(value, Typography::brandDisplay(22, QFont::Bold), role, 1.0, card));
        return b;
    };
    row->addLayout(block(t("junk.summary.label"), size, R::signal));
    row->addWidget(divider(card, 1, 36), 0, Qt::AlignVCenter);
    row->addLayout(block(t("junk.summary.items"), count, R::text));
    row->addStretch(1);
    row->addWidget(new IconView(DKIcon::trash, 28, Design::color(R::signal, 0.25), card), 0, Qt::AlignVCenter);
    card->setAccessibleName(t("junk.summary.label") + QStringLiteral(": ") + size + QStringLiteral(", ") + count
                            + QLatin1Char(' ') + t("junk.summary.items"));
    return card;
}

// A scanner stores a key or, for a folder it found, the folder's own name: shown as it is.
QString keyOrName(const QString& text)
{
    return L10n::text(text, L10n::bundle(UiText::locale()));
}

QWidget* itemRow(AppState& state, const JunkItem& item, QWidget* parent)
{
    auto* rowWidget = new QWidget(parent);
    auto* lines = new QVBoxLayout(rowWidget);
    lines->setContentsMargins(0, 6, 0, 6);
    lines->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    lines->addLayout(row);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    const QString name = keyOrName(item.displayName);
    left->addWidget(UiText::label(name, Typography::brandBody(13, QFont::Medium), R::text, 1.0, rowWidget));
    if (!item.description.isEmpty())
        left->addWidget(wrappedLabel(t(item.description), Typography::brandCaption(11), R::text, 0.6, 2, rowWidget));
    left->addWidget(new PathLabel(item.url.toLocalFile(), Typography::brandMono(10), Qt::ElideMiddle, rowWidget));
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    const QString size = UiText::bytes(item.size);
    auto* sizeLabel = UiText::label(size, Typography::brandMono(12, QFont::DemiBold), R::muted, 1.0, rowWidget);
    right->addWidget(sizeLabel, 0, Qt::AlignRight);
    right->addWidget(new DKBadge(localizedLabel(item.riskLevel), JunkModel::riskTone(item.riskLevel), false, rowWidget), 0,
                     Qt::AlignRight);
    const CleanupItem cleanup = JunkModel::cleanupItem(item);
    auto* button = new CleanupActionButton(state, {t("In Papierkorb"), {cleanup}, item.categoryID, item.categoryID, name, std::nullopt, false},
                                           rowWidget);
    right->addWidget(button, 0, Qt::AlignRight);
    // What the move did goes under the whole row: beside the button it took the room of the
    // name and path.
    button->placeOutcomeIn(lines);
    right->addStretch(1);
    row->addLayout(right);
    rowWidget->setAccessibleName(name + QStringLiteral(", ") + size + QStringLiteral(", ") + t("Risiko") + QLatin1Char(' ')
                                 + localizedLabel(item.riskLevel));
    return rowWidget;
}

QWidget* categorySection(AppState& state, const JunkCategory& category, QWidget* parent)
{
    auto* card = new TintedPanel(R::panel, 0.5, 14, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new IconView(card);
    icon->setSymbol(category.sfSymbol);
    icon->setIconSize(16);
    icon->setColor(Design::color(R::accent));
    header->addWidget(icon);
    header->addWidget(UiText::label(t(category.displayName), Typography::brandDisplay(15, QFont::DemiBold), R::text, 1.0, card), 1);
    header->addWidget(UiText::label(UiText::bytes(category.totalSize()), Typography::brandMono(12), R::muted, 1.0, card));
    column->addLayout(header);
    column->addWidget(divider(card, 0, 1));
    for (const auto& item : category.items)
        column->addWidget(itemRow(state, item, card));
    return card;
}

// Categories whose places could not be read: said in words, never passed off as clean.
QWidget* uncheckedCard(const std::vector<JunkModel::Unchecked>& unchecked, QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& u : unchecked) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(UiText::label(u.title, Typography::brandBody(12, QFont::Medium), R::text, 1.0, content));
        line->addWidget(new DKBadge(u.status, DKBadgeTone::neutral, true, content));
        line->addStretch(1);
        column->addLayout(line);
        if (!u.reason.isEmpty())
            column->addWidget(wrappedLabel(u.reason, Typography::brandBody(11), R::muted, 1.0, 3, content));
    }
    return new PanelBox(QStringLiteral("junk.unchecked.title"), QStringLiteral("junk.unchecked.subtitle"), content, nullptr, parent);
}

} // namespace

JunkView::JunkView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f != F::junkCategories && f != F::junkStatuses && f != F::lastScanDate)
            return;
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_pending)
                rebuild();
        });
    });
    rebuild();
}

QList<CleanupActionButton*> JunkView::cleanupButtons() const
{
    return m_content ? m_content->findChildren<CleanupActionButton*>() : QList<CleanupActionButton*>{};
}

void JunkView::rebuild()
{
    m_pending = false;
    m_screen = JunkModel::make(m_state);
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    QWidget* content = nullptr;
    using D = JunkModel::Display;
    switch (m_screen.display) {
    case D::notice:
        content = makeSandboxPanel(QStringLiteral("junk.sandbox.title"), QStringLiteral("junk.sandbox.detail"), this);
        break;
    case D::noScan:
        content = new EmptyStateView(QStringLiteral("trash"), std::nullopt, QStringLiteral("Kein Scan vorhanden"),
                                     QStringLiteral("Starte einen Scan, damit Drovenkel Datenmüll und Caches findet."), this);
        break;
    case D::nothing:
    case D::partlyChecked:
    case D::notChecked:
    case D::list: {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 12, 0);
        column->setSpacing(20);
        if (m_screen.display == D::nothing) {
            // A scan that found nothing, or whose finds are all in the Trash, is no missing scan.
            auto* empty = new EmptyStateView(QStringLiteral("checkmark.circle"), std::nullopt, QStringLiteral("junk.empty.title"),
                                             QStringLiteral("junk.empty.subtitle"), page);
            empty->setMinimumHeight(220);
            column->addWidget(empty);
        } else if (m_screen.display != D::list) {
            // Nothing found where the scan could not look is no clean bill: no check mark.
            const JunkModel::EmptyTexts texts = JunkModel::uncheckedTexts(m_screen, UiText::locale());
            auto* empty = new EmptyStateView(QStringLiteral("exclamationmark.circle"), std::nullopt, QString(), QString(), page);
            empty->setTitleText(texts.title);
            empty->setSubtitleText(texts.subtitle);
            empty->setMinimumHeight(220);
            column->addWidget(empty);
        } else {
            column->addWidget(summaryCard(m_screen, page));
            for (const auto& c : m_state.junkCategories())
                column->addWidget(categorySection(m_state, c, page));
        }
        if (!m_screen.unchecked.empty())
            column->addWidget(uncheckedCard(m_screen.unchecked, page));
        column->addStretch(1);
        scroll->setWidget(page);
        content = scroll;
        break;
    }
    }
    m_content = content;
    // The notice is as tall as its text, at the top; the list and the states fill the screen.
    m_column->addWidget(content, 0, m_screen.display == D::notice ? Qt::AlignTop : Qt::Alignment());
}

} // namespace drovenkel

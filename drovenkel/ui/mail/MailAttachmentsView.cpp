/*
 * Shows the mail analysis as a screen that is built anew from the application state whenever one
 * of four watched fields changes. rebuild() asks the model which content applies, retires the old
 * body and makes a new one: a header with the analysis controls and, below it, either the client
 * cards or a view for the current situation. The buttons only call into the state, and the screen
 * follows through the watched fields. Which cards are open is kept in the view, outside the body,
 * so it survives a rebuild.
 */
#include "ui/mail/MailAttachmentsView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/PathActions.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/SymbolButton.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// The state is held by reference and also used in the destructor, so it must outlive the view.
// rebuild() needs both m_column and m_rebuild, which is why the first call comes last.
MailAttachmentsView::MailAttachmentsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    m_rebuild = new DeferredRebuild(state, {F::mailEntries, F::mailAnalysisState, F::mailLastAnalyzedAt, F::mailStatus}, this,
                                    [this] { rebuild(); });
    rebuild();
}

// m_content is the value from the last rebuild. The store build has no header and so no start
// button, hence there is no analysis of this screen to cancel.
MailAttachmentsView::~MailAttachmentsView()
{
    // Leaving the screen stops a running analysis; earlier results stay.
    if (m_content != MailScreenModel::Content::storeBuild)
        m_state.cancelMailAnalysis();
}

// Builds the complete body from the current state. The references to entries and analysis are read
// until the end, so nothing in here may change the state. Widgets handed out earlier, such as the
// start button or a toggle, belong to the body being replaced; callers have to fetch them again
// afterwards.
void MailAttachmentsView::rebuild()
{
    m_rebuild->settle();
    const auto& entries = m_state.mailEntries();
    const auto& analysis = m_state.mailAnalysisState();
    m_content = MailScreenModel::content(m_state.services().isDirectBuild, entries, analysis, m_state.mailStatus(),
                           m_state.mailLastAnalyzedAt().has_value());
    retireBody(m_body, m_column);
    // These point into the retired body. They are cleared here because not every content sets them
    // again: the store build makes no header, and the banner exists only above results.
    m_start = m_cancel = nullptr;
    m_banner = nullptr;

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_content == MailScreenModel::Content::storeBuild) {
        column->addWidget(new EmptyStateView(std::nullopt, DKIcon::file, QStringLiteral("mail.unavailable.title"),
                                             QStringLiteral("mail.unavailable.hint"), body),
                          1);
    } else {
        column->addWidget(makeHeader(body));
        auto* below = new QWidget(body);
        auto* rest = new QVBoxLayout(below);
        rest->setContentsMargins(0, 16, 0, 0);
        rest->setSpacing(12);
        switch (m_content) {
        case MailScreenModel::Content::results: {
            // This is a failure while entries are still there: the banner stands above them and
            // the cards stay. With no entries to show, the same subtitle appears in the view for
            // the failed content instead.
            if (MailScreenModel::showsErrorBanner(entries, analysis)) {
                auto* text = UiText::label(UiText::t("analysis.error.subtitle"), Typography::brandBody(12), R::muted, 1.0);
                text->setWordWrap(true);
                m_banner = new DKNoticeBox(DKBadgeTone::warning, text, below);
                rest->addWidget(m_banner);
            }
            auto* strip = new QHBoxLayout;
            auto* left = new QVBoxLayout;
            left->setSpacing(2);
            left->addWidget(UiText::label(UiText::t("mail.total.label"), Typography::brandBody(12), R::muted, 1.0, below));
            left->addWidget(UiText::label(UiText::bytes(MailScreenModel::totalBytes(entries)), Typography::brandDisplay(20, QFont::DemiBold),
                                          R::text, 1.0, below));
            strip->addLayout(left);
            strip->addStretch(1);
            auto* right = new QVBoxLayout;
            right->setSpacing(2);
            auto* clientsLabel = UiText::label(UiText::t("mail.clients.label"), Typography::brandBody(12), R::muted, 1.0, below);
            clientsLabel->setAlignment(Qt::AlignRight);
            right->addWidget(clientsLabel);
            // Counts clients, not attachments: it equals the number of cards made below.
            auto* count = UiText::label(QString::number(entries.size()), Typography::brandDisplay(20, QFont::DemiBold), R::text,
                                        1.0, below);
            count->setAlignment(Qt::AlignRight);
            right->addWidget(count);
            strip->addLayout(right);
            rest->addLayout(strip);
            rest->addWidget(dividerLine(below));
            for (const auto& entry : entries)
                rest->addWidget(makeCard(entry, below));
            break;
        }
        case MailScreenModel::Content::neverAnalyzed:
            rest->addWidget(new EmptyStateView(std::nullopt, DKIcon::file, QStringLiteral("mail.manual.empty.title"),
                                               QStringLiteral("mail.manual.empty.subtitle"), below),
                            1);
            break;
        case MailScreenModel::Content::running:
            rest->addWidget(makePlaceholderView(AppSection::mailAttachments, true, below), 1);
            break;
        case MailScreenModel::Content::noClients:
            rest->addWidget(new EmptyStateView(std::nullopt, DKIcon::file, QStringLiteral("mail.empty.title"),
                                               QStringLiteral("mail.empty.subtitle"), below),
                            1);
            break;
        // Without a status a default one is passed, so the view has a value to work with in either
        // case.
        case MailScreenModel::Content::notOnThisSystem:
            // The places were not there to look at: say so and why, never "nothing found".
            rest->addWidget(makeSourceUnavailableView(std::nullopt, DKIcon::file, m_state.mailStatus().value_or(SourceStatus()), below),
                            1);
            break;
        case MailScreenModel::Content::failed:
            rest->addWidget(new EmptyStateView(std::nullopt, DKIcon::file, QStringLiteral("analysis.error.title"),
                                               QStringLiteral("analysis.error.subtitle"), below),
                            1);
            break;
        // The outer if has already taken this value, so the case is not reached. Listing it keeps
        // the switch complete for compilers that warn about enum values left out.
        case MailScreenModel::Content::storeBuild:
            break;
        }
        // With results the stretch takes the spare height and keeps the cards together at the top.
        // The other contents added their view with stretch 1 already, so it fills the height and
        // none is left for this one.
        rest->addStretch(m_content == MailScreenModel::Content::results ? 1 : 0);
        // The header stays; the cards scroll below it.
        auto* scroll = new QScrollArea(body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The scroll area takes ownership of the widget, which moves from the body to it. The
        // layout is already installed at this point, as the area needs it to work out the size of
        // the contents.
        scroll->setWidget(below);
        scroll->viewport()->setAutoFillBackground(false);
        // This has to follow setWidget(), which switches the fill on for the widget it is given.
        // With the fill off here and on the viewport, the background behind the scroll area shows
        // through.
        below->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    }
    // Set only when the new body is complete, so attachmentToggle() and visibleAttachmentRows()
    // search the current widgets and not the retired ones.
    m_body = body;
    m_column->addWidget(body);
}

// Makes the bar with the texts at the left and the analysis controls at the right. As a side
// effect it sets m_start and m_cancel, which rebuild() has cleared before.
QWidget* MailAttachmentsView::makeHeader(QWidget* parent)
{
    auto* bar = new HeaderBar(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(UiText::label(UiText::t("mail.manual.title"), Typography::brandBody(14, QFont::DemiBold), R::text, 1.0, bar));
    auto* subtitle = UiText::label(UiText::t("mail.manual.subtitle"), Typography::brandBody(12), R::muted, 1.0, bar);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // Until a time of analysis is known the line is left out and the header is one line shorter.
    // rebuild() passes the presence of the same value to the model as "has completed before".
    if (const auto& at = m_state.mailLastAnalyzedAt())
        texts->addWidget(UiText::label(L10n::lastAnalyzed(L10n::formatAbbreviatedDateTime(*at, UiText::locale()), UiText::locale()),
                                       Typography::brandBody(12), R::muted, 1.0, bar));
    row->addLayout(texts, 1);
    const AnalysisControls controls = addAnalysisControls(
        row, bar, MailScreenModel::startButtonKey(m_state.mailEntries(), m_state.mailAnalysisState()), QStringLiteral("mail"),
        [this] { m_state.startMailAnalysis(); }, [this] { m_state.cancelMailAnalysis(); });
    m_start = controls.start;
    m_cancel = controls.cancel;
    return bar;
}

// Builds one client's card from top to bottom: name and total size, then the attachment toggle
// with its rows if there are any, then the actions for the data folder. The entry belongs to the
// state and may be replaced later, so click handlers copy what they need from it.
QWidget* MailAttachmentsView::makeCard(const MailClientEntry& entry, QWidget* parent)
{
    const MailScreenModel::CardTexts texts = MailScreenModel::card(entry);
    auto* card = new RoundedPanel(Design::color(R::panel), Design::color(R::divider), 14, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(14, 12, 14, 12);
    head->setSpacing(10);
    auto* envelope = symbolIcon(QStringLiteral("envelope"), 20, R::accent, card);
    envelope->setBoxSize({32, 22});
    head->addWidget(envelope);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(UiText::label(entry.name, Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, card));
    auto* sub = UiText::label(texts.subLabel, Typography::brandBody(12), R::muted, 1.0, card);
    sub->setWordWrap(true);
    names->addWidget(sub);
    head->addLayout(names, 1);
    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(2);
    auto* total = UiText::label(UiText::bytes(entry.totalSize), Typography::brandMono(13, QFont::DemiBold), R::text, 1.0, card);
    total->setAlignment(Qt::AlignRight);
    sizes->addWidget(total);
    auto* caption = UiText::label(UiText::t("mail.total.data"), Typography::brandBody(11), R::muted, 1.0, card);
    caption->setAlignment(Qt::AlignRight);
    sizes->addWidget(caption);
    head->addLayout(sizes);
    column->addLayout(head);

    // Puts a widget into the card with 14 pixels free at both sides. The toggle and the rows are
    // added to the column directly because they have the same side margins inside their own
    // layouts.
    const auto inset = [&](QWidget* w) {
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(14, 0, 14, 0);
        holder->addWidget(w);
        column->addLayout(holder);
    };
    // The model sets this only for a client that keeps its attachments individually and has at
    // least one, so attachments() below is read just in that case.
    if (texts.hasToggle) {
        // The id is looked up anew at each rebuild, so an open card stays open when new results
        // arrive. Ids are not dropped with their client: one that disappears and comes back is
        // open again.
        const bool open = m_openCards.contains(entry.id);
        inset(dividerLine(card));
        auto* toggle = new QPushButton(card);
        toggle->setFlat(true);
        // attachmentToggle() finds the button by this name, so the prefix must be the same in both
        // places.
        toggle->setObjectName(QStringLiteral("attachments:") + entry.id);
        toggle->setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, only labels laid out on it, so it needs a name for
        // screen readers.
        toggle->setAccessibleName(texts.subLabel);
        auto* face = new QHBoxLayout(toggle);
        face->setContentsMargins(14, 6, 14, 6);
        face->setSpacing(6);
        face->addWidget(symbolIcon(QStringLiteral("paperclip"), 12, R::muted, toggle));
        face->addWidget(UiText::label(texts.subLabel, Typography::brandBody(12), R::muted, 1.0, toggle));
        face->addWidget(UiText::label(QStringLiteral("·"), Typography::brandBody(12), R::muted, 1.0, toggle));
        face->addWidget(UiText::label(UiText::bytes(entry.attachmentsSize()), Typography::brandMono(12), R::muted, 1.0, toggle));
        face->addStretch(1);
        face->addWidget(symbolIcon(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11, R::muted, toggle));
        // Mouse events over the labels and icons go to the button beneath, which makes the whole
        // face one click target. The loop reaches only children that exist already, so anything
        // added to the face belongs above it.
        for (auto* child : toggle->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size hint from its own text and icon, not from a layout inside
        // it. The minimum keeps the face from being squeezed.
        toggle->setMinimumHeight(30);
        const QString id = entry.id;
        // remove() tells whether the id was in the set. On a closed card it returns false and the
        // id is inserted; on the next click it returns true and the card stays closed.
        connect(toggle, &QAbstractButton::clicked, this, [this, id] {
            if (!m_openCards.remove(id))
                m_openCards.insert(id);
            // A direct call to rebuild() would retire the body that holds this button while its
            // click is still being handled, so the request goes through the deferred rebuild.
            m_rebuild->schedule();
        });
        column->addWidget(toggle);
        if (open) {
            inset(dividerLine(card));
            const auto& attachments = entry.granularity.attachments();
            auto* rows = new QWidget(card);
            rows->setObjectName(QStringLiteral("rows:") + entry.id);
            auto* list = new QVBoxLayout(rows);
            list->setContentsMargins(14, 4, 14, 4);
            list->setSpacing(2);
            // Takes the first attachments in the order the entry holds them; nothing is sorted
            // here. The index stays in range because the model limits visibleCount to the number
            // of attachments.
            for (int i = 0; i < texts.visibleCount; ++i) {
                const MailAttachment& a = attachments[size_t(i)];
                auto* row = new QWidget(rows);
                // All rows share this name, and visibleAttachmentRows() counts by it. The "more"
                // line below has no name and is therefore not counted.
                row->setObjectName(QStringLiteral("attachment"));
                auto* r = new QHBoxLayout(row);
                r->setContentsMargins(0, 3, 0, 3);
                r->setSpacing(12);
                auto* doc = symbolIcon(QStringLiteral("doc"), 13, R::muted, row);
                doc->setBoxSize({20, 16});
                r->addWidget(doc);
                auto* nameColumn = new QVBoxLayout;
                nameColumn->setSpacing(1);
                // Cutting in the middle keeps the end of the file name, and with it the extension,
                // readable.
                auto* name = new ElidedLabel(a.name, Qt::ElideMiddle, Design::color(R::text), row);
                name->setFont(Typography::brandBody(12));
                nameColumn->addWidget(name);
                if (a.lastModified)
                    nameColumn->addWidget(UiText::label(L10n::mediumDate(*a.lastModified, UiText::locale()), Typography::brandBody(11),
                                                        R::muted, 1.0, row));
                r->addLayout(nameColumn, 1);
                r->addWidget(UiText::label(UiText::bytes(a.size), Typography::brandMono(12), R::muted, 1.0, row));
                auto* reveal = new SymbolButton(QStringLiteral("arrow.right.circle"), 13, Design::color(R::muted),
                                                UiText::t("path.reveal"), row);
                // Copied so that the handler does not depend on the entry, which may have been
                // replaced by the time of the click.
                const QUrl url = a.url;
                connect(reveal, &QAbstractButton::clicked, this, [url] { PathActions::revealItem(url); });
                r->addWidget(reveal);
                list->addWidget(row);
            }
            if (texts.moreLine)
                list->addWidget(UiText::label(*texts.moreLine, Typography::brandBody(12), R::muted, 1.0, rows));
            column->addWidget(rows);
        }
    }
    inset(dividerLine(card));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 8, 14, 10);
    footer->addWidget(new PathActions(entry.dataPath.toLocalFile(), entry.dataPath, card));
    footer->addStretch(1);
    column->addLayout(footer);
    return card;
}

// Gives null for an unknown client and for one whose card has no toggle. The button is good only
// until the next rebuild.
QAbstractButton* MailAttachmentsView::attachmentToggle(const QString& clientID) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("attachments:") + clientID) : nullptr;
}

// The named container is made only while the card is open, so a closed card, a client without
// attachments and an unknown id all give 0. The search is limited to direct children, which are
// the rows themselves.
int MailAttachmentsView::visibleAttachmentRows(const QString& clientID) const
{
    auto* rows = m_body ? m_body->findChild<QWidget*>(QStringLiteral("rows:") + clientID) : nullptr;
    return rows ? int(rows->findChildren<QWidget*>(QStringLiteral("attachment"), Qt::FindDirectChildrenOnly).size()) : 0;
}

} // namespace drovenkel

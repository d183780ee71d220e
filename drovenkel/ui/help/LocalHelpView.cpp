/*
 * Builds the offline help and keeps its rows in step with one search field. The constructor
 * creates the question rows at once and starts an asynchronous load of the knowledge objects,
 * whose result reaches setObjects and becomes one row per object. Filtering goes through
 * applyFilter, which runs when the text changes and again when objects arrive, and records its
 * outcome only in the hidden flags of the widgets; the visible-list getters read those flags back.
 * A click on a question ends in toggle, a click on an object in select, and jump navigates through
 * the app state and then closes the help.
 */
#include "ui/help/LocalHelpView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/SharedViews.h"
#include "ui/design/LineClampLabel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shared/KnowledgeObjectsLoader.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Lets mouse events fall through a label or icon to the button beneath it, so that a press
// anywhere on the face counts as a press on the row. The widget is returned so the call can wrap a
// construction expression.
template <typename W>
W* passThrough(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// A plain button whose children are its face; faintly highlighted under the pointer.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    // Every size question is answered by the layout, so a layout must be installed before the
    // button is measured. Height depends on width because a wrapped question needs more lines as
    // the help gets narrower.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    // At rest nothing is drawn. The tint is 4 % under the pointer and 8 % while pressed, and it
    // lies behind the texts because Qt paints children after their parent.
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse() && !isDown())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::text, isDown() ? 0.08 : 0.04));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // paintEvent decides by underMouse(), so the pointer's coming and going must each request a
    // repaint or the tint would appear late or stay behind.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

QLabel* sectionHeader(const QString& key, QWidget* parent)
{
    auto* l = UiText::label(UiText::t(key), Typography::brandBody(11, QFont::DemiBold), R::muted, 1.0, parent);
    l->setContentsMargins(6, 8, 0, 2);
    return l;
}

} // namespace

// ---------------------------------------------------------------- HelpFAQRow

HelpFAQRow::HelpFAQRow(HelpFAQ faq, QWidget* parent) : QWidget(parent), m_faq(faq)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new RowButton(this);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(6, 6, 6, 6);
    headRow->setSpacing(8);
    auto* chevron = passThrough(new IconView(DKIcon::chevronRight, 12, Design::color(R::muted), head));
    // setExpanded finds the chevron again by this name, as no member holds it; the two strings
    // must stay the same.
    chevron->setObjectName(QStringLiteral("chevron"));
    headRow->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* question = passThrough(UiText::label(UiText::t(HelpSearch::questionKey(faq)), Typography::brandBody(13, QFont::DemiBold),
                                               R::text, 1.0, head));
    question->setWordWrap(true);
    headRow->addWidget(question, 1);
    // The question is drawn by a child label and the button itself has no text, so assistive
    // technology gets the question from here.
    head->setAccessibleName(question->text());
    m_disclosure = head;
    column->addWidget(head);

    m_answer = new QWidget(this);
    auto* answerColumn = new QVBoxLayout(m_answer);
    // The left margin lines the answer up with the question text: 6 of row margin, 12 of chevron
    // and 8 of spacing make 26.
    answerColumn->setContentsMargins(26, 0, 6, 8);
    answerColumn->setSpacing(6);
    auto* answer = UiText::label(UiText::t(HelpSearch::answerKey(faq)), Typography::brandBody(11), R::muted, 1.0, m_answer);
    answer->setWordWrap(true);
    answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answerColumn->addWidget(answer);
    m_openHub = makePlainButton(UiText::t("help.openHub"), Typography::brandBody(11, QFont::DemiBold), Design::color(R::accent), m_answer);
    answerColumn->addWidget(m_openHub, 0, Qt::AlignLeft);
    m_answer->hide();
    column->addWidget(m_answer);

    // The row does not open itself. It reports the click, and LocalHelpView::toggle decides which
    // rows are open, which is what keeps it to one at a time.
    connect(head, &QAbstractButton::clicked, this, [this] { Q_EMIT toggled(m_faq); });
    connect(m_openHub, &QPushButton::clicked, this, [this] { Q_EMIT openHub(m_faq); });
}

// Reads the answer's own hidden flag rather than isVisible(), which would be false for an open
// answer as long as the window or a parent is not on screen.
bool HelpFAQRow::isExpanded() const { return !m_answer->isHidden(); }

void HelpFAQRow::setExpanded(bool expanded)
{
    m_answer->setHidden(!expanded);
    if (auto* chevron = findChild<IconView*>(QStringLiteral("chevron")))
        chevron->setRotation(expanded ? 90 : 0);
}

// ---------------------------------------------------------------- LocalHelpView

LocalHelpView::LocalHelpView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setMinimumSize(640, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(UiText::label(UiText::t("help.title"), Typography::brandDisplay(18, QFont::DemiBold), R::text, 1.0, this));
    auto* subtitle = UiText::label(UiText::t("help.subtitle"), Typography::brandBody(11), R::muted, 1.0, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_close = makeSecondaryButton(UiText::t(QStringLiteral("Schließen")), this);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* searchBox = new QHBoxLayout;
    searchBox->setContentsMargins(18, 0, 18, 12);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(UiText::t("help.search.placeholder"));
    m_search->setClearButtonEnabled(true);
    searchBox->addWidget(m_search);
    column->addLayout(searchBox);
    column->addWidget(dividerLine(this));

    auto* listArea = new QWidget(this);
    // The grid serves as a stack: the scroll area and the no-results notice share cell 0,0, so the
    // notice floats centred over the list without taking space from it.
    auto* overlay = new QGridLayout(listArea);
    overlay->setContentsMargins(0, 0, 0, 0);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(12, 8, 12, 16);
    listColumn->setSpacing(2);

    m_faqSection = new QWidget(list);
    auto* faqColumn = new QVBoxLayout(m_faqSection);
    faqColumn->setContentsMargins(0, 0, 0, 8);
    faqColumn->setSpacing(2);
    faqColumn->addWidget(sectionHeader(QStringLiteral("help.faq.title"), m_faqSection));
    for (const HelpFAQ faq : allCases<HelpFAQ>()) {
        auto* row = new HelpFAQRow(faq, m_faqSection);
        // The map sorts by enum value, so later walks over m_faqRows, as in visibleFAQs, go
        // through the questions in the order the enum declares them.
        m_faqRows[faq] = row;
        faqColumn->addWidget(row);
        connect(row, &HelpFAQRow::toggled, this, &LocalHelpView::toggle);
        connect(row, &HelpFAQRow::openHub, this, [this](HelpFAQ f) { jump(HelpSearch::target(f)); });
    }
    listColumn->addWidget(m_faqSection);
    m_knowledgeHeader = sectionHeader(QStringLiteral("help.knowledge.title"), list);
    listColumn->addWidget(m_knowledgeHeader);
    // Object rows have a layout of their own, so setObjects can append to it without disturbing
    // the headings above or the stretch below.
    m_objectRows = new QVBoxLayout;
    m_objectRows->setSpacing(2);
    listColumn->addLayout(m_objectRows);
    listColumn->addStretch(1);
    overlay->addWidget(makeSheetScrollArea(list, listArea), 0, 0);

    m_noResults = new QWidget(listArea);
    // The notice covers part of the scroll area, so it lets mouse events through to the list
    // underneath.
    m_noResults->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* noResultsColumn = new QVBoxLayout(m_noResults);
    noResultsColumn->setSpacing(8);
    auto* glass = new IconView(m_noResults);
    glass->setSymbol(QStringLiteral("magnifyingglass"));
    glass->setIconSize(32);
    glass->setColor(Design::color(R::muted, 0.7));
    noResultsColumn->addWidget(glass, 0, Qt::AlignHCenter);
    m_noResultsText = UiText::label(QString(), Typography::brandDisplay(15, QFont::DemiBold), R::muted, 1.0, m_noResults);
    m_noResultsText->setAlignment(Qt::AlignHCenter);
    m_noResultsText->setWordWrap(true);
    noResultsColumn->addWidget(m_noResultsText);
    overlay->addWidget(m_noResults, 0, 0, Qt::AlignCenter);
    column->addWidget(listArea, 1);

    connect(m_close, &QPushButton::clicked, this, [this] { m_state.setIsHelpPresented(false); });
    // Connected only after every widget that applyFilter touches exists, because a prepared query
    // set just below emits textChanged and runs the filter while the constructor is still at work.
    connect(m_search, &QLineEdit::textChanged, this, &LocalHelpView::applyFilter);

    // The prepared query is handed over once.
    m_search->setText(state.helpQuery().value_or(QString()));
    // The field already has its own copy of the text, so resetting the state here loses nothing.
    if (state.helpQuery())
        state.setHelpQuery(std::nullopt);

    // The finished signal is connected before setFuture, so a load that is already done is not
    // missed. The watcher is a child of the view and goes with it if the view is destroyed first.
    auto* watcher = new QFutureWatcher<std::vector<KnowledgeObject>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // result() needs a result to be there, so a cancelled or empty future is turned away
        // first. In these cases m_loaded stays false and hasObjects() goes on saying so.
        if (m_closed || watcher->future().isCanceled() || watcher->future().resultCount() == 0)
            return;
        setObjects(watcher->future().result());
    });
    watcher->setFuture(KnowledgeObjectsLoader::loadAll());
    // Still needed after setText: putting an empty text into an empty field emits nothing, and the
    // knowledge heading would then stand over no rows until the load is done.
    applyFilter();
    // The help opens to be searched: typed keys go into the field, not to the close button
    // that comes first in the tab order.
    setFocusProxy(m_search);
    m_search->setFocus(Qt::OtherFocusReason);
}

// Replaces the whole list, not just additions. m_objects and m_objectWidgets run in parallel,
// entry i of one belonging to entry i of the other; applyFilter and visibleObjectIDs index both by
// the same number, so they must be refilled together.
void LocalHelpView::setObjects(std::vector<KnowledgeObject> objects)
{
    // The old rows live until control returns to the event loop, but leave the vector now so that
    // the filter no longer counts them.
    for (QWidget* w : m_objectWidgets)
        w->deleteLater();
    m_objectWidgets.clear();
    m_objects = std::move(objects);
    m_loaded = true;
    // The rows belong to the widget inside the scroll area, reached through the question section
    // because no member points to it.
    QWidget* list = m_faqSection->parentWidget();
    for (const KnowledgeObject& o : m_objects) {
        auto* row = new RowButton(list);
        auto* face = new QVBoxLayout(row);
        face->setContentsMargins(6, 6, 6, 6);
        face->setSpacing(3);
        face->addWidget(passThrough(UiText::label(o.displayName, Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, row)));
        // Two whole lines at most, the second ending in an ellipsis: a height cap on a wrapped
        // label would cut a longer text at its top and bottom instead.
        auto* what = passThrough(new LineClampLabel(o.whatIsIt, 2, Design::color(R::muted), row));
        what->setFont(Typography::brandBody(11));
        face->addWidget(what);
        row->setAccessibleName(o.displayName);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handlers below capture the id and the target by value. The loop variable refers into
        // m_objects, which a later call replaces.
        const QString id = o.id;
        const NavigationTarget target = HelpSearch::target(o);
        connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, target](const QPoint& at) {
            QMenu menu(row);
            // The signal's position is in the row's coordinates, hence the mapping. exec() returns
            // null when the menu is dismissed, which never equals the entry, so only a real choice
            // navigates.
            QAction* open = menu.addAction(UiText::t("help.openHub"));
            if (menu.exec(row->mapToGlobal(at)) == open)
                jump(target);
        });
        m_objectRows->addWidget(row);
        m_objectWidgets.push_back(row);
    }
    // New rows start unfiltered, so the query already in the field is applied to them, and the
    // heading and the notice are worked out anew.
    applyFilter();
}

// Works out all visibility from the current text, never from the previous state. The heading
// follows the object rows alone, the notice both groups: a query that fits one question and no
// object hides the heading but does not bring up the notice.
void LocalHelpView::applyFilter()
{
    const QString query = m_search->text();
    const auto faqs = HelpSearch::matchingFAQs(query);
    for (auto& [faq, row] : m_faqRows)
        row->setHidden(std::find(faqs.begin(), faqs.end(), faq) == faqs.end());
    m_faqSection->setHidden(faqs.empty());

    const QString n = HelpSearch::needle(query);
    bool any = false;
    // Before the objects arrive this loop has nothing to do and `any` stays false, so until then
    // the notice depends on the questions alone.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const bool match = HelpSearch::matches(m_objects[i], n);
        m_objectWidgets[i]->setHidden(!match);
        any = any || match;
    }
    // A heading over no rows says nothing.
    m_knowledgeHeader->setHidden(!any);
    // Only when nothing at all matches: a matching question is a result, and the notice would
    // lie over it.
    m_noResults->setHidden(any || !faqs.empty());
    // The text is kept up to date even while the notice is hidden. It quotes the query as typed,
    // not the trimmed needle used for matching.
    m_noResultsText->setText(query.isEmpty() ? UiText::t("help.noResults.empty")
                                             : L10n::text(QStringLiteral("help.noResults"), L10n::bundle(UiText::locale()), {query}));
}

// At most one question is open. With privacy open, toggling backups closes privacy and opens
// backups; toggling backups again leaves m_expanded empty, which equals no question, so every row
// is closed.
void LocalHelpView::toggle(HelpFAQ faq)
{
    m_expanded = m_expanded == faq ? std::nullopt : std::optional<HelpFAQ>(faq);
    for (auto& [f, row] : m_faqRows)
        row->setExpanded(m_expanded == f);
}

// An unknown id does nothing, and neither does a second choice while a sheet is up. m_sheet is a
// QPointer and turns null when the sheet is destroyed, which lets the next one open.
void LocalHelpView::select(const QString& objectID)
{
    const auto it = std::find_if(m_objects.begin(), m_objects.end(), [&](const KnowledgeObject& o) { return o.id == objectID; });
    if (it == m_objects.end() || m_sheet)
        return;
    m_sheet = KnowledgeObjectSheet::present(*it, this);
}

void LocalHelpView::jump(const NavigationTarget& target)
{
    m_state.navigate(target, NavigationSource::help);
    // Closes whether or not the navigation moved.
    m_state.setIsHelpPresented(false);
}

// Uses the rows' own hidden flags, so the answer is right even before the help is on screen.
std::vector<HelpFAQ> LocalHelpView::visibleFAQs() const
{
    std::vector<HelpFAQ> out;
    if (m_faqSection->isHidden())
        return out;
    for (const auto& [faq, row] : m_faqRows)
        if (!row->isHidden())
            out.push_back(faq);
    return out;
}

std::vector<QString> LocalHelpView::visibleObjectIDs() const
{
    std::vector<QString> out;
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (!m_objectWidgets[i]->isHidden())
            out.push_back(m_objects[i].id);
    return out;
}

bool LocalHelpView::showsKnowledgeHeading() const { return !m_knowledgeHeader->isHidden(); }
bool LocalHelpView::showsNoResults() const { return !m_noResults->isHidden(); }
QString LocalHelpView::noResultsText() const { return m_noResultsText->text(); }

HelpFAQRow* LocalHelpView::faqRow(HelpFAQ faq) const
{
    const auto it = m_faqRows.find(faq);
    return it == m_faqRows.end() ? nullptr : it->second;
}

// Remembers that the help was really on screen; hideEvent takes a hide for a closing only after
// that.
void LocalHelpView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shown = true;
}

void LocalHelpView::hideEvent(QHideEvent* event)
{
    // m_closed is not reset anywhere, so once the help has been hidden, a load that finishes later
    // no longer creates rows.
    QWidget::hideEvent(event);
    // A list still being read when the help closes is dropped.
    if (m_shown)
        m_closed = true;
}

void LocalHelpView::keyPressEvent(QKeyEvent* event)
{
    // The search runs as the query is typed: Return in its field does nothing more, and never
    // reaches the sheet, which would press a button of the help for it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_search->hasFocus()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LocalHelpView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base));
}

} // namespace drovenkel

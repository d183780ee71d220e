/*
 * Runs the file search screen: a card to edit the query, hits from the app itself, and the file
 * hits with their export. Edits go into m_form first, and refreshCard() then derives the preview
 * and the run button from it. runSearch() hands the query to AppState, whose change signals lead
 * back to rebuildGlobal() at once and to rebuildResults() through a zero timer. Those two replace
 * their widgets completely, so whatever must last, such as the export format and message, is kept
 * in m_form.
 */
#include "ui/files/SearchResultsView.h"

#include "export/ExportContext.h"
#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/GlobalSearchResult.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FileScreenParts.h"
#include "ui/files/SearchResultRow.h"
#include "ui/shared/KnowledgeObjectSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using UiText::t;

namespace {

// The hits list shows this many rows before it scrolls by itself.
constexpr int kListRows = 8;

// A brewfile has no name here and gives an empty string; exportFormats() does not offer it.
QString formatName(ExportFormat f)
{
    switch (f) {
    case ExportFormat::markdown: return t("Markdown");
    case ExportFormat::json: return t("JSON");
    case ExportFormat::csv: return t("CSV");
    case ExportFormat::brewfile: break;
    }
    return {};
}

// A global hit: icon, title as given, the kind in words, a chevron; the whole row is a button.
class GlobalRow : public QAbstractButton {
public:
    GlobalRow(const GlobalSearchResult& result, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto* icon = new IconView(this);
        icon->setSymbol(result.symbolName());
        icon->setIconSize(14);
        icon->setBoxSize({20, 16});
        icon->setColor(Design::color(R::accent));
        // The icon, both labels and the chevron let the mouse through, so that a click or hover
        // anywhere on the row reaches the button itself.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // A section's title is its German name: shown in the chosen language like the sidebar.
        const QString titleText = result.kind() == GlobalSearchResult::Kind::section ? t(result.title()) : result.title();
        auto* title = UiText::label(titleText, Typography::brandBody(13, QFont::Medium), R::text, 1.0, this);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* kind = UiText::label(t(result.kindLabelKey()), Typography::brandBody(10), R::muted, 1.0, this);
        kind->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(kind);
        row->addLayout(texts, 1);
        auto* chevron = new IconView(DKIcon::chevronRight, 10, Design::color(R::muted), this);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(chevron);
        // The button has no text of its own, so a screen reader gets title and kind from here.
        setAccessibleName(titleText + QStringLiteral(", ") + t(result.kindLabelKey()));
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The fill grows stronger with attention: 0.06 at rest, 0.09 under the mouse, 0.12 while
        // pressed. Pressed is tested first, as the mouse is usually over the row then as well.
        p.setBrush(Design::color(R::signal, isDown() ? 0.12 : underMouse() ? 0.09 : 0.06));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        if (hasFocus()) {
            p.setPen(QPen(Design::color(R::accent), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
        }
    }
    // paintEvent() reads underMouse(), so entering and leaving have to ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// The option keys are translated for display and the enum value travels as item data, so handlers
// read currentData() and do not depend on the order of entries.
QComboBox* comboOf(const std::vector<std::pair<QString, int>>& options, int current, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& [key, value] : options)
        box->addItem(t(key), value);
    // findData() gives -1 for a value that is not offered; the maximum turns that into the first
    // entry.
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

} // namespace

// Builds the fixed card once, connects it, and then fills the parts that change. The initial
// values of the picker are set before its signal is connected, so they do not count as edits.
SearchResultsView::SearchResultsView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new SearchResultListModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* card = new TintedPanel(R::panel, 1.0, 14, this);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(14);
    cardColumn->addWidget(wrappedLabel(t("search.page.intro"), Typography::brandBody(12), R::muted, 1.0, 3, card));

    auto* quickRow = new QHBoxLayout;
    quickRow->setSpacing(10);
    m_quick = new QLineEdit(card);
    m_quick->setPlaceholderText(t("search.quick.placeholder"));
    m_quick->setAccessibleName(t("search.quick.placeholder"));
    m_quick->setClearButtonEnabled(true);
    m_run = makePrimarySmallButton(t("search.run"), card);
    m_reset = makeSecondaryButton(t("search.reset"), card);
    quickRow->addWidget(m_quick, 1);
    quickRow->addWidget(m_run);
    quickRow->addWidget(m_reset);
    cardColumn->addLayout(quickRow);
    auto* line = new TintedPanel(R::divider, 1.0, 0, card);
    line->setFixedHeight(1);
    cardColumn->addWidget(line);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(UiText::label(t("search.regex.builder"), Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, card));
    header->addStretch(1);
    m_combination = new DKResponsivePicker(QStringLiteral("search.regex.builder"),
                                           {{t("search.match.all"), int(FileSearchCombination::all)},
                                            {t("search.match.any"), int(FileSearchCombination::any)}},
                                           card);
    m_combination->setSelection(int(FileSearchCombination::all));
    header->addWidget(m_combination);
    m_case = new QCheckBox(t("search.caseSensitive"), card);
    header->addWidget(m_case);
    cardColumn->addLayout(header);

    // Stays empty until rebuildRules() fills it with one row for each rule in the form.
    m_rules = new QVBoxLayout;
    m_rules->setSpacing(8);
    cardColumn->addLayout(m_rules);
    m_add = makePlainButton(QStringLiteral("+ ") + t("search.rule.add"), Typography::brandBody(12), Design::color(R::accent), card);
    cardColumn->addWidget(m_add, 0, Qt::AlignLeft);

    m_preview = new TintedPanel(R::base, 0.5, 8, card);
    auto* previewRow = new QHBoxLayout(m_preview);
    previewRow->setContentsMargins(10, 10, 10, 10);
    previewRow->setSpacing(8);
    previewRow->addWidget(UiText::label(t("search.regex.preview"), Typography::brandBody(11, QFont::DemiBold), R::muted, 1.0, m_preview),
                          0, Qt::AlignTop);
    m_previewText = UiText::label(QString(), Typography::brandMono(10), R::text, 1.0, m_preview);
    m_previewText->setWordWrap(true);
    m_previewText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    previewRow->addWidget(m_previewText, 1);
    cardColumn->addWidget(m_preview);
    column->addWidget(card);

    // Two columns for the parts that are replaced. The global hits take the height they need, and
    // the result column has the stretch and gets the rest.
    m_globalColumn = new QVBoxLayout;
    m_globalColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_globalColumn);
    m_resultColumn = new QVBoxLayout;
    m_resultColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_resultColumn, 1);

    // Typed text is stored here; the textChanged handler below then finds it equal to the form's
    // and does not store it twice.
    connect(m_quick, &QLineEdit::textEdited, this, [this](const QString& text) { setText(text); });
    connect(m_quick, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button edits without textEdited.
        if (text != m_form.text)
            setText(text);
    });
    connect(m_quick, &QLineEdit::returnPressed, this, &SearchResultsView::runSearch);
    connect(m_run, &QPushButton::clicked, this, &SearchResultsView::runSearch);
    connect(m_reset, &QPushButton::clicked, this, &SearchResultsView::resetSearch);
    connect(m_add, &QAbstractButton::clicked, this, &SearchResultsView::addRule);
    connect(m_combination, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
        m_form.combination = FileSearchCombination(v.toInt());
        refreshCard();
    });
    connect(m_case, &QCheckBox::toggled, this, [this](bool on) {
        m_form.caseSensitive = on;
        refreshCard();
    });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Rebuilt at once and on its own: the file hits do not depend on this field, so their list
        // and its scroll position stay.
        if (f == F::globalSearchResults) {
            rebuildGlobal();
            return;
        }
        if (f != F::searchResults && f != F::isComputingSearch && f != F::searchError && f != F::lastScanDate
            && f != F::isPersistentSearchIndexEnabled && f != F::fileSearchHasRun)
            return;
        // Several fields change together at the end of a search: one rebuild.
        if (m_resultsPending)
            return;
        // The flag stays set until rebuildResults() runs, so the later signals of the same pass
        // add no further timer.
        m_resultsPending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_resultsPending)
                rebuildResults();
        });
    });

    // The text comes back from the navigation entry; an entry without one (the screen opened
    // again from the sidebar) shows the text of the search whose hits are listed. No search runs
    // for it.
    const auto& entryText = state.navigation().current().context.searchText;
    // The form gets the text before the field does. The textChanged handler then sees equal texts
    // and does not write to the navigation entry while the screen is being built. An entry with an
    // empty text still counts as having one and is not replaced by the state's text.
    m_form.text = entryText.value_or(state.searchText());
    m_quick->setText(m_form.text);
    rebuildRules();
    refreshCard();
    rebuildGlobal();
    rebuildResults();
    // Giving focus to the view puts it into the quick search field.
    setFocusProxy(m_quick);
}

void SearchResultsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Ctrl+F lands here: the cursor goes to the quick search.
    QTimer::singleShot(0, this, [this] { focusQuickSearch(); });
}

void SearchResultsView::focusQuickSearch()
{
    // Selecting the text lets the next key replace the previous search.
    m_quick->setFocus(Qt::ShortcutFocusReason);
    m_quick->selectAll();
}

// The one way quick search text enters the form after construction. It also records the text in
// the current navigation entry, so that coming back can restore it.
void SearchResultsView::setText(const QString& text)
{
    m_form.text = text;
    // Guarded by the section because the current entry belongs to whichever section is selected;
    // another section's entry must not receive this text.
    if (m_state.selectedSection() == AppSection::search)
        m_state.navigation().updateContext([&](NavigationContext& c) { c.searchText = text; });
    refreshCard();
}

QString SearchResultsView::previewText() const { return m_previewText->text(); }
// isHidden() reports whether the panel itself was hidden, so the answer is right even before the
// window is shown, when isVisible() would be false.
bool SearchResultsView::isPreviewShown() const { return !m_preview->isHidden(); }

// Read from the layout and not from the child widgets, so rows that await deletion are not
// counted.
QList<QWidget*> SearchResultsView::ruleRows() const
{
    QList<QWidget*> rows;
    for (int i = 0; i < m_rules->count(); ++i)
        if (QWidget* w = m_rules->itemAt(i)->widget())
            rows << w;
    return rows;
}

QList<QAbstractButton*> SearchResultsView::globalRows() const
{
    QList<QAbstractButton*> rows;
    if (m_global)
        for (auto* b : m_global->findChildren<QAbstractButton*>())
            rows << b;
    return rows;
}

// To be called after each change to the form; run button and preview hold no state of their own.
void SearchResultsView::refreshCard()
{
    m_run->setEnabled(SearchModel::canRun(m_form));
    const QString preview = SearchModel::preview(m_form);
    m_previewText->setText(preview);
    m_preview->setHidden(preview.isEmpty());
}

// Makes the rows anew from the form. It is meant for changes in the number or identity of rules;
// an edit inside a row goes through refreshCard() alone, so the field being typed in keeps its
// focus and cursor.
void SearchResultsView::rebuildRules()
{
    while (QLayoutItem* item = m_rules->takeAt(0)) {
        // The layout item can be deleted at once, but the widget cannot: this may run inside the
        // clicked signal of a remove button in that very row, so the row has to last until the
        // event loop.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // With a single rule left its remove button is disabled, in line with removeRule(), which
    // would refuse.
    const bool removable = SearchModel::canRemoveRule(m_form);
    for (const FileSearchRule& rule : m_form.rules) {
        // The handlers keep the id and look the rule up on each edit. A reference into
        // m_form.rules could dangle, as adding or removing a rule may move the elements.
        const QUuid id = rule.id;
        // Made without a parent; addWidget() at the end of the loop gives it one.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* field = comboOf({{QStringLiteral("search.field.name"), int(FileSearchField::name)},
                               {QStringLiteral("search.field.path"), int(FileSearchField::path)},
                               {QStringLiteral("search.field.extension"), int(FileSearchField::fileExtension)}},
                              int(rule.field), row);
        field->setFixedWidth(135);
        auto* operation = comboOf({{QStringLiteral("search.operation.contains"), int(FileSearchOperation::contains)},
                                   {QStringLiteral("search.operation.begins"), int(FileSearchOperation::beginsWith)},
                                   {QStringLiteral("search.operation.ends"), int(FileSearchOperation::endsWith)},
                                   {QStringLiteral("search.operation.exact"), int(FileSearchOperation::exact)},
                                   {QStringLiteral("search.operation.regex"), int(FileSearchOperation::regularExpression)}},
                                  int(rule.operation), row);
        operation->setFixedWidth(165);
        auto* value = new QLineEdit(rule.value, row);
        value->setPlaceholderText(t("search.rule.value"));
        value->setAccessibleName(t("search.rule.value"));
        auto* remove = new QPushButton(row);
        remove->setFlat(true);
        remove->setIcon(Icons::icon(DKIcon::minus, Design::color(R::muted), Design::color(R::muted, 0.35), 14));
        remove->setAccessibleName(t("search.rule.remove"));
        remove->setToolTip(t("search.rule.remove"));
        remove->setEnabled(removable);
        layout->addWidget(field);
        layout->addWidget(operation);
        layout->addWidget(value, 1);
        layout->addWidget(remove);
        // Applies a change to the rule with this id and refreshes the card. If the rule has gone,
        // nothing in the form changes.
        const auto edit = [this, id](const std::function<void(FileSearchRule&)>& change) {
            for (auto& r : m_form.rules)
                if (r.id == id)
                    change(r);
            refreshCard();
        };
        // Using row as the context ends these connections with the row. They are made after
        // comboOf() has set the current entry, so filling the box does not count as an edit.
        connect(field, &QComboBox::currentIndexChanged, row, [edit, field](int) {
            edit([&](FileSearchRule& r) { r.field = FileSearchField(field->currentData().toInt()); });
        });
        connect(operation, &QComboBox::currentIndexChanged, row, [edit, operation](int) {
            edit([&](FileSearchRule& r) { r.operation = FileSearchOperation(operation->currentData().toInt()); });
        });
        connect(value, &QLineEdit::textChanged, row, [edit](const QString& text) { edit([&](FileSearchRule& r) { r.value = text; }); });
        connect(value, &QLineEdit::returnPressed, this, &SearchResultsView::runSearch);
        connect(remove, &QPushButton::clicked, this, [this, id] { removeRule(id); });
        m_rules->addWidget(row);
    }
}

// The file search takes the whole form, the global search the quick text alone, so rules and
// options have no effect on the global hits.
void SearchResultsView::runSearch()
{
    m_state.runFileSearch(SearchModel::query(m_form));
    m_state.updateGlobalSearch(m_form.text);
}

// The form is reset first, then the widgets follow it, and last the state is told with an empty
// query and a cleared global search.
void SearchResultsView::resetSearch()
{
    SearchModel::reset(m_form);
    m_quick->setText(QString());
    // The form's text is already empty, so the field's textChanged handler does nothing; this call
    // is what empties the text in the navigation entry.
    setText(QString());
    {
        // The form already holds both defaults, so the handlers are blocked while the widgets
        // catch up, and one refreshCard() below covers it all.
        const QSignalBlocker a(m_combination), b(m_case);
        m_combination->setSelection(int(FileSearchCombination::all));
        m_case->setChecked(false);
    }
    rebuildRules();
    refreshCard();
    m_state.runFileSearch(FileSearchQuery{});
    m_state.clearGlobalSearch();
}

// The number of rules changes whether they can be removed, so all rows are rebuilt and not just
// one appended: going from one rule to two enables the first row's button too.
void SearchResultsView::addRule()
{
    SearchModel::addRule(m_form);
    rebuildRules();
    refreshCard();
}

void SearchResultsView::removeRule(const QUuid& id)
{
    SearchModel::removeRule(m_form, id);
    rebuildRules();
    refreshCard();
}

// Without global hits there is no heading either: m_global stays null and the column is empty.
void SearchResultsView::rebuildGlobal()
{
    if (m_global) {
        m_global->hide();
        m_globalColumn->removeWidget(m_global);
        m_global->deleteLater();
        m_global = nullptr;
    }
    const auto& results = m_state.globalSearchResults();
    if (results.empty())
        return;
    m_global = new QWidget(this);
    auto* column = new QVBoxLayout(m_global);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont heading = Typography::brandBody(11, QFont::DemiBold);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    column->addWidget(UiText::label(t("globalsearch.section.title").toUpper(), heading, R::muted, 1.0, m_global));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(4);
    for (const auto& result : results) {
        auto* row = new GlobalRow(result, m_global);
        // The result is captured by value, because the state may replace its list while this row
        // is still on screen.
        connect(row, &QAbstractButton::clicked, this, [this, result] { openGlobalResult(result); });
        rows->addWidget(row);
    }
    column->addLayout(rows);
    m_globalColumn->addWidget(m_global);
}

// A knowledge object is looked for first and wins over a target section. A result with neither
// does nothing.
void SearchResultsView::openGlobalResult(const GlobalSearchResult& result)
{
    if (const KnowledgeObject* object = result.knowledgeObject()) {
        // The explanation opens over the search; the navigation stays where it is.
        KnowledgeObjectSheet::present(*object, this);
        return;
    }
    const std::optional<AppSection> section = result.targetSection();
    if (!section)
        return;
    NavigationContext context = NavigationContext::defaultFor(NavigationSource::search);
    // The target's navigation entry carries the search text and the id of the chosen hit.
    context.searchText = m_form.text;
    context.focusedElementID = result.id();
    // The state is told only if navigate() reports success.
    if (m_state.navigation().navigate(NavigationTarget::fromSection(*section), context))
        m_state.navigationDidChange();
}

QString SearchResultsView::resultAreaText() const { return m_resultAreaText; }

// Replaces the result area according to resultArea(), with m_resultAreaText following the same
// choice. The model outlives the replaced widgets; the other result pointers are set again only
// for the case that has them.
void SearchResultsView::rebuildResults()
{
    m_resultsPending = false;
    if (m_result) {
        m_result->hide();
        m_resultColumn->removeWidget(m_result);
        m_result->deleteLater();
        m_result = nullptr;
    }
    // These belong to the widget just given up. The null m_exportMessage also matters to an export
    // that finishes later, which tests it before writing to the label.
    m_list = nullptr;
    m_exportMessage = nullptr;
    m_format = nullptr;
    m_export = nullptr;
    const auto& results = m_state.searchResults();
    m_area = SearchModel::resultArea(m_state.lastScanDate().has_value(), m_state.isComputingSearch(),
                                     m_state.searchError().has_value(), results.size(), m_state.fileSearchHasRun());
    using A = SearchModel::ResultArea;
    switch (m_area) {
    case A::noScan:
        m_result = new EmptyStateView(QStringLiteral("magnifyingglass"), std::nullopt, QStringLiteral("search.no.scan.title"),
                                      QStringLiteral("search.no.scan.subtitle"), this);
        m_resultAreaText = t("search.no.scan.title");
        break;
    case A::prompt:
        m_result = new EmptyStateView(QStringLiteral("magnifyingglass"), std::nullopt, QStringLiteral("search.prompt.title"),
                                      QStringLiteral("search.empty.subtitle"), this);
        m_resultAreaText = t("search.prompt.title");
        break;
    case A::empty:
        m_result = new EmptyStateView(QStringLiteral("magnifyingglass"), std::nullopt, QStringLiteral("search.empty.title"),
                                      QStringLiteral("search.none.subtitle"), this);
        m_resultAreaText = t("search.empty.title");
        break;
    case A::running: {
        m_result = new QWidget(this);
        auto* row = new QHBoxLayout(m_result);
        row->setContentsMargins(30, 30, 30, 30);
        row->setSpacing(10);
        row->addStretch(1);
        auto* spinner = new QProgressBar(m_result);
        // A range from 0 to 0 makes Qt show a busy bar without a percentage.
        spinner->setRange(0, 0);
        spinner->setFixedSize(60, 6);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        m_resultAreaText = t("search.running");
        row->addWidget(UiText::label(m_resultAreaText, Typography::brandBody(12), R::muted, 1.0, m_result));
        row->addStretch(1);
        break;
    }
    case A::error: {
        auto* panel = new TintedPanel(R::danger, 0.1, 14, this);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(8);
        row->addWidget(new IconView(DKIcon::alert, 14, Design::color(R::danger), panel), 0, Qt::AlignTop);
        // The error can be read here because resultArea() returns this case only when
        // searchError() has a value.
        m_resultAreaText = SearchModel::errorMessage(*m_state.searchError(), m_state.isPersistentSearchIndexEnabled(), UiText::locale());
        row->addWidget(wrappedLabel(m_resultAreaText, Typography::brandBody(12), R::danger, 1.0, 4, panel), 1);
        m_result = panel;
        break;
    }
    case A::results: {
        m_result = new QWidget(this);
        auto* column = new QVBoxLayout(m_result);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(10);
        m_resultAreaText = L10n::plural(QStringLiteral("search.results.count"), qint64(results.size()), UiText::locale());
        header->addWidget(UiText::label(m_resultAreaText, Typography::brandBody(12, QFont::DemiBold), R::muted, 1.0, m_result));
        header->addStretch(1);
        // A failed export is said in the danger colour, a saved file's name in the success colour.
        m_exportMessage = UiText::label(m_form.exportMessage.value_or(QString()), Typography::brandBody(10),
                                        m_form.exportFailed ? R::danger : R::success, 1.0, m_result);
        m_exportMessage->setHidden(!m_form.exportMessage);
        m_exportMessage->setWordWrap(true);
        header->addWidget(m_exportMessage, 0);
        m_format = new QComboBox(m_result);
        for (ExportFormat f : SearchModel::exportFormats())
            m_format->addItem(formatName(f), int(f));
        // Set before the signal is connected, so restoring the choice does not write it back.
        m_format->setCurrentIndex(std::max(0, m_format->findData(int(m_form.exportFormat))));
        m_format->setMinimumWidth(110); // and as wide as its longest name at the chosen text size
        m_format->setAccessibleName(t("search.export.format"));
        connect(m_format, &QComboBox::currentIndexChanged, this,
                [this](int) { m_form.exportFormat = ExportFormat(m_format->currentData().toInt()); });
        header->addWidget(m_format);
        m_export = makePlainButton(t("search.export"), Typography::brandBody(12), Design::color(R::accent), m_result);
        connect(m_export, &QAbstractButton::clicked, this, &SearchResultsView::exportResults);
        header->addWidget(m_export);
        column->addLayout(header);
        // The model takes its own copy of the hits, so it does not depend on how long the state
        // keeps this list.
        m_model->setNodes(results);
        m_list = new SearchResultListView(m_result);
        m_list->setModel(m_model);
        // The row height is the same for every hit, so an empty index will do. With rows of 58, 3
        // hits ask for 174 and 20 hits for 8 rows, 464; past that the list scrolls.
        const int rowHeight = m_list->rowDelegate()->sizeHint({}, {}).height();
        m_list->setMinimumHeight(rowHeight * std::min<int>(int(results.size()), kListRows));
        column->addWidget(m_list, 1);
        break;
    }
    }
    // The model stays when the list goes, so it is emptied here and lets go of the nodes of
    // earlier hits.
    if (m_area != A::results)
        m_model->setNodes({});
    // A message keeps its own height; the empty states and the hits take the room there is.
    const bool fixedHeight = m_area == A::error || m_area == A::running;
    m_resultColumn->addWidget(m_result, fixedHeight ? 0 : 1, fixedHeight ? Qt::AlignTop : Qt::Alignment());
}

// Format and file name are fixed when the button is clicked; hits and expression are read once a
// path has been chosen. From there the state makes the file and reports back through the last
// callback.
void SearchResultsView::exportResults()
{
    const ExportFormat format = m_form.exportFormat;
    const QString name = ExportEngine::searchExportFileName(format, Date::now());
    // Both callbacks can come after the view has gone. The QPointer turns null then, and each
    // tests it before touching a member.
    QPointer<SearchResultsView> self(this);
    showExportSavePanel(name, window(), [self, format](std::optional<QString> path) {
        if (!self || !path)
            return;
        // What is on screen now is what the file gets.
        const std::vector<FSNodePtr> hits = self->m_state.searchResults();
        const QString regex = SearchModel::preview(self->m_form);
        const ExportContext context = ExportContext::current();
        // The hits find their paths through their folders: the tree stays alive while the
        // document is made, even if a new scan replaces it meanwhile.
        const FSNodePtr tree = self->m_state.scanRootNode();
        self->m_state.exportFile(
            *path,
            [hits, regex, format, context, tree] { return ExportEngine::searchResultsExport(hits, regex, format, context).toUtf8(); },
            [self](const ExportResult& result) {
                if (!self)
                    return;
                // Stored in the form before the label is touched: if the label has gone, the next
                // rebuildResults() with hits shows the outcome from here. A file saved as
                // /a/hits.csv gives the message hits.csv.
                self->m_form.exportFailed = !result.succeeded();
                self->m_form.exportMessage = result.succeeded() ? QFileInfo(result.path).fileName() : *result.failure;
                if (self->m_exportMessage) {
                    self->m_exportMessage->setText(*self->m_form.exportMessage);
                    UiText::setColor(self->m_exportMessage, Design::color(self->m_form.exportFailed ? R::danger : R::success));
                    // The label was hidden when built if there was no earlier message, so new text
                    // alone would not appear.
                    self->m_exportMessage->show();
                }
            });
    });
}

} // namespace drovenkel

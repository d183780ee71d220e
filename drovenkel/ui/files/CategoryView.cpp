/*
 * Shows the file categories as clickable rows with share bars, and opens a window-modal sheet with
 * the files of the row clicked. CategoryView rebuilds its rows whenever AppState reports new
 * category results, or shows a placeholder when there are none. A click goes through openSheet,
 * which looks the category up again and hands the sheet its own copy of the result, so an open
 * sheet does not follow later results. The archive category gets a sheet with search, type filter,
 * sort order and CSV export, where a change to any of the first three runs through refresh; the
 * others get a fixed list.
 */
#include "ui/files/CategoryView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/FilterChipRow.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FilesWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;
using namespace FilesWidgets;

namespace {

void paintBackground(QWidget* w, DKColorRole role)
{
    // A plain child widget does not fill its own background unless this is on; the palette colour
    // alone would have no effect. The colour is read once, at the call.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Design::color(role));
    w->setPalette(p);
}

// The symbol button that closes a sheet.
QToolButton* closeButton(QDialog* sheet, int size)
{
    auto* b = new QToolButton(sheet);
    b->setAutoRaise(true);
    // The pixmap is rendered for the sheet's device pixel ratio at this moment, so it is sharp on
    // a high-density screen.
    b->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("xmark.circle.fill")), QSize(size, size),
                                   Design::color(R::muted), sheet->devicePixelRatioF())));
    b->setIconSize(QSize(size, size));
    b->setAccessibleName(UiText::t(QStringLiteral("Schließen")));
    b->setToolTip(b->accessibleName());
    b->setCursor(Qt::PointingHandCursor);
    // reject also deletes a sheet that has WA_DeleteOnClose set, as openSheet does, so nothing may
    // use the sheet after this click has been handled.
    QObject::connect(b, &QToolButton::clicked, sheet, &QDialog::reject);
    return b;
}

// The head of a sheet: the category's symbol and name, and the close button.
QWidget* sheetHeader(QDialog* sheet, FileCategory category)
{
    auto* header = new QWidget(sheet);
    paintBackground(header, R::panel);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 20);
    row->addWidget(symbol(CategoriesModel::categorySymbol(category), 18, R::accent, header));
    row->addWidget(UiText::label(UiText::t(CategoriesModel::categoryNameKey(category)), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1.0, header));
    row->addStretch(1);
    row->addWidget(closeButton(sheet, 20));
    return header;
}

void prepareSheet(QDialog* sheet, const QSize& size)
{
    // Blocks the window the sheet belongs to, not the whole application. Qt applies a change of
    // modality when a window is next shown, so this has to run before the sheet opens; both
    // constructors call it first.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(size);
    paintBackground(sheet, R::base);
}

// The bar of a category's share: the track, and the fill in the signal gradient.
class ShareBar : public QWidget {
public:
    ShareBar(FileCategoryResult result, qint64 total, QWidget* parent) : QWidget(parent), m_result(std::move(result)), m_total(total)
    {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The bar lies on top of a row button. Letting the mouse through makes a click on the bar
        // count as a click on the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::divider));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        // Worked out at each paint from the current width, so the bar follows a resize without
        // further code. A quarter share in a bar 300 wide gives a fill of 75 at opacity 0.55.
        const auto fill = CategoriesModel::barFill(m_result, m_total, width());
        QLinearGradient g(0, 0, fill.width, height());
        g.setColorAt(0, Design::color(R::signal));
        g.setColorAt(1, Design::color(R::signalDeep));
        // Set after the track is drawn, so the opacity applies to the fill alone and the track
        // stays at full strength.
        p.setOpacity(fill.opacity);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0, 0, fill.width, height()), 4, 4);
    }

private:
    FileCategoryResult m_result;
    qint64 m_total;
};

// The chip of an archive filter or order, with the design's chip.
FilterChip* chip(const QString& key, QWidget* parent)
{
    auto* c = new FilterChip(UiText::t(key), parent);
    return c;
}

} // namespace

// ---------------------------------------------------------------- CategoryDetailSheet

CategoryDetailSheet::CategoryDetailSheet(FileCategoryResult result, QWidget* parent) : QDialog(parent), m_result(std::move(result))
{
    // The parameter was moved into m_result by the initialiser list, so the code below must read
    // m_result and not result.
    prepareSheet(this, {540, 480});
    setWindowTitle(UiText::t(CategoriesModel::categoryNameKey(m_result.id)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sheetHeader(this, m_result.id));
    column->addWidget(dividerLine(this));

    // A result can carry a size and a file count without any nodes. The sheet then shows those two
    // figures under a request to rescan and returns before the list is built. m_subtitle gets no
    // label on this path, which is why subtitleText tests it.
    if (m_result.topNodes.empty()) {
        m_hint = true;
        auto* body = new QWidget(this);
        auto* hint = new QVBoxLayout(body);
        hint->setContentsMargins(20, 20, 20, 20);
        hint->setSpacing(10);
        // This stretch and the one after the last label share the free height, which centres the
        // hint.
        hint->addStretch(1);
        hint->addWidget(symbol(QStringLiteral("arrow.clockwise.circle"), 32, R::muted, body), 0, Qt::AlignHCenter);
        auto* title = UiText::label(UiText::t(QStringLiteral("cache.detail.rescan.title")), Typography::brandDisplay(14, QFont::DemiBold),
                                    R::text, 1.0, body);
        hint->addWidget(title, 0, Qt::AlignHCenter);
        auto* text = UiText::label(UiText::t(QStringLiteral("cache.detail.rescan.hint")), Typography::brandBody(12), R::muted, 1.0, body);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setFixedWidth(300);
        // An aligned item gets no height for its width from the layout: ask for it here.
        text->setMinimumHeight(text->heightForWidth(300));
        hint->addWidget(text, 0, Qt::AlignHCenter);
        hint->addWidget(UiText::label(CategoriesModel::rescanSummaryText(m_result), Typography::brandMono(11), R::muted, 1.0, body), 0, Qt::AlignHCenter);
        hint->addStretch(1);
        column->addWidget(body, 1);
        return;
    }

    // The count is that of the stored top nodes, while the size is the total of the whole
    // category, so the listed files need not add up to it.
    m_subtitle = UiText::label(L10n::topFilesSubtitle(static_cast<qint64>(m_result.topNodes.size()), UiText::bytes(m_result.totalSize),
                                                      UiText::locale()),
                               Typography::brandBody(11), R::muted, 1.0, this);
    m_subtitle->setContentsMargins(20, 12, 20, 0);
    column->addWidget(m_subtitle);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* list = new QWidget;
    paintBackground(list, R::base);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(4);
    for (const FSNodePtr& n : m_result.topNodes) {
        if (!n)
            continue;
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(20, 4, 20, 4);
        line->setSpacing(10);
        line->addWidget(symbol(QStringLiteral("doc"), 14, R::muted, row, 16));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = new ElidedLabel(n->name(), Qt::ElideRight, Design::color(R::text), row);
        name->setFont(Typography::brandBody(12));
        texts->addWidget(name);
        // The path is cut on the left, so its end with the file name stays readable; the name
        // above is cut on the right.
        texts->addWidget(new PathLabel(n->path(), Typography::brandMono(10), Qt::ElideLeft, row));
        line->addLayout(texts, 1);
        line->addWidget(UiText::label(UiText::bytes(n->size()), Typography::brandMono(11), R::muted, 1.0, row));
        row->setAccessibleName(n->name() + QStringLiteral(", ") + n->path() + QStringLiteral(", ") + UiText::bytes(n->size()));
        rows->addWidget(row);
        // Counts the rows really made, leaving out null nodes.
        ++m_rows;
    }
    // Takes up the height left over, so a short list stays at the top instead of spreading its
    // rows.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

QString CategoryDetailSheet::subtitleText() const { return m_subtitle ? m_subtitle->text() : QString(); }

// ---------------------------------------------------------------- ArchiveDetailSheet

ArchiveDetailSheet::ArchiveDetailSheet(AppState& state, FileCategoryResult result, QWidget* parent)
    : QDialog(parent), m_state(state), m_result(std::move(result))
{
    // Builds the controls, the empty list holder and the footer, and leaves the content to the
    // refresh at the end. The result parameter has been moved from, so m_result is the one to read
    // here.
    prepareSheet(this, {620, 540});
    setWindowTitle(UiText::t(CategoriesModel::categoryNameKey(m_result.id)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sheetHeader(this, m_result.id));
    column->addWidget(dividerLine(this));

    auto* tools = new QWidget(this);
    auto* toolColumn = new QVBoxLayout(tools);
    toolColumn->setContentsMargins(16, 10, 16, 10);
    toolColumn->setSpacing(8);
    auto* field = new Panel(R::content, 1.0, 8, tools);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 6, 10, 6);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(symbol(QStringLiteral("magnifyingglass"), 12, R::muted, field));
    m_search = new QLineEdit(field);
    m_search->setFrame(false);
    m_search->setFont(Typography::brandBody(12));
    m_search->setPlaceholderText(UiText::t(QStringLiteral("archive.search.placeholder")));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    fieldRow->addWidget(m_search, 1);
    auto* clear = new QToolButton(field);
    clear->setAutoRaise(true);
    clear->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("xmark.circle.fill")), QSize(12, 12),
                                       Design::color(R::muted), devicePixelRatioF())));
    clear->setAccessibleName(UiText::t(QStringLiteral("Schließen")));
    clear->hide();
    // Emptying the field goes through textChanged into refresh, which lists the files again and
    // hides this button.
    connect(clear, &QToolButton::clicked, this, [this] { setSearchText(QString()); });
    m_clear = clear;
    fieldRow->addWidget(clear);
    // From here on a change of the text runs refresh, which uses the chips, the list column and
    // the footer created further down. Do not set a text in the constructor before those exist.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString&) { refresh(); });
    toolColumn->addWidget(field);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    // refresh pairs chips and filters by index, so the chips must be stored in the order of
    // kArchiveTypeFilters, one for each entry. The sort chips below depend on kArchiveSortOrders
    // in the same way.
    for (const CategoriesModel::ArchiveTypeFilter f : CategoriesModel::kArchiveTypeFilters) {
        FilterChip* c = chip(CategoriesModel::chipKey(f), tools);
        connect(c, &QAbstractButton::clicked, this, [this, f] { setTypeFilter(f); });
        m_filterChips.push_back(c);
        chips->addWidget(c);
    }
    auto* separator = new QWidget(tools);
    separator->setFixedSize(1, 18);
    paintBackground(separator, R::divider);
    chips->addSpacing(4);
    chips->addWidget(separator);
    chips->addSpacing(4);
    chips->addWidget(symbol(QStringLiteral("arrow.up.arrow.down"), 10, R::muted, tools));
    for (const CategoriesModel::ArchiveSortOrder o : CategoriesModel::kArchiveSortOrders) {
        FilterChip* c = chip(CategoriesModel::chipKey(o), tools);
        connect(c, &QAbstractButton::clicked, this, [this, o] { setSortOrder(o); });
        m_sortChips.push_back(c);
        chips->addWidget(c);
    }
    chips->addStretch(1);
    toolColumn->addLayout(chips);
    column->addWidget(tools);
    column->addWidget(dividerLine(this));

    auto* listHolder = new QWidget(this);
    // Holds the current list or the empty notice; refresh puts a new widget here each time.
    m_listColumn = new QVBoxLayout(listHolder);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(listHolder, 1);
    column->addWidget(dividerLine(this));

    auto* footer = new QWidget(this);
    paintBackground(footer, R::panel);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    m_footer = UiText::label(QString(), Typography::brandMono(11), R::muted, 1.0, footer);
    footerRow->addWidget(m_footer);
    m_message = UiText::label(QString(), Typography::brandBody(11), R::danger, 1.0, footer);
    m_message->setWordWrap(true);
    m_message->hide();
    // While visible, the message takes the free width through its stretch factor. While it is
    // hidden, the spacer after it does so and keeps the export button at the right edge.
    footerRow->addWidget(m_message, 1);
    footerRow->addStretch(0);
    auto* exportButton = makePlainButton(UiText::t(QStringLiteral("archive.export.button")), Typography::brandBody(12), Design::color(R::accent), footer);
    exportButton->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("square.and.arrow.up")), QSize(12, 12),
                                              Design::color(R::accent), devicePixelRatioF())));
    connect(exportButton, &QPushButton::clicked, this, &ArchiveDetailSheet::exportCSV);
    m_export = exportButton;
    footerRow->addWidget(exportButton);
    column->addWidget(footer);
    // Must stay last: it touches nearly every member set above, and it fills the list, the footer
    // and the chip states for the first time.
    refresh();
}

void ArchiveDetailSheet::setSearchText(const QString& text)
{
    // The line edit is the one place the search text is kept. It emits textChanged, and so runs
    // refresh, when the new text differs from the old; setting the same text again does nothing.
    m_search->setText(text);
}

void ArchiveDetailSheet::setTypeFilter(CategoriesModel::ArchiveTypeFilter filter)
{
    // The member is set before refresh, which derives both the checked chip and the visible files
    // from it.
    m_filter = filter;
    refresh();
}

void ArchiveDetailSheet::setSortOrder(CategoriesModel::ArchiveSortOrder order)
{
    m_order = order;
    refresh();
}

QString ArchiveDetailSheet::footerText() const { return m_footer->text(); }
// Asks isHidden rather than isVisible, because a label inside a sheet that is not on screen is not
// visible even when it has been shown. A failure text can thus be read in that case too.
QString ArchiveDetailSheet::exportMessage() const { return m_message->isHidden() ? QString() : m_message->text(); }

void ArchiveDetailSheet::refresh()
{
    // Checks are set from the member for every chip, so exactly one filter and one order appear
    // chosen whatever state the click left behind.
    for (size_t i = 0; i < m_filterChips.size(); ++i)
        m_filterChips[i]->setChecked(CategoriesModel::kArchiveTypeFilters[i] == m_filter);
    for (size_t i = 0; i < m_sortChips.size(); ++i)
        m_sortChips[i]->setChecked(CategoriesModel::kArchiveSortOrders[i] == m_order);
    m_clear->setVisible(!m_search->text().isEmpty());
    // Starts from the full result each time, never from the previous m_visible, so files come back
    // when a filter is loosened. The footer count and the rows below both use this one list.
    m_visible = CategoriesModel::visibleFiles(m_result.topNodes, m_search->text(), m_filter, m_order);
    m_footer->setText(L10n::plural(QStringLiteral("%lld Dateien"), static_cast<qint64>(m_visible.size()), UiText::locale(),
                                   {static_cast<qint64>(m_visible.size())}));

    // deleteLater leaves the old list alive until control returns to the event loop. Hiding it
    // takes it out of the layout at once, so old and new do not share the space meanwhile. Both
    // branches below then set m_list to the new widget.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    // Covers a category without files as well as a search or filter that leaves none.
    if (m_visible.empty()) {
        auto* empty = new QWidget;
        auto* c = new QVBoxLayout(empty);
        c->setSpacing(10);
        c->addStretch(1);
        c->addWidget(symbol(QStringLiteral("magnifyingglass"), 28, R::muted, empty), 0, Qt::AlignHCenter);
        c->addWidget(UiText::label(UiText::t(QStringLiteral("archive.detail.empty")), Typography::brandBody(13), R::muted, 1.0, empty), 0,
                     Qt::AlignHCenter);
        c->addStretch(1);
        m_list = empty;
        m_listColumn->addWidget(empty);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    paintBackground(list, R::base);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    // The nodes can be dereferenced without a check because visibleFiles has dropped the null
    // ones.
    for (const FSNodePtr& n : m_visible) {
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 6, 16, 6);
        line->setSpacing(10);
        const QString type = CategoriesModel::typeLabel(*n);
        auto* badgeBox = new QWidget(row);
        // The fixed width lets the names start at the same place whether the badge reads 7Z or
        // TBZ2.
        badgeBox->setFixedWidth(44);
        auto* badgeRow = new QHBoxLayout(badgeBox);
        badgeRow->setContentsMargins(0, 0, 0, 0);
        badgeRow->addWidget(new Capsule(type.isEmpty() ? QStringLiteral("?") : type, Typography::brandMono(9, QFont::DemiBold),
                                        Design::color(R::accent), Design::color(R::accent, 0.12), 5, 2, badgeBox));
        badgeRow->addStretch(1);
        line->addWidget(badgeBox);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new ElidedLabel(n->name(), Qt::ElideRight, Design::color(R::text), row);
        name->setFont(Typography::brandBody(12));
        texts->addWidget(name);
        auto* path = new ElidedLabel(n->path(), Qt::ElideLeft, Design::color(R::muted), row);
        path->setFont(Typography::brandMono(10));
        texts->addWidget(path);
        line->addLayout(texts, 1);
        line->addSpacing(8);
        // A file without a date gets no label, and its name and path take the space. The minimum
        // widths of date and size keep those columns aligned from row to row.
        if (const auto modified = n->lastModified()) {
            auto* date = UiText::label(L10n::abbreviatedDate(*modified, UiText::locale()), Typography::brandMono(10), R::muted, 1.0, row);
            date->setMinimumWidth(82);
            date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(date);
        }
        auto* size = UiText::label(UiText::bytes(n->size()), Typography::brandMono(11), R::text, 1.0, row);
        size->setMinimumWidth(72);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(size);
        line->addWidget(new PathActions(n->path(), n->url(), row));
        row->setAccessibleName(n->name() + QStringLiteral(", ") + type + QStringLiteral(", ") + UiText::bytes(n->size()));
        rows->addWidget(row);
        auto* rule = dividerLine(list);
        rule->setContentsMargins(16, 0, 0, 0);
        rows->addWidget(rule);
    }
    rows->addStretch(1);
    // Given to the scroll area after its layout is in place and before the area is shown:
    // QScrollArea expects the layout first, and it does not show a widget that is set while it is
    // already visible.
    scroll->setWidget(list);
    m_list = scroll;
    m_listColumn->addWidget(scroll);
}

void ArchiveDetailSheet::exportCSV()
{
    // The whole list of the category, whatever is searched, filtered or sorted.
    const QByteArray csv = CategoriesModel::archiveCSV(m_result.topNodes).toUtf8();
    // The CSV is already built at this point, so the file holds the list as it was at the click,
    // however long the save panel stays open.
    const QString name = UiText::t(QStringLiteral("archive.export.filename")) + QStringLiteral(".csv");
    // Clears the failure of an earlier export, so that it is not taken for the result of this one.
    m_message->hide();
    // Captured on its own because the callbacks may run after the sheet is gone, when reaching the
    // state through this would be invalid. The QPointer beside it turns null once the sheet is
    // destroyed.
    AppState* state = &m_state;
    QPointer<ArchiveDetailSheet> self(this);
    showExportSavePanel(name, this, [state, self, csv](std::optional<QString> path) {
        // No path means there is nowhere to write, so the export ends without a message.
        if (!path)
            return;
        // The write goes on when the sheet is closed; only its failure needs the sheet.
        state->exportFile(*path, [csv] { return csv; }, [self](const ExportResult& result) {
            // A success is not announced. The failure text is read further down only after this
            // test has ruled out both a success and a destroyed sheet.
            if (!self || result.succeeded())
                return;
            self->m_message->setText(L10n::text(QStringLiteral("archive.export.failed"), L10n::bundle(UiText::locale()), {*result.failure}));
            self->m_message->show();
        });
    });
}

// ---------------------------------------------------------------- CategoryView

CategoryView::CategoryView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Other fields of the state change without touching this view. With this as the context
    // object, the connection ends when the view is destroyed.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::categoryResults)
            rebuild();
    });
    // The signal reports later changes, so results already in the state have to be shown by this
    // first call.
    rebuild();
}

QString CategoryView::headerText() const { return m_header ? m_header->text() : QString(); }

QDialog* CategoryView::openSheet(FileCategory category)
{
    // Looked up at the time of the call rather than kept with the row, so the sheet gets the
    // current result. A category no longer among the results gives null, and a sheet already open
    // then stays open.
    const auto& results = m_state.categoryResults();
    const auto it = std::find_if(results.begin(), results.end(), [&](const FileCategoryResult& r) { return r.id == category; });
    if (it == results.end())
        return nullptr;
    // Keeps to one sheet at a time; the earlier one is deleted through its WA_DeleteOnClose.
    if (m_sheet)
        m_sheet->close();
    // The sheet's parent is the top-level window, not this view's content, so a rebuild does not
    // destroy an open sheet. The cast gives the two branches a common type, which the conditional
    // operator requires.
    QDialog* sheet = category == FileCategory::archive ? static_cast<QDialog*>(new ArchiveDetailSheet(m_state, *it, window()))
                                                       : new CategoryDetailSheet(*it, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // Unlike exec, open returns at once, so the caller receives the sheet while it is showing.
    sheet->open();
    return sheet;
}

void CategoryView::rebuild()
{
    // The old widgets are hidden at once and deleted later from the event loop. The pointers are
    // cleared here because the code below creates just one of the two, and the other must not keep
    // pointing to a deleted widget.
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The header and the rows are children of m_content and go with it, so these pointers must be
    // dropped in the same step. headerText returns an empty string while there is no header.
    m_header = nullptr;
    m_rows.clear();
    const auto& results = m_state.categoryResults();
    if (results.empty()) {
        m_placeholder = makePlaceholderView(AppSection::categories, false, this);
        m_column->addWidget(m_placeholder, 1);
        return;
    }
    // Summed once and passed to every bar, so the header and the shares refer to the same total: 3
    // GB of 12 GB gives a share of 0.25.
    const qint64 total = CategoriesModel::total(results);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_header = UiText::label(CategoriesModel::headerText(total), Typography::brandDisplay(15, QFont::DemiBold), R::text, 1.0, m_content);
    m_header->setContentsMargins(0, 0, 0, 4);
    column->addWidget(m_header);
    for (const FileCategoryResult& r : results) {
        auto* row = new RowButton(14, m_content);
        row->setFill(R::panel);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        line->addWidget(symbol(CategoriesModel::categorySymbol(r.id), 16, R::accent, row, 24));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->addWidget(passThrough(UiText::label(UiText::t(CategoriesModel::categoryNameKey(r.id)), Typography::brandBody(13, QFont::Medium), R::text, 1.0, row)));
        top->addStretch(1);
        top->addWidget(passThrough(UiText::label(UiText::bytes(r.totalSize), Typography::brandMono(12, QFont::DemiBold), R::text, 1.0, row)));
        top->addWidget(passThrough(UiText::label(QStringLiteral("· ") + CategoriesModel::fileCountText(r.fileCount), Typography::brandMono(11), R::muted, 1.0, row)));
        top->addWidget(symbol(QStringLiteral("chevron.right"), 10, R::muted, row));
        texts->addLayout(top);
        texts->addWidget(new ShareBar(r, total, row));
        line->addLayout(texts, 1);
        row->setAccessibleName(CategoriesModel::rowAccessibleText(r));
        // Copied by value for the click handler, since r refers into the state's results, which
        // may have been replaced by the time of the click.
        const FileCategory category = r.id;
        connect(row, &QAbstractButton::clicked, this, [this, category] { openSheet(category); });
        m_rows << row;
        column->addWidget(row);
    }
    // Keeps the rows together at the top when they do not fill the height.
    column->addStretch(1);
    m_column->addWidget(m_content);
}

} // namespace drovenkel

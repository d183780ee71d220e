/*
 * Shows the diagnostic events held by AppState as a list that can be filtered by level, exported
 * as text and cleared. The changed signal drives refresh(), which filters the events, hands them
 * to the list model and puts an empty state in place of the list when none are left; the scan
 * metrics are rebuilt separately. The delegate gets a row's content through the model's roles and
 * lays it out twice, in sizeHint() and in paint(), so a change to fonts or offsets belongs in
 * both. Export and clear give AppState a callback that first checks whether the view still exists.
 */
#include "ui/settings/DiagnosticLogView.h"

#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/scan/ScanMetricsView.h"
#include "ui/settings/SettingsConfirmation.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// ---------------------------------------------------------------- list model

void DiagnosticEventListModel::setEvents(std::vector<DiagnosticEvent> events)
{
    // The events may only change between these two calls, since the view drops what it knows of
    // the rows on a reset. m_now is taken once per load, so all rows are measured against the same
    // day when timeText() decides on the date.
    beginResetModel();
    m_events = std::move(events);
    m_now = Date::now();
    endResetModel();
}

int DiagnosticEventListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only under the invalid root index, and an event has no children.
    return parent.isValid() ? 0 : int(m_events.size());
}

QVariant DiagnosticEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_events.size()))
        return {};
    const DiagnosticEvent& e = m_events[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return e.message;
    case TimeTextRole: return DiagnosticLogModel::timeText(e.timestamp, m_now, UiText::locale());
    case ComponentRole: return e.component;
    case ContextRole: return DiagnosticLogModel::contextText(e.context);
    // The level travels as a plain int inside the QVariant, and paint() casts it back.
    case LevelRole: return int(e.level);
    case Qt::AccessibleTextRole:
        // Built with the same m_now and locale as TimeTextRole, so a screen reader hears the time
        // that the row shows.
        return DiagnosticLogModel::accessibilityText(e, DiagnosticLogModel::timeText(e.timestamp, m_now, UiText::locale()));
    default: return {};
    }
}

// ---------------------------------------------------------------- delegate

namespace {

struct LevelLook {
    const char* symbol;
    R role;
};

// The return after the switch catches a value outside the three cases, which is possible because
// paint() casts a plain int to the level.
LevelLook levelLook(DiagnosticLevel level)
{
    switch (level) {
    case DiagnosticLevel::info: return {"info.circle", R::muted};
    case DiagnosticLevel::warning: return {"exclamationmark.triangle", R::warning};
    case DiagnosticLevel::error: return {"xmark.circle", R::danger};
    }
    return {"info.circle", R::muted};
}

// The space between two cards is part of each row: sizeHint() adds it to the height and paint()
// takes it off the bottom again.
constexpr int kRowGap = 4;

} // namespace

QSize DiagnosticEventDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics message(Typography::brandBody(12, QFont::Medium));
    const QFontMetrics mono(Typography::brandMono(10));
    const int timeWidth = mono.horizontalAdvance(index.data(DiagnosticEventListModel::TimeTextRole).toString());
    // As wide as the list shows it now: a row measured before its scroll bar appeared would be
    // wider than the list and make it scroll sideways.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int rowWidth = view ? view->viewport()->width() : option.rect.width();
    // Taken off are the left margin, the icon, its gap, the space before the time, the time and
    // the right margin. A 400 pixel viewport with a 60 pixel time leaves 400 - 10 - 18 - 10 - 10 -
    // 60 - 10 = 282 for the message. The lower bound keeps the wrapping width positive in a very
    // narrow list.
    const int width = std::max(80, rowWidth - 10 - 18 - 10 - 10 - timeWidth - 10);
    // The height of 10000 only gives the wrapped text room to be measured. With a line spacing of
    // 16, a message of three lines measures about 48 and is held to 32.
    const int textH = std::min(message.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, index.data().toString()).height(),
                               message.lineSpacing() * 2);
    // From top to bottom: padding, message, gap, component line, padding and the space to the next
    // card. With a message of 32 and a mono height of 13 that makes 7 + 32 + 3 + 13 + 7 + 4 = 66.
    return {rowWidth, 7 + textH + 3 + mono.height() + 7 + kRowGap};
}

void DiagnosticEventDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The view uses one painter for its rows, so font, pen and render hint have to be put back by
    // the restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(0, 0, 0, -kRowGap);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 7, 7);
    p->fillPath(shape, Design::color(R::panel));
    const auto level = static_cast<DiagnosticLevel>(index.data(DiagnosticEventListModel::LevelRole).toInt());
    const LevelLook look = levelLook(level);
    Icons::paint(*p, QRectF(r.left() + 10, r.top() + 8, 18, 14), IconTable::symbolResourcePathOrQuestionMark(QString::fromLatin1(look.symbol)),
                 Design::color(look.role));
    const QFont messageFont = Typography::brandBody(12, QFont::Medium);
    const QFont mono = Typography::brandMono(10);
    const QFontMetrics mm(messageFont), monoM(mono);
    const QString time = index.data(DiagnosticEventListModel::TimeTextRole).toString();
    // The message and the component line both start here, 38 pixels in from the card's edge:
    // margin, icon and gap.
    const int left = r.left() + 10 + 18 + 10;
    const int timeWidth = monoM.horizontalAdvance(time);
    const int textWidth = std::max(40, r.right() - 10 - timeWidth - 10 - left);
    // The message, cut at two lines.
    const QString message = index.data().toString();
    const int twoLines = mm.lineSpacing() * 2;
    // Held to two lines as in sizeHint(). A taller text here would push the component line out of
    // the height reserved for the row.
    const int textH = std::min(mm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, message).height(), twoLines);
    p->setFont(messageFont);
    p->setPen(Design::color(R::text));
    QString shown = message;
    // Each round drops a twentieth of the text, at least one character, so a long message needs
    // few measurements: 400 characters lose 20, then 380 lose 19. The ellipsis is measured along
    // with the text, so it still fits on the second line. The cut goes by characters and can fall
    // inside a word, and the loop stops at one character.
    if (mm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, message).height() > twoLines) {
        // Keep whole words up to the end of the second line.
        while (shown.size() > 1 && mm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, shown + QStringLiteral("…")).height() > twoLines)
            shown.chop(std::max<qsizetype>(1, shown.size() / 20));
        shown += QStringLiteral("…");
    }
    p->drawText(QRect(left, r.top() + 7, textWidth, textH), Qt::TextWordWrap, shown);
    p->setFont(mono);
    p->setPen(Design::color(R::muted));
    p->drawText(QRect(r.right() - 10 - timeWidth, r.top() + 7, timeWidth, monoM.height()), Qt::AlignRight, time);
    // Component, then the context on one line.
    const int second = r.top() + 7 + textH + 3;
    const QString component = index.data(DiagnosticEventListModel::ComponentRole).toString();
    // A pixel of slack: the painter's device may round the advance up.
    const int componentWidth = std::min(monoM.horizontalAdvance(component) + 2, r.right() - 10 - left);
    p->setPen(Design::color(R::accent));
    // A long component may take the whole line up to the right margin and is shortened only beyond
    // that.
    p->drawText(QRect(left, second, componentWidth, monoM.height()), Qt::AlignLeft, monoM.elidedText(component, Qt::ElideRight, componentWidth));
    const QString context = index.data(DiagnosticEventListModel::ContextRole).toString();
    // Without a context the separating dot is left out too.
    if (!context.isEmpty()) {
        int x = left + componentWidth + 6;
        p->setPen(Design::color(R::muted));
        p->drawText(QRect(x, second, monoM.horizontalAdvance(QStringLiteral("·")), monoM.height()), Qt::AlignLeft, QStringLiteral("·"));
        x += monoM.horizontalAdvance(QStringLiteral("·")) + 6;
        // Zero when the component has used up the line, as a negative width would make no valid
        // rectangle.
        const int w = std::max(0, r.right() - 10 - x);
        p->drawText(QRect(x, second, w, monoM.height()), Qt::AlignLeft, monoM.elidedText(context, Qt::ElideRight, w));
    }
    // Drawn last, so the frame lies on top of the card and its text. No brush is set, so
    // drawPath() strokes the outline without filling it.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(Design::color(R::accent), 2));
        p->drawPath(shape);
    }
    p->restore();
}

// ---------------------------------------------------------------- export sheet

DiagnoseExportSheet::DiagnoseExportSheet(const QString& text, QWidget* parent) : QDialog(parent), m_text(text)
{
    // Blocks only the window the sheet belongs to, not the whole application.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(640, 520);
    setWindowTitle(UiText::t("Diagnose-Export"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->addWidget(UiText::label(UiText::t("Diagnose-Export"), Typography::brandDisplay(16, QFont::DemiBold), R::text, 1.0, this), 1);
    m_copy = makePlainButton(UiText::t("Kopieren"), Typography::brandBody(12), Design::color(R::accent), this);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // Copies the text kept in m_text, whatever part of it is selected in the label below.
        clipboard->setText(m_text);
        // The button keeps this word and colour for as long as the sheet lives. Each export builds
        // a new sheet, which starts with the first label again.
        m_copy->setText(UiText::t("Kopiert"));
        UiText::setColor(m_copy, Design::color(R::success));
    });
    header->addWidget(m_copy);
    header->addSpacing(8);
    auto* close = makePlainButton(UiText::t("Schließen"), Typography::brandBody(12), Design::color(R::muted), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(close);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // Lets the holder take the width of the viewport, which is what the body label wraps to.
    // Otherwise the holder would keep a size of its own.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("exportText"));
    holder->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector limits background and rounding to the holder; a rule without
    // a selector would reach the label inside as well.
    holder->setStyleSheet(QStringLiteral("#exportText{background:%1;border-radius:8px;}").arg(Design::color(R::base).name(QColor::HexArgb)));
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(12, 12, 12, 12);
    auto* body = UiText::label(text, Typography::brandMono(11), R::text, 1.0, holder);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    inner->addWidget(body);
    inner->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    column->addWidget(UiText::label(UiText::t("Dieser Text enthält keine Dateinamen oder persönlichen Daten."), Typography::brandBody(11),
                                    R::muted, 1.0, this));
}

// Fills the whole sheet with the panel colour, which is looked up at each paint and not stored.
void DiagnoseExportSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::panel));
}

// ---------------------------------------------------------------- the screen

DiagnosticLogView::DiagnosticLogView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* note = UiText::label(UiText::t("Max. 7 Tage · keine Dateinamen · nur lokal"), Typography::brandBody(12), R::muted, 1.0, this);
    note->setWordWrap(true);
    header->addWidget(note, 1, Qt::AlignTop);
    m_range = new QComboBox(this);
    m_range->setMinimumWidth(160); // and as wide as its longest choice at the chosen text size
    m_range->setAccessibleName(UiText::t("Export-Bereich"));
    // The raw value serves twice: translated it is the label, and unchanged it is the item data
    // that exportRange() and setExportFilter() work with.
    for (const DiagnoseExportFilter f : allCases<DiagnoseExportFilter>())
        m_range->addItem(UiText::t(rawValue(f)), rawValue(f));
    header->addWidget(m_range, 0, Qt::AlignTop);
    header->addSpacing(10);
    m_export = makePlainButton(UiText::t("Exportieren"), Typography::brandBody(12), Design::color(R::accent), this);
    // The icon is drawn for the pixel ratio of the screen at construction, so it is not scaled up
    // from 14 by 14 on a dense display.
    m_export->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("square.and.arrow.up")), QSize(14, 14),
                                          Design::color(R::accent), devicePixelRatioF())));
    connect(m_export, &QPushButton::clicked, this, &DiagnosticLogView::exportRange);
    header->addWidget(m_export, 0, Qt::AlignTop);
    header->addSpacing(10);
    m_clear = makePlainButton(UiText::t("Log leeren"), Typography::brandBody(12), Design::color(R::danger, 0.8), this);
    m_clear->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")), QSize(14, 14),
                                         Design::color(R::danger, 0.8), devicePixelRatioF())));
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // The question is asked here and not in clearLog(), so a direct call of clearLog() deletes
        // without asking.
        if (SettingsConfirmation::ask(QStringLiteral("Diagnose-Log leeren?"), QStringLiteral("Alle Diagnose-Einträge werden unwiderruflich gelöscht."),
                                      QStringLiteral("Log leeren"), this))
            clearLog();
    });
    header->addWidget(m_clear, 0, Qt::AlignTop);
    column->addLayout(header);

    // The helper also hands back the label inside the box through m_message. The box stays hidden
    // until showMessage() gets a text.
    m_messageBox = makeFailureNotice(QString(), this, &m_message);
    m_messageBox->hide();
    column->addWidget(m_messageBox);

    m_levelPicker = new DKResponsivePicker(QStringLiteral("Filter"),
                                           {{UiText::t("Alle"), QString()},
                                            {UiText::t("Info"), rawValue(DiagnosticLevel::info)},
                                            {UiText::t("Warnung"), rawValue(DiagnosticLevel::warning)},
                                            {UiText::t("Fehler"), rawValue(DiagnosticLevel::error)}},
                                           this);
    // Set before the signal is connected. A selection signal at this point would lead to
    // refresh(), which needs the model and the list created further down.
    m_levelPicker->setSelection(QString());
    connect(m_levelPicker, &DKResponsivePicker::selectionChanged, this,
            [this](const QVariant& v) { setLevelFilter(enumFromRaw<DiagnosticLevel>(v.toString())); });
    column->addWidget(m_levelPicker);

    // An empty layout that holds the place between filter and list, so refreshMetrics() can add
    // and remove its widget without knowing the column's order.
    m_metricsSlot = new QVBoxLayout;
    column->addLayout(m_metricsSlot);

    // The list and the empty state share this layout. refresh() shows one of them at a time in the
    // same place.
    m_body = new QVBoxLayout;
    m_model = new DiagnosticEventListModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiagnosticEventDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows differ in height with one or two lines of message, so the view must not take the size
    // of one row for all.
    m_list->setUniformItemSizes(false);
    // The rows wrap to the list's width and are measured again when it changes.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    m_list->setAccessibleName(UiText::t("Diagnose-Protokoll"));
    m_body->addWidget(m_list);
    column->addLayout(m_body, 1);

    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::diagnosticEvents)
            refresh();
        else if (f == AppState::Field::lastScanMetrics)
            refreshMetrics();
    });
    // These come last because both work on layouts and widgets created above.
    refreshMetrics();
    refresh();
}

// Reached from the picker and from direct callers, so the picker is set here too. m_level is
// stored first, because refresh() filters by it.
void DiagnosticLogView::setLevelFilter(std::optional<DiagnosticLevel> level)
{
    m_level = level;
    m_levelPicker->setSelection(level ? rawValue(*level) : QString());
    refresh();
}

void DiagnosticLogView::setExportFilter(DiagnoseExportFilter filter)
{
    m_range->setCurrentIndex(m_range->findData(rawValue(filter)));
}

int DiagnosticLogView::shownEventCount() const
{
    // refresh() hides the list when the filter leaves nothing, so the count follows the filter and
    // not the whole log.
    return m_list->isHidden() ? 0 : m_model->rowCount();
}

QString DiagnosticLogView::emptySubtitle() const
{
    auto* empty = qobject_cast<EmptyStateView*>(m_empty);
    return empty ? empty->subtitleText() : QString(); // it exists only while the list is empty
}

QString DiagnosticLogView::message() const
{
    return m_messageBox->isHidden() ? QString() : m_message->text();
}

bool DiagnosticLogView::showsMetrics() const
{
    return m_metrics != nullptr;
}

// An empty text hides the box, and that is how export and clear remove the message of an earlier
// failure.
void DiagnosticLogView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_messageBox->setAccessibleName(text);
    m_messageBox->setVisible(!text.isEmpty());
}

void DiagnosticLogView::refreshMetrics()
{
    // The old widget leaves the layout now but is deleted only when control is back in the event
    // loop. The pointer is cleared at once, so showsMetrics() is already right if no new metrics
    // follow.
    if (m_metrics) {
        m_metricsSlot->removeWidget(m_metrics);
        m_metrics->deleteLater();
        m_metrics = nullptr;
    }
    if (const auto& metrics = m_state.lastScanMetrics()) {
        m_metrics = new ScanMetricsView(*metrics, this);
        m_metricsSlot->addWidget(m_metrics);
    }
}

void DiagnosticLogView::refresh()
{
    // Depends on the whole log and not on the filter. With only info events and the filter on
    // errors, the list is empty but export and clear stay enabled; the export takes no level
    // either.
    const bool hasEvents = !m_state.diagnosticEvents().empty();
    m_range->setEnabled(hasEvents);
    m_export->setEnabled(hasEvents);
    m_clear->setEnabled(hasEvents);
    auto events = DiagnosticLogModel::filteredEvents(m_state.diagnosticEvents(), m_level);
    // Asked before the move, since the content of a vector that has been moved from cannot be
    // relied on.
    const bool empty = events.empty();
    m_model->setEvents(std::move(events));
    m_list->setVisible(!empty);
    // The empty view is replaced on each refresh even if the list stays empty, because its
    // subtitle depends on the level.
    if (m_empty) {
        m_body->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (empty) {
        m_empty = new EmptyStateView(QStringLiteral("list.bullet.clipboard"), std::nullopt, QStringLiteral("Keine Ereignisse"),
                                     DiagnosticLogModel::emptySubtitleKey(m_level), this);
        m_body->addWidget(m_empty, 1);
    }
}

void DiagnosticLogView::exportRange()
{
    // A choice that maps to no case falls back to the whole log.
    const auto filter = enumFromRaw<DiagnoseExportFilter>(m_range->currentData().toString()).value_or(DiagnoseExportFilter::all);
    const std::optional<Date> cutoff = DiagnosticLogModel::exportCutoffDate(filter, m_state.lastScanDate(), Date::now());
    showMessage(QString());
    // The callback may run after the view is gone. The QPointer then reads as null, where a
    // captured `this` would dangle.
    QPointer<DiagnosticLogView> self(this);
    m_state.diagnosticLogText(cutoff, [self](std::optional<QString> text) {
        if (!self)
            return;
        // Only a missing value counts as a failure. An empty text is a result and still opens the
        // sheet.
        if (!text) {
            self->showMessage(UiText::t("diagnostics.export.failed"));
            return;
        }
        // Closes the sheet of an earlier export first, so its text does not stay open beside the
        // new one.
        if (self->m_sheet)
            self->m_sheet->close();
        self->m_sheet = new DiagnoseExportSheet(*text, self->window());
        self->m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the callback ends while the sheet is still showing.
        // WA_DeleteOnClose frees the sheet once the user closes it.
        self->m_sheet->open();
    });
}

void DiagnosticLogView::clearLog()
{
    showMessage(QString());
    QPointer<DiagnosticLogView> self(this);
    // Only a failure is reported here. The list is left alone and follows when AppState announces
    // a change of diagnosticEvents.
    m_state.clearDiagnosticLog([self](bool cleared) {
        if (self && !cleared)
            self->showMessage(UiText::t("diagnostics.clear.failed"));
    });
}

} // namespace drovenkel

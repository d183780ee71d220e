/*
 * Draws the sidebar and keeps it in step with the application state. The constructor builds one
 * button for each model row, in model order, and later code pairs the two by index, so that order
 * must hold. A click on a row only asks AppState to navigate; the highlight moves when the
 * navigation signal leads to refreshSelection. Scan changes arrive through AppState's changed
 * signal in the same way. Rows measure and paint their titles with the same helpers, so the height
 * fits the text, and an event filter on the rows moves the focus and the single Tab stop.
 */
#include "ui/shell/SidebarView.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Emblem.h"
#include "ui/design/FocusRing.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ScanProgressModel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;
using Kind = SidebarModel::Row::Kind;

namespace {

constexpr int kOuter = 8; // padding outside the highlight

// The weight depends on the selection, so a row's font, and with it the line breaks of its title,
// must be set anew whenever the selection changes.
QFont rowFont(const SidebarModel::Row& row)
{
    const int weight = row.selected ? QFont::DemiBold : QFont::Normal;
    return row.kind == Kind::hub ? Typography::brandBody(13, weight) : Typography::brandBody(11, weight);
}

// The logo: the emblem on the accent gradient, 26 points with 7-point corners.
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(26, 26);
        setAccessibleName(QString()); // decorative
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal dpr = devicePixelRatioF();
        // Rendered in device pixels and drawn into the 26-point rectangle, so it stays sharp on
        // scaled screens: at a ratio of 1.5 the image is 39 pixels wide.
        const QImage icon = Emblem::appIcon(qRound(26 * dpr), Design::color(R::signal), Design::color(R::signalDeep));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 7, 7);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), icon);
    }
};

// The scan button: icon and title centred on a filled rounded rectangle.
class ScanButton : public QAbstractButton {
public:
    explicit ScanButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(Typography::rootBody());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Keeps the whole look because paintEvent reads the fill and the symbol from it; the title
    // goes through the button's own text, which is also what is measured and painted.
    void setLook(const SidebarModel::ScanButton& look)
    {
        m_look = look;
        setText(UiText::t(look.titleKey));
        setAccessibleName(text());
        setEnabled(look.enabled);
        update();
    }
    // Leaves 10 points above and below the title; the width is only a wish, since the size policy
    // lets the layout stretch the button.
    QSize sizeHint() const override { return {200, fontMetrics().height() + 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Design::color(m_look.fill);
        if (isDown())
            fill = fill.darker(112);
        else if (underMouse() && isEnabled())
            fill = fill.lighter(106);
        // The opacity holds for everything painted from here on, so the icon and the title fade
        // together with the fill.
        if (!isEnabled())
            p.setOpacity(0.7);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // Chosen from the plain fill, not the shaded one, so the title keeps its colour while the
        // button is hovered or pressed.
        const QColor fg = Design::onFill(Design::color(m_look.fill));
        const QFontMetrics fm(font());
        const int icon = 14;
        const int width = icon + 6 + fm.horizontalAdvance(text());
        // Centres icon, gap and title as one block: a title 100 wide in a button 200 wide makes a
        // block of 120, so the icon starts at 40 and the title at 60.
        const qreal x = (this->width() - width) / 2.0;
        Icons::paint(p, QRectF(x, (height() - icon) / 2.0, icon, icon), IconTable::symbolResourcePathOrQuestionMark(m_look.symbol), fg);
        p.setPen(fg);
        p.drawText(QRectF(x + icon + 6, 0, width, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    SidebarModel::ScanButton m_look;
};

} // namespace

// ---------------------------------------------------------------- SidebarRowButton

SidebarRowButton::SidebarRowButton(const SidebarModel::Row& row, QWidget* parent) : QAbstractButton(parent), m_row(row)
{
    setText(UiText::t(row.titleKey));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setProperty(FocusRing::kArrowKeyItem, true);
    setFont(rowFont(row));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tells layouts that the height follows from the width, because a narrower sidebar can push a
    // title onto a second line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SidebarRowButton::setSelected(bool selected)
{
    // refreshSelection calls this for every row on each navigation, so rows that don't change skip
    // the new layout and repaint.
    if (m_row.selected == selected)
        return;
    m_row.selected = selected;
    setFont(rowFont(m_row));
    // The heavier font can need one more line, so the layout has to ask for the height again.
    updateGeometry();
    update();
}

// Gives only the left edge and the width; paintEvent fills in the height. In a row 200 wide, a hub
// title starts at 58 and gets 126, a section title starts at 66 and gets 112. The width never
// falls below 10, so the line breaking has room to work with.
QRectF SidebarRowButton::textRect(int width) const
{
    // Hub: 8 inside + 32-point icon box + 10; section: 25 inside + 24-point box + 9.
    const qreal left = kOuter + (m_row.kind == Kind::hub ? 8 + 32 + 10 : 25 + 24 + 9);
    const qreal right = kOuter + (m_row.kind == Kind::hub ? 8 : 10 + 4);
    return {left, 0, std::max<qreal>(10, width - left - right), 0};
}

QStringList SidebarRowButton::titleLines(qreal width) const
{
    // Broken between words; a single word longer than the row (a German compound at the largest
    // text in a narrow sidebar) goes on in the next line rather than being cut at the edge.
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // Each line needs its width before the next one is created, since the width decides where the
    // following line starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Trimming drops the space at which the line was broken.
        lines << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At most two lines; a longer title is cut after the second.
    if (lines.size() > 2) {
        // Takes everything from the start of the second line, not just that line, so the text
        // really is too long and the ellipsis appears.
        const QString rest = text().mid(layout.lineAt(1).textStart());
        lines = {lines[0], QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width)};
    }
    return lines;
}

// Counts lines in the same column and font that paintEvent uses. With a line spacing of 14, one
// line needs 20 and a hub keeps its icon box height of 32; two lines need 34 and the row grows.
int SidebarRowButton::heightForWidth(int width) const
{
    const int iconBox = m_row.kind == Kind::hub ? 32 : 26;
    const QFontMetrics fm(font());
    const int lines = std::max<int>(1, static_cast<int>(titleLines(textRect(width).width()).size()));
    return std::max(iconBox, lines * fm.lineSpacing() + 6);
}

QSize SidebarRowButton::sizeHint() const
{
    return {200, heightForWidth(200)};
}

void SidebarRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hub = m_row.kind == Kind::hub;
    const QRectF background = QRectF(rect()).adjusted(kOuter, 0, -kOuter, 0);
    if (m_row.selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::signal, hub ? 0.12 : 0.1));
        p.drawRoundedRect(background, hub ? 7 : 6, hub ? 7 : 6);
    }
    const int iconSize = hub ? 15 : 13;
    // Both boxes start at the offsets that textRect adds up for its left edge, so a change here
    // has to be made there too.
    const QRectF iconBox = hub ? QRectF(background.left() + 8, (height() - 32) / 2.0, 32, 32)
                               : QRectF(background.left() + 25, (height() - 26) / 2.0, 24, 26);
    QColor iconColor = m_row.selected ? Design::color(R::accent) : Design::color(R::muted, hub ? 1.0 : 0.8);
    Icons::paint(p, QRectF(iconBox.center().x() - iconSize / 2.0, iconBox.center().y() - iconSize / 2.0, iconSize, iconSize),
                 IconTable::resourcePath(m_row.icon), iconColor);
    p.setPen(Design::color(m_row.selected ? R::text : R::muted));
    p.setFont(font());
    QRectF text = textRect(width());
    text.setTop(0);
    text.setHeight(height());
    // The breaks are put in as newlines and no word wrap is asked of drawText, so the title breaks
    // exactly where heightForWidth counted it.
    const QString shown = text.width() > 0 ? titleLines(text.width()).join(QLatin1Char('\n')) : QString();
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// ---------------------------------------------------------------- SidebarView

SidebarView::SidebarView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* brand = new QWidget(this);
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(16, 14, 16, 14);
    brandRow->setSpacing(10);
    brandRow->addWidget(new Logo(brand));
    brandRow->addWidget(UiText::label(QStringLiteral("Drovenkel"), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1, brand));
    brandRow->addStretch(1);
    column->addWidget(brand);
    column->addWidget(dividerLine(this));

    auto* scroll = new QScrollArea(this);
    // The list takes the width of the viewport, so the rows wrap to the sidebar's real width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The bars are only hidden: the wheel and ensureWidgetVisible still scroll the list.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 8, 0, 8);
    rows->setSpacing(2);
    const auto model = SidebarModel::rows(state.navigation().current().target.appSection());
    // Stays null until the first hub row, so the model has to begin with a hub; each section row
    // joins the group of the hub before it.
    QVBoxLayout* group = nullptr;
    for (size_t i = 0; i < model.size(); ++i) {
        const auto& r = model[i];
        if (r.kind == Kind::hub) {
            group = new QVBoxLayout;
            group->setSpacing(1);
            // Looks one row ahead: a hub followed by its sections gets a wider gap below the group
            // than a hub standing alone.
            const bool hasSections = i + 1 < model.size() && model[i + 1].kind == Kind::section;
            group->setContentsMargins(0, 0, 0, hasSections ? 5 : 1);
            rows->addLayout(group);
        }
        auto* button = new SidebarRowButton(r, list);
        // The target is captured by value because the model is local to this constructor and gone
        // by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, target = r.target] {
            m_state.navigate(target, NavigationSource::sidebar);
        });
        group->addWidget(button);
        button->setFocusPolicy(Qt::ClickFocus); // one row at a time is the Tab stop
        button->installEventFilter(this);
        m_rows.push_back(button);
        if (r.shortcutDigit > 0) {
            // Alt+digit: Ctrl+Alt+digit switches workspaces on common desktops.
            auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | (Qt::Key_0 + r.shortcutDigit)), this);
            shortcut->setContext(Qt::WindowShortcut);
            // Goes through the button's click, so the shortcut and the pointer take the same path
            // to navigate.
            connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
        }
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    m_scroll = scroll;
    column->addWidget(scroll, 1);
    column->addWidget(dividerLine(this));

    auto* scanBox = new QWidget(this);
    auto* scanRow = new QVBoxLayout(scanBox);
    scanRow->setContentsMargins(14, 8, 14, 8);
    // While a scan runs, its progress shows here on whatever screen the user is.
    m_progress = UiText::label(QString(), Typography::brandBody(11), R::muted, 1, scanBox);
    m_progress->setWordWrap(true);
    m_progress->setAlignment(Qt::AlignHCenter);
    // Plain text keeps Qt from reading markup into whatever the status contains.
    m_progress->setTextFormat(Qt::PlainText);
    m_progress->hide();
    scanRow->addWidget(m_progress);
    m_scan = new ScanButton(scanBox);
    scanRow->addWidget(m_scan);
    column->addWidget(scanBox);
    connect(m_scan, &QAbstractButton::clicked, this, [this] {
        // Worked out again at the click instead of taken from the painted look, so the action fits
        // the state of that moment. With the action none, nothing happens.
        const auto look = SidebarModel::scanButton(m_state.scanPhase().kind(), m_state.isScanning(), m_state.hasScanResult());
        if (look.action == SidebarModel::ScanButton::Action::cancel)
            m_state.cancelScan();
        else if (look.action == SidebarModel::ScanButton::Action::chooseFolder)
            FolderChooser::chooseFolderAndScan(m_state, window());
    });

    m_version = UiText::label(SidebarModel::versionLine(), Typography::brandMono(9), R::muted, 1, this);
    m_version->setAlignment(Qt::AlignHCenter);
    m_version->setContentsMargins(0, 0, 0, 12);
    column->addWidget(m_version);

    connect(&state.navigation(), &NavigationCoordinator::currentChanged, this, &SidebarView::refreshSelection);
    // The rows were built with the right selection already; this call gives the list its first Tab
    // stop, as every row starts with click focus only.
    refreshSelection();
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // These fields can change the button's title or action. Progress alone refreshes just the
        // line above it, which leaves the button untouched during a scan.
        if (f == F::scanPhase || f == F::activeScanRunID || f == F::lastScanDate || f == F::lastScanRoot)
            refreshScanButton();
        else if (f == F::scanProgress)
            refreshProgress();
    });
    refreshScanButton();
}

// Recomputes the model for the current section and copies only the selection into the existing
// buttons, which are never rebuilt.
void SidebarView::refreshSelection()
{
    const auto model = SidebarModel::rows(m_state.navigation().current().target.appSection());
    std::optional<size_t> selected;
    for (size_t i = 0; i < model.size() && i < m_rows.size(); ++i) {
        m_rows[i]->setSelected(model[i].selected);
        if (model[i].selected && !selected)
            selected = i;
    }
    // While the keyboard is in the list it stays on its row; otherwise Tab comes back to the
    // row of the screen shown.
    const bool inList = std::any_of(m_rows.begin(), m_rows.end(), [](const QWidget* r) { return r->hasFocus(); });
    // With no selected row the first one becomes the stop, so the list can still be reached with
    // Tab.
    if (!inList || !m_tabStop)
        setTabStop(selected.value_or(0));
}

// Moves the Tab stop and keeps the rule that at most one row has StrongFocus: the old row goes
// back to click focus first. A row out of range is ignored, which also covers an empty list.
void SidebarView::setTabStop(size_t row)
{
    if (row >= m_rows.size())
        return;
    if (m_tabStop && *m_tabStop < m_rows.size() && *m_tabStop != row)
        m_rows[*m_tabStop]->setFocusPolicy(Qt::ClickFocus);
    m_rows[row]->setFocusPolicy(Qt::StrongFocus);
    m_tabStop = row;
}

QWidget* SidebarView::tabStop() const
{
    return m_tabStop && *m_tabStop < m_rows.size() ? m_rows[*m_tabStop] : nullptr;
}

void SidebarView::refreshProgress()
{
    // A scan in its complete phase counts as over here, even if isScanning still says true.
    const bool scanning = m_state.isScanning() && m_state.scanPhase().kind() != ScanPhase::Kind::complete;
    m_progress->setVisible(scanning);
    if (!scanning)
        return;
    QStringList parts{ScanProgressModel::statusText(m_state.scanPhase())};
    const auto figures = ScanProgressModel::figures(m_state.scanProgress());
    // At most two figures follow the status, so the line reads like "status · first · second".
    for (size_t i = 0; i < figures.size() && i < 2; ++i)
        parts << figures[i].text;
    m_progress->setText(parts.join(QStringLiteral(" · ")));
}

void SidebarView::refreshScanButton()
{
    refreshProgress();
    // The header knows the button only as QAbstractButton because its class is local to this file;
    // the cast holds as long as the constructor creates m_scan as a ScanButton.
    static_cast<ScanButton*>(m_scan)->setLook(
        SidebarModel::scanButton(m_state.scanPhase().kind(), m_state.isScanning(), m_state.hasScanResult()));
}

// Watches the row buttons only; a handled key is swallowed, and everything else, focus events
// included, goes on to the row.
bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), watched);
    if (it == m_rows.end())
        return QWidget::eventFilter(watched, event);
    const auto at = static_cast<ptrdiff_t>(it - m_rows.begin());
    if (event->type() == QEvent::FocusIn) {
        setTabStop(static_cast<size_t>(at)); // also a row taken with the pointer
    } else if (event->type() == QEvent::KeyPress
               && (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Only keys without modifiers get here. The keypad flag is masked out of that test because
        // Qt can set it for arrow keys as well.
        const auto last = static_cast<ptrdiff_t>(m_rows.size()) - 1;
        // Stays at -1 for keys that don't move between rows, which then reach the button as usual.
        ptrdiff_t next = -1;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // The ends don't wrap: Up on row 0 gives 0 again, and with 34 rows Down on row 33 stays at
        // 33.
        case Qt::Key_Up: next = std::max<ptrdiff_t>(at - 1, 0); break;
        case Qt::Key_Down: next = std::min(at + 1, last); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = last; break;
        default: break;
        }
        if (next >= 0) {
            QWidget* row = m_rows[static_cast<size_t>(next)];
            setTabStop(static_cast<size_t>(next));
            m_scroll->ensureWidgetVisible(row);
            // This sends a FocusIn back through the filter, which sets the same Tab stop again and
            // changes nothing.
            row->setFocus(Qt::TabFocusReason);
            // Swallowed, as QAbstractButton would otherwise handle arrow keys itself and move the
            // focus a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::sidebar));
}

} // namespace drovenkel

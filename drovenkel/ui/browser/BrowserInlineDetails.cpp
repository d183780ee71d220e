/*
 * Shows the details of one browser: a centred strip of tabs over a single page. The widget works
 * on its own copy of the entry and a fixed running flag, and it holds only the page of the current
 * tab; choosing another discards that page and builds the new one from the entry. A tab click goes
 * through selectTab to showTab, which calls one of the four page builders, and ends in the
 * tabSelected signal, by which an owner can remember the choice. The builders return widgets
 * without a parent, which showTab takes in through a layout.
 */
#include "ui/browser/BrowserInlineDetails.h"

#include "l10n/L10n.h"
#include "l10n/RelativeDate.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <cmath>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The order on screen and also the order of m_tabs. tabButton looks a button up by the tab's
// numeric value, so this list has to follow the values of the enum.
constexpr BrowserScreenModel::Tab kTabs[] = {BrowserScreenModel::Tab::overview, BrowserScreenModel::Tab::profiles, BrowserScreenModel::Tab::extensions, BrowserScreenModel::Tab::storage};

// A tab of the strip: its title, accented and tinted while selected.
class TabButton : public QPushButton {
public:
    TabButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
    {
        setCheckable(true);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Measured in the demi-bold font of the checked state even while the title is drawn in the
    // normal one, so the strip does not shift when the weight changes. A title 40 wide gives 72,
    // with 16 on either side.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Typography::systemFont(12, QFont::DemiBold));
        return {fm.horizontalAdvance(text()) + 32, fm.height() + 16};
    }

protected:
    // Return and Enter click the tab directly, whether or not a dialog treats it as a default
    // button. Other keys go to the base class, which keeps Space working as usual.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            click();
        else
            QPushButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(R::accent, 0.08));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        if (hasFocus()) {
            p.setPen(QPen(Design::color(R::accent), 1.5));
            // The fill above may have left its brush set; without clearing it the outline would
            // tint the tab a second time.
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        }
        p.setFont(Typography::systemFont(12, isChecked() ? QFont::DemiBold : QFont::Normal));
        p.setPen(Design::color(isChecked() ? R::accent : R::muted));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

PanelBox* panel(const QString& titleKey, QWidget* content, QWidget* parent)
{
    return new PanelBox(titleKey, std::nullopt, content, nullptr, parent);
}

// Used for pages with nothing to list. The first key is the main message at size 13, and further
// ones follow smaller, at 11.
QWidget* centredTexts(const QStringList& keys, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(8);
    bool first = true;
    for (const auto& key : keys) {
        auto* l = UiText::label(UiText::t(key), Typography::brandBody(first ? 13 : 11), R::muted, 1.0, w);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        column->addWidget(l);
        first = false;
    }
    return w;
}

} // namespace

// Ends with showTab, which needs both the column and the filled m_tabs. The entry is a copy, so a
// later change of the state's list does not reach this widget, and a changed running state takes a
// new widget.
BrowserInlineDetails::BrowserInlineDetails(BrowserEntry entry, bool running, QWidget* parent)
    : QWidget(parent), m_entry(std::move(entry)), m_running(running)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(12, 8, 12, 8);
    strip->setSpacing(0);
    // Equal stretches before and after the buttons keep them in the middle.
    strip->addStretch(1);
    for (const BrowserScreenModel::Tab tab : kTabs) {
        auto* b = new TabButton(UiText::t(BrowserScreenModel::tabTitleKey(tab)), this);
        b->setObjectName(BrowserScreenModel::tabTitleKey(tab));
        connect(b, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        m_tabs << b;
        strip->addWidget(b);
    }
    strip->addStretch(1);
    m_column->addLayout(strip);
    m_column->addWidget(dividerLine(this));
    showTab();
}

// The tint is translucent, so the colour of the panel beneath still shows through.
void BrowserInlineDetails::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base, 0.45));
}

// Gives null for a value outside the strip, since QList::value falls back to a default there.
QAbstractButton* BrowserInlineDetails::tabButton(BrowserScreenModel::Tab tab) const
{
    return m_tabs.value(int(tab));
}

void BrowserInlineDetails::selectTab(BrowserScreenModel::Tab tab)
{
    if (tab == m_tab && m_content)
        return;
    // Set first, because showTab reads m_tab to mark the button and to pick the page. The signal
    // goes out last, when the new page is in place.
    m_tab = tab;
    showTab();
    Q_EMIT tabSelected(tab);
}

void BrowserInlineDetails::showTab()
{
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChecked(kTabs[i] == m_tab);
    // The old page leaves the layout now but is deleted only from the event loop, so a widget in
    // it that is still handling an event is not destroyed in the middle of that. On the first
    // call, from the constructor, there is no page to remove.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    QWidget* inner = nullptr;
    switch (m_tab) {
    case BrowserScreenModel::Tab::overview: inner = overview(); break;
    case BrowserScreenModel::Tab::profiles: inner = profiles(); break;
    case BrowserScreenModel::Tab::extensions: inner = extensions(); break;
    case BrowserScreenModel::Tab::storage: inner = storage(); break;
    }
    // The margin of 16 belongs to this wrapper, so the builders set none around their pages.
    // Adding the page to the wrapper's layout also gives it its parent, and deleting the wrapper
    // later takes the page with it.
    auto* padded = new QWidget(this);
    auto* pad = new QVBoxLayout(padded);
    pad->setContentsMargins(16, 16, 16, 16);
    pad->addWidget(inner);
    m_content = padded;
    m_column->addWidget(padded);
}

// Reads the labels off the widgets shown and not from the model, so it is empty on the other tabs.
// Searching m_content alone leaves out an old page that still waits for its deletion.
QStringList BrowserInlineDetails::generalFactLabels() const
{
    QStringList labels;
    if (m_tab != BrowserScreenModel::Tab::overview || !m_content)
        return labels;
    for (auto* row : m_content->findChildren<DetailFactRow*>(QStringLiteral("general")))
        labels << row->labelText();
    return labels;
}

// Stacks two panels, the general facts and the storage summary. Only the rows of the first are
// named general, which is how generalFactLabels tells them from the rows of the second.
QWidget* BrowserInlineDetails::overview()
{
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* general = new QWidget;
    auto* rows = new QVBoxLayout(general);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto& fact : BrowserScreenModel::generalFacts(m_entry, m_running)) {
        auto* row = new DetailFactRow(fact.labelKey, fact.value, general);
        row->setObjectName(QStringLiteral("general"));
        rows->addWidget(row);
        // With an application URL the path gets its buttons on a line of their own, below the
        // divider. Other facts, and a path without a URL, are followed by the divider alone.
        if (fact.labelKey == QLatin1String("browser.detail.path") && m_entry.appURL) {
            rows->addWidget(dividerLine(general));
            auto* actions = new QHBoxLayout;
            actions->setContentsMargins(0, 8, 0, 8);
            actions->addWidget(new PathActions(fact.value, m_entry.appURL, general));
            actions->addStretch(1);
            rows->addLayout(actions);
        } else {
            rows->addWidget(dividerLine(general));
        }
    }
    column->addWidget(panel(QStringLiteral("browser.detail.general"), general, w));

    auto* summary = new QWidget;
    auto* sumRows = new QVBoxLayout(summary);
    sumRows->setContentsMargins(0, 0, 0, 0);
    sumRows->setSpacing(0);
    for (const auto& fact : BrowserScreenModel::storageSummary(m_entry)) {
        sumRows->addWidget(new DetailFactRow(fact.labelKey, fact.value, summary));
        sumRows->addWidget(dividerLine(summary));
    }
    column->addWidget(panel(QStringLiteral("browser.detail.storage.summary"), summary, w));
    return w;
}

// One line per profile in the entry's own order: the names take the free width, and date, size,
// extension count and buttons stand to their right.
QWidget* BrowserInlineDetails::profiles()
{
    if (m_entry.profiles.empty())
        return centredTexts({QStringLiteral("browser.detail.profiles.empty")}, nullptr);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QLocale locale = UiText::locale();
    for (const auto& profile : m_entry.profiles) {
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("profile"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* display = new ElidedLabel(profile.displayName, Qt::ElideRight, Design::color(R::text), row);
        display->setFont(Typography::brandBody(12, QFont::Medium));
        names->addWidget(display);
        // Shortened in the middle, so that both the beginning and the end of a directory name stay
        // readable.
        auto* directory = new ElidedLabel(profile.directoryName, Qt::ElideMiddle, Design::color(R::muted), row);
        directory->setFont(Typography::brandMono(10));
        names->addWidget(directory);
        line->addLayout(names, 1);
        // A profile without a date gets no label here, and its names take that width instead.
        if (profile.lastUsedDate) {
            auto* used = UiText::label(L10n::relativeDateTime(*profile.lastUsedDate, Date::now(), locale), Typography::brandBody(11),
                                       R::muted, 1.0, row);
            used->setFixedWidth(110);
            used->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(used);
        }
        auto* size = UiText::label(UiText::bytes(profile.totalSize), Typography::brandMono(12), R::text, 1.0, row);
        // A minimum and not a fixed width, so a long figure widens its label instead of being cut.
        size->setMinimumWidth(80);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(size);
        // Below one extension the text is empty, but the label still holds its 60, which keeps the
        // sizes to its left in line from profile to profile.
        auto* ext = UiText::label(profile.extensionCount >= 1 ? L10n::format(UiText::t("%lld Ext."), {profile.extensionCount}) : QString(),
                                  Typography::brandBody(10), R::muted, 1.0, row);
        ext->setFixedWidth(60);
        ext->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(ext);
        const QString path = profile.profileDir.toLocalFile();
        line->addWidget(new PathActions(path, profile.profileDir, row));
        rows->addWidget(row);
        rows->addWidget(dividerLine(list));
    }
    return panel(QStringLiteral("browser.detail.profiles.title"), list, nullptr);
}

// Without extensions the page is a message, with a second line where showsExtensionsNotScanned
// asks for it. Otherwise it is a table whose header and rows are separate layouts, held in line
// only by their equal widths.
QWidget* BrowserInlineDetails::extensions()
{
    if (m_entry.extensions.empty()) {
        QStringList keys{QStringLiteral("browser.detail.extensions.empty")};
        if (BrowserScreenModel::showsExtensionsNotScanned(m_entry))
            keys << QStringLiteral("browser.detail.extensions.notscanned");
        return centredTexts(keys, nullptr);
    }
    auto* table = new QWidget;
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The columns are set for the standard text and widen with a larger one.
    const auto scaled = [](int width) { return static_cast<int>(std::lround(width * Typography::currentTextSizeFactor())); };
    // A width of 0 marks the name column, which takes the stretch; the others are fixed. The rows
    // below repeat 80, 80 and 70, so a change here must be made there too. At a text factor of
    // 1.25 they become 100, 100 and 88, the last rounded from 87.5.
    const auto header = [&](QHBoxLayout* line, QWidget* owner) {
        const struct {
            const char* key;
            int width;
            Qt::Alignment align;
        } cols[] = {{"browser.detail.ext.col.name", 0, Qt::AlignLeft},
                    {"browser.detail.ext.col.version", 80, Qt::AlignHCenter},
                    {"browser.detail.ext.col.size", 80, Qt::AlignRight},
                    {"browser.detail.ext.col.source", 70, Qt::AlignHCenter}};
        for (const auto& c : cols) {
            auto* l = UiText::label(UiText::t(c.key), Typography::systemFont(10, QFont::DemiBold), R::muted, 1.0, owner);
            l->setAlignment(c.align | Qt::AlignVCenter);
            if (c.width)
                l->setFixedWidth(scaled(c.width));
            line->addWidget(l, c.width ? 0 : 1);
        }
    };
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 8, 0, 8);
    header(head, table);
    rows->addLayout(head);
    rows->addWidget(dividerLine(table));
    for (const auto& ext : BrowserScreenModel::sortedExtensions(m_entry)) {
        auto* row = new QWidget(table);
        row->setObjectName(QStringLiteral("extension"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = new ElidedLabel(ext.name, Qt::ElideRight, Design::color(R::text), row);
        name->setFont(Typography::brandBody(12, QFont::Medium));
        // The label may draw a shortened name, so assistive tools are given the full one.
        name->setAccessibleName(ext.name);
        names->addWidget(name);
        if (ext.developer) {
            auto* dev = new ElidedLabel(*ext.developer, Qt::ElideRight, Design::color(R::muted), row);
            dev->setFont(Typography::brandBody(10));
            names->addWidget(dev);
        }
        line->addLayout(names, 1);
        auto* version = UiText::label(ext.version, Typography::brandMono(10), R::muted, 1.0, row);
        version->setFixedWidth(scaled(80));
        version->setAlignment(Qt::AlignCenter);
        line->addWidget(version);
        // A size below 1 shows a dash and not a figure of zero bytes.
        auto* size = UiText::label(ext.installSize < 1 ? QStringLiteral("—") : UiText::bytes(ext.installSize), Typography::brandMono(11),
                                   R::text, 1.0, row);
        size->setFixedWidth(scaled(80));
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(size);
        auto* source = new IconView(row);
        // The source is shown by icon and colour alone, and the tooltip puts it into words. The
        // box takes the column's scaled 70, so the icon stands under its title.
        source->setSymbol(ext.isFromStore ? QStringLiteral("bag.fill") : QStringLiteral("folder.fill"));
        source->setColor(Design::color(ext.isFromStore ? R::signal : R::muted));
        source->setIconSize(11);
        source->setBoxSize({scaled(70), 14});
        source->setToolTip(UiText::t(ext.isFromStore ? "browser.detail.ext.source.store" : "browser.detail.ext.source.local"));
        line->addWidget(source);
        rows->addWidget(row);
        rows->addWidget(dividerLine(table));
    }
    return panel(QStringLiteral("browser.detail.extensions.title"), table, nullptr);
}

// Lists the rows the model makes of the breakdown, then the total. The total is asked of the
// breakdown itself and not added up here, so it does not depend on which rows are listed.
QWidget* BrowserInlineDetails::storage()
{
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto& r : BrowserScreenModel::storageRows(m_entry.storageBreakdown)) {
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("storage"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->addWidget(UiText::label(UiText::t(r.labelKey), Typography::brandBody(12), R::text, 1.0, row));
        // The sign comes right after the label and before the stretch, so the sizes stay at the
        // right edge with or without it.
        if (r.warning) {
            auto* sign = new IconView(row);
            sign->setSymbol(QStringLiteral("exclamationmark.triangle"));
            sign->setColor(Design::color(R::warning));
            sign->setIconSize(9);
            line->addWidget(sign);
        }
        line->addStretch(1);
        line->addWidget(UiText::label(UiText::bytes(r.bytes), Typography::brandMono(12), R::muted, 1.0, row));
        rows->addWidget(row);
        rows->addWidget(dividerLine(list));
    }
    // Each row already ends in a divider, so this one makes a double line that sets the total
    // apart; with no rows it stands alone.
    rows->addWidget(dividerLine(list));
    auto* total = new QHBoxLayout;
    total->setContentsMargins(0, 10, 0, 10);
    total->addWidget(UiText::label(UiText::t("browser.detail.storage.total"), Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, list));
    total->addStretch(1);
    total->addWidget(UiText::label(UiText::bytes(m_entry.storageBreakdown.totalBytes()), Typography::brandMono(13, QFont::DemiBold),
                                   R::text, 1.0, list));
    rows->addLayout(total);
    return panel(QStringLiteral("browser.detail.storage.title"), list, nullptr);
}

} // namespace drovenkel

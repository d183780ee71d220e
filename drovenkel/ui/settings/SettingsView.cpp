/*
 * Builds the settings screen: a category picker over a scrolling column of panels. Choosing a
 * category hides the panels built so far, builds those still lacking and shows the wanted ones in
 * order; a panel, once built, is kept for the life of the view. Controls write to AppState through
 * its setters, and its changed signal brings new values back to the controls with their own
 * signals blocked, so that an update does not turn into another write. Controls belonging to a
 * panel are null until that panel is built, which is why the refresh code checks for them first.
 */
#include "ui/settings/SettingsView.h"

#include "core/Capabilities.h"
#include "scan/ExclusionList.h"
#include "state/AppState.h"
#include "ui/shared/SectionNavigation.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/AppearanceSelectionView.h"
#include "ui/settings/BackgroundScanSettingsView.h"
#include "ui/shared/ProfileSelectionView.h"
#include "ui/settings/SettingsConfirmation.h"
#include "ui/settings/SettingsRows.h"
#include "ui/shared/SystemTray.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using Panel = SettingsModel::Panel;
namespace M = SettingsModel;

namespace {

// Rows one under the other with a divider between them.
QWidget* navColumn(const std::vector<M::NavRow>& rows, AppState& state, std::vector<SettingsNavRow*>& out)
{
    // The box has no parent here; the caller passes it on to a PanelBox.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only: three rows get two, a single row gets none.
        if (i > 0)
            column->addWidget(dividerLine(box));
        auto* row = new SettingsNavRow(rows[i].icon, rows[i].titleKey, rows[i].subtitle, box);
        // Copied, because rows may be a temporary that is gone when the click comes. The state is
        // captured by reference and has to outlive the box; box is the connection's context, so
        // the connection ends with it.
        const AppSection section = rows[i].section;
        QObject::connect(row, &QAbstractButton::clicked, box, [&state, section] { navigateToSection(state, section); });
        column->addWidget(row);
        // Appends without clearing, so out holds each row once only because build() runs once per
        // panel.
        out.push_back(row);
    }
    return box;
}

} // namespace

SettingsView::SettingsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(20);

    std::vector<DKResponsivePicker::Option> categories;
    // The raw value travels with each option, and the handler below turns it back into the
    // category.
    for (const SettingsCategory c : allCases<SettingsCategory>())
        categories.push_back({UiText::t(M::categoryKey(c)), rawValue(c)});
    m_categoryPicker = new DKResponsivePicker(QStringLiteral("settings.category.label"), categories, content);
    // Set before the signal is connected, so the starting value does not call selectCategory()
    // while m_panels is not yet created.
    m_categoryPicker->setSelection(rawValue(m_category));
    connect(m_categoryPicker, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
        // A value that names no category is ignored and the current one stays.
        if (const auto c = enumFromRaw<SettingsCategory>(v.toString()))
            selectCategory(*c);
    });
    column->addWidget(m_categoryPicker);
    m_panels = new QVBoxLayout;
    m_panels->setSpacing(20);
    column->addLayout(m_panels);
    // The stretch takes the spare height, which keeps a short category at the top instead of
    // spreading its panels.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_sawCacheDeletionFinish = false;
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        switch (f) {
        case F::isDeletingAnalysisCache:
            // The field changes at the start and at the end of a deletion; only a change that
            // leaves it false counts as the end. The flag has to be set before refreshCache()
            // reads it.
            if (!m_state.isDeletingAnalysisCache())
                m_sawCacheDeletionFinish = true;
            refreshCache();
            break;
        // Both fields feed the counts in the subtitles of the protocol rows.
        case F::cleanupHistory:
        case F::diagnosticEvents: refreshNavRows(); break;
        case F::menuBarEnabled:
            if (m_menuBar) {
                // Without the blocker, setChecked() would emit toggled and the handler would write
                // the same value back to the state.
                const QSignalBlocker b(m_menuBar);
                m_menuBar->setChecked(m_state.menuBarEnabled());
            }
            break;
        case F::isPersistentSearchIndexEnabled:
            if (m_searchIndex) {
                const QSignalBlocker b(m_searchIndex);
                m_searchIndex->setChecked(m_state.isPersistentSearchIndexEnabled());
            }
            break;
        case F::languageCode:
            if (m_language) {
                const QSignalBlocker b(m_language);
                m_language->setSelection(m_state.languageCode());
            }
            break;
        default: break;
        }
    });
    // Comes last, since it needs the picker and the panel layout; it also builds the first panels.
    selectCategory(SettingsCategory::general);
}

// Shows the panels of a category. The picker, the constructor and outside callers all come through
// here, so the picker is brought in line as well.
void SettingsView::selectCategory(SettingsCategory category)
{
    // Has to be set before shownPanels(), which reads it.
    m_category = category;
    {
        // Keeps a selectionChanged from this update from calling this method again.
        const QSignalBlocker b(m_categoryPicker);
        m_categoryPicker->setSelection(rawValue(category));
    }
    const auto shown = shownPanels();
    // Hides every built panel first; those that belong to the new category are shown again below.
    for (auto& [panel, widget] : m_built)
        widget->hide();
    for (const Panel p : shown) {
        auto it = m_built.find(p);
        // Panels are built on first use. Later visits find the same widget, with its connections
        // and its state.
        if (it == m_built.end())
            it = m_built.emplace(p, build(p)).first;
        // Taking the widget out and adding it again moves it to the end, so after the loop the
        // visible panels stand in the order of shown, whatever order they were built in. For a
        // panel just built, the removal does nothing.
        m_panels->removeWidget(it->second);
        m_panels->addWidget(it->second);
        it->second->show();
    }
    refreshNavRows();
}

std::vector<Panel> SettingsView::shownPanels() const
{
    // Tray availability is asked on each call rather than remembered from construction.
    return M::visiblePanels(m_category, SystemTray::isAvailable());
}

// Returns null both for a panel not yet built and for one hidden by another category. isHidden()
// is used because it tells only whether the panel itself was hidden; isVisible() would also be
// false while the whole view is not yet on screen.
QWidget* SettingsView::panel(Panel panel) const
{
    const auto it = m_built.find(panel);
    return it == m_built.end() || it->second->isHidden() ? nullptr : it->second;
}

// Creates the widget of one panel and fills the member pointers that the refresh methods use. It
// must run once per panel, which selectCategory() ensures by looking in m_built first; a second
// run would redirect those pointers and append the navigation rows twice.
QWidget* SettingsView::build(Panel panel)
{
    // Makes a panel holding one switch and hands its check box back through box, a reference to
    // the member that the changed handler updates.
    auto switchPanel = [this](const char* title, const char* toggle, const char* hint, QCheckBox*& box) {
        auto* s = new SettingsSwitch(QString::fromUtf8(toggle), QString::fromUtf8(hint), false);
        box = s->box();
        return new PanelBox(QString::fromUtf8(title), std::nullopt, s, nullptr, this);
    };
    switch (panel) {
    case Panel::appInfo: {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        for (const auto& row : M::appInfoRows(QString::fromLatin1(AppVersion::marketing), AppVersion::build(), Capabilities::isDirectBuild()))
            column->addWidget(new SettingsRow(UiText::t(row.labelKey), row.value, box));
        return new PanelBox(QStringLiteral("App-Info"), std::nullopt, box, nullptr, this);
    }
    case Panel::appearance:
        return new PanelBox(QStringLiteral("Darstellung"), QStringLiteral("settings.appearance.hint"),
                            new AppearanceSelectionView(m_state, false), nullptr, this);
    case Panel::language: {
        std::vector<DKResponsivePicker::Option> options;
        // An option without a code carries a key that is looked up; the others carry a label shown
        // as it stands.
        for (const auto& o : M::languageOptions(AppState::availableLanguageCodes(), QLocale::system()))
            options.push_back({o.code.isEmpty() ? UiText::t(o.label) : o.label, o.code});
        m_language = new DKResponsivePicker(QStringLiteral("Sprache"), options);
        // Selected before connecting, so that building the panel does not write the language back
        // to the state.
        m_language->setSelection(m_state.languageCode());
        connect(m_language, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) { m_state.setLanguageCode(v.toString()); });
        return new PanelBox(QStringLiteral("Sprache"), QStringLiteral("settings.language.hint"), m_language, nullptr, this);
    }
    case Panel::profile:
        return new PanelBox(QStringLiteral("profile.settings.title"), QStringLiteral("profile.settings.subtitle"),
                            new ProfileSelectionView(m_state, false), nullptr, this);
    case Panel::menuBar: {
        auto* p = switchPanel("settings.menubar.title", "settings.menubar.toggle", "settings.menubar.hint", m_menuBar);
        // The value is set before toggled is connected, so only later changes reach the state.
        m_menuBar->setChecked(m_state.menuBarEnabled());
        connect(m_menuBar, &QCheckBox::toggled, this, [this](bool on) { m_state.setMenuBarEnabled(on); });
        return p;
    }
    case Panel::backgroundScan: return new BackgroundScanSettingsView(m_state, this);
    case Panel::searchIndex: {
        auto* p = switchPanel("settings.searchIndex.title", "settings.searchIndex.toggle", "settings.searchIndex.hint", m_searchIndex);
        m_searchIndex->setChecked(m_state.isPersistentSearchIndexEnabled());
        connect(m_searchIndex, &QCheckBox::toggled, this, [this](bool on) { m_state.setPersistentSearchIndexEnabled(on); });
        return p;
    }
    case Panel::analysisCache: {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        auto* retention = UiText::label(UiText::t("settings.analysisCache.retention"), Typography::brandBody(13, QFont::Medium), R::text, 1.0, box);
        retention->setWordWrap(true);
        text->addWidget(retention);
        // Starts empty and gets its text, colour and visibility from refreshCache(). It is created
        // before the button because refreshCache() tests only the button and then uses both.
        m_cacheNote = UiText::label(QString(), Typography::brandBody(11), R::success, 1.0, box);
        m_cacheNote->setWordWrap(true);
        text->addWidget(m_cacheNote);
        row->addLayout(text, 1);
        m_deleteCache = makeSecondaryButton(UiText::t("settings.analysisCache.delete"), box);
        UiText::setColor(m_deleteCache, Design::color(R::danger));
        connect(m_deleteCache, &QPushButton::clicked, this, &SettingsView::deleteAnalysisCache);
        row->addWidget(m_deleteCache, 0, Qt::AlignVCenter);
        // A deletion that runs while this screen is created (it is rebuilt on an appearance
        // change) still ends with its note here.
        m_sawCacheDeletionFinish = false;
        auto* p = new PanelBox(QStringLiteral("settings.analysisCache.title"), QStringLiteral("settings.analysisCache.subtitle"), box, nullptr, this);
        // Applies the current state at once, so a deletion already running is reflected from the
        // start.
        refreshCache();
        return p;
    }
    case Panel::protection: {
        const qint64 count = ExclusionList::shared().excludedPaths().size();
        return new PanelBox(QStringLiteral("Datenschutz & Sicherheit"), std::nullopt,
                            navColumn(M::protectionRows(count), m_state, m_protectionRows), nullptr, this);
    }
    case Panel::protocols:
        return new PanelBox(QStringLiteral("Protokolle"), std::nullopt,
                            navColumn(M::protocolRows(qint64(m_state.cleanupHistory().size()), qint64(m_state.diagnosticEvents().size())),
                                      m_state, m_protocolRows),
                            nullptr, this);
    case Panel::onboarding: {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* again = makeSecondaryButton(UiText::t("Einführung erneut anzeigen"), box);
        // Only changes the state; this view does nothing further itself.
        connect(again, &QPushButton::clicked, this, [this] { m_state.setHasCompletedOnboarding(false); });
        row->addWidget(again);
        row->addStretch(1);
        return new PanelBox(QStringLiteral("Einführung"), QStringLiteral("settings.onboarding.hint"), box, nullptr, this);
    }
    case Panel::legal: {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The raw value of the content serves as the title key, which the row looks up. The
        // subtitle is expected in words, so it is looked up here.
        auto* licence = new SettingsNavRow(QStringLiteral("doc.text"), rawValue(LegalContent::eula), UiText::t("settings.legal.licence.subtitle"), box);
        connect(licence, &QAbstractButton::clicked, this, [this] { showLegal(LegalContent::eula); });
        column->addWidget(licence);
        column->addWidget(dividerLine(box));
        auto* privacy = new SettingsNavRow(QStringLiteral("lock.shield"), rawValue(LegalContent::privacy), UiText::t("settings.legal.privacy.subtitle"), box);
        connect(privacy, &QAbstractButton::clicked, this, [this] { showLegal(LegalContent::privacy); });
        column->addWidget(privacy);
        return new PanelBox(QStringLiteral("Rechtliches"), QStringLiteral("settings.legal.subtitle"), box, nullptr, this);
    }
    }
    // Each case above returns, so only a value outside them gets here. An empty widget keeps a
    // null pointer out of m_built, whose entries are used unchecked.
    return new QWidget(this);
}

// Opens a legal text over the window that holds this view. A sheet still open is closed first, so
// one at most stays open.
void SettingsView::showLegal(LegalContent content)
{
    if (m_legal)
        m_legal->close();
    m_legal = new LegalTextView(content, window());
    // The sheet deletes itself on closing, and the QPointer then becomes null, so the check above
    // never meets a dangling pointer.
    m_legal->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once and blocks only the window the sheet belongs to.
    m_legal->open();
}

// Starts the deletion after a confirmation. The result is not awaited here: it arrives through the
// changed signal, which leads to refreshCache().
void SettingsView::deleteAnalysisCache()
{
    // A deletion already under way makes the click do nothing, not even ask.
    if (m_state.isDeletingAnalysisCache())
        return;
    if (!SettingsConfirmation::ask(QStringLiteral("settings.analysisCache.confirm.title"), QStringLiteral("settings.analysisCache.confirm.message"),
                                   QStringLiteral("settings.analysisCache.confirm.delete"), this))
        return;
    m_state.deleteAnalysisCache();
}

// Brings button and note in line with the deletion's progress. The changed signal can arrive
// before the cache panel exists, hence the early return.
void SettingsView::refreshCache()
{
    if (!m_deleteCache)
        return;
    const M::CacheRow row = M::cacheRow(m_state.isDeletingAnalysisCache(), m_sawCacheDeletionFinish, m_state.analysisCacheDeletionFailures());
    m_deleteCache->setEnabled(row.buttonEnabled);
    m_cacheNote->setVisible(row.note != M::CacheRow::Note::none);
    m_cacheNote->setText(row.noteText);
    // Red is for a failed deletion only; every other case uses the success colour, including a
    // hidden note.
    UiText::setColor(m_cacheNote, Design::color(row.note == M::CacheRow::Note::failed ? R::danger : R::success));
}

// Goes by the note's own hidden flag, so the text is also returned while the view itself is not on
// screen.
QString SettingsView::cacheNote() const
{
    return m_cacheNote && !m_cacheNote->isHidden() ? m_cacheNote->text() : QString();
}

// Protection rows come first, then protocol rows. Rows of a built panel stay in the list while
// another category is shown.
QList<SettingsNavRow*> SettingsView::navRows() const
{
    QList<SettingsNavRow*> out;
    for (auto* r : m_protectionRows)
        out << r;
    for (auto* r : m_protocolRows)
        out << r;
    return out;
}

// Rewrites the counts in the row subtitles. The size checks tell whether a panel has been built:
// its vector is empty before that.
void SettingsView::refreshNavRows()
{
    if (m_protectionRows.size() == 2)
        m_protectionRows[0]->setSubtitle(M::protectionRows(ExclusionList::shared().excludedPaths().size())[0].subtitle);
    if (m_protocolRows.size() == 3) {
        // The rows come from the same function that built the column, so index i means the same
        // row in both vectors.
        const auto rows = M::protocolRows(qint64(m_state.cleanupHistory().size()), qint64(m_state.diagnosticEvents().size()));
        for (size_t i = 0; i < rows.size(); ++i)
            m_protocolRows[i]->setSubtitle(rows[i].subtitle);
    }
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshNavRows(); // the protected-path count is not observed state
}

} // namespace drovenkel

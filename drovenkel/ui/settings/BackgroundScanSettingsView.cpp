/*
 * Builds the panel that edits the scheduled background scan and keeps it in step with AppState.
 * The constructor lays the controls out once and connects them. From then on a user's change goes
 * into m_state, the changed signal comes back with the field that moved, and refresh() loads the
 * stored values into the widgets. refresh() blocks the controls' signals meanwhile, so loading a
 * value is not taken for an edit. SettingsModel::backgroundScan decides which rows show, and the
 * text getters read the result off the widgets.
 */
#include "ui/settings/BackgroundScanSettingsView.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/settings/SettingsModel.h"
#include "ui/settings/SettingsRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

} // namespace

// The widget members are plain pointers without an initial value, so each has to be assigned in
// here before the closing refresh() uses it.
BackgroundScanSettingsView::BackgroundScanSettingsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The main switch with its three lines, shown whatever the schedule.
    auto* head = new QVBoxLayout;
    head->setSpacing(3);
    m_main = new QCheckBox(UiText::t("settings.bgScan.toggle"), content);
    m_main->setFont(Typography::brandBody(13, QFont::Medium));
    head->addWidget(m_main);
    for (const char* key : {"settings.bgScan.hint", "settings.bgScan.hint.keepAlive"}) {
        auto* line = UiText::label(UiText::t(key), Typography::brandBody(11), R::muted, 1.0, content);
        line->setWordWrap(true);
        // The left margin sets both lines in from the checkbox's edge, so they read as belonging
        // to its label.
        line->setContentsMargins(24, 0, 0, 0);
        head->addWidget(line);
    }
    column->addLayout(head);

    // Everything below the main switch is a child of this one widget, so a single setVisible() in
    // refresh() takes all of it away.
    m_details = new QWidget(content);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(12);
    details->addWidget(dividerLine(m_details));

    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(UiText::label(UiText::t("settings.bgScan.interval.label"), Typography::brandBody(12), R::text, 1.0, m_details));
    intervalRow->addStretch(1);
    m_interval = new QComboBox(m_details);
    m_interval->setAccessibleName(UiText::t("settings.bgScan.interval.label"));
    // The label is only for display. The raw value stored as item data is what the change handler
    // reads and what refresh() searches for, so neither depends on the language or the order of
    // the items.
    for (const ScanScheduleInterval i : allCases<ScanScheduleInterval>())
        m_interval->addItem(UiText::t(localizationKey(i)), rawValue(i));
    m_interval->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    intervalRow->addWidget(m_interval);
    details->addLayout(intervalRow);

    m_power = new SettingsSwitch(QStringLiteral("settings.bgScan.onlyOnPower"), QStringLiteral("settings.bgScan.onlyOnPower.hint"), true, m_details);
    m_quitAlert = new SettingsSwitch(QStringLiteral("settings.bgScan.agentQuitAlert"), QStringLiteral("settings.bgScan.agentQuitAlert.hint"), true, m_details);
    m_loginItem = new SettingsSwitch(QStringLiteral("settings.loginItem.toggle"), QStringLiteral("settings.loginItem.hint"), true, m_details);
    details->addWidget(m_power);
    details->addWidget(m_quitAlert);
    details->addWidget(m_loginItem);

    // Icon and text share a widget of their own, so hiding it also removes the row's spacing from
    // the column.
    m_hintRow = new QWidget(m_details);
    auto* hintRow = new QHBoxLayout(m_hintRow);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(6);
    auto* info = new IconView(m_hintRow);
    info->setSymbol(QStringLiteral("info.circle"));
    info->setIconSize(11);
    info->setColor(Design::color(R::warning));
    hintRow->addWidget(info, 0, Qt::AlignTop);
    m_hint = UiText::label(QString(), Typography::brandBody(10), R::warning, 1.0, m_hintRow);
    m_hint->setWordWrap(true);
    hintRow->addWidget(m_hint, 1);
    details->addWidget(m_hintRow);
    details->addWidget(dividerLine(m_details));

    auto* folderRow = new QHBoxLayout;
    auto* folderText = new QVBoxLayout;
    folderText->setSpacing(2);
    folderText->addWidget(UiText::label(UiText::t("settings.bgScan.folder.label"), Typography::brandBody(12), R::text, 1.0, m_details));
    m_folderPath = new ElidedLabel(QString(), Qt::ElideMiddle, Design::color(R::muted), m_details);
    m_folderPath->setFont(Typography::brandMono(10));
    folderText->addWidget(m_folderPath);
    // A label apart from the path: for an unreachable folder both show, the path above and the
    // warning below it.
    m_folderState = UiText::label(QString(), Typography::brandBody(10), R::warning, 1.0, m_details);
    m_folderState->setWordWrap(true);
    folderText->addWidget(m_folderState);
    folderRow->addLayout(folderText, 1);
    m_folderButton = makeSecondaryButton(UiText::t("settings.bgScan.folder.change"), m_details);
    folderRow->addWidget(m_folderButton, 0, Qt::AlignVCenter);
    details->addLayout(folderRow);
    details->addWidget(dividerLine(m_details));

    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(UiText::label(UiText::t("settings.bgScan.lastScan"), Typography::brandBody(11), R::muted, 1.0, m_details));
    lastRow->addStretch(1);
    m_lastRun = UiText::label(QString(), Typography::brandMono(11), R::muted, 1.0, m_details);
    lastRow->addWidget(m_lastRun);
    details->addLayout(lastRow);

    // Caption and value sit in one widget, so they disappear together when there is no skip to
    // report.
    m_skipRow = new QWidget(m_details);
    auto* skipRow = new QHBoxLayout(m_skipRow);
    skipRow->setContentsMargins(0, 0, 0, 0);
    skipRow->addWidget(UiText::label(UiText::t("settings.bgScan.lastSkip"), Typography::brandBody(11), R::muted, 1.0, m_skipRow));
    skipRow->addStretch(1);
    m_skip = UiText::label(QString(), Typography::brandMono(11), R::warning, 1.0, m_skipRow);
    skipRow->addWidget(m_skip);
    details->addWidget(m_skipRow);
    column->addWidget(m_details);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelBox(QStringLiteral("settings.bgScan.title"), std::nullopt, content, nullptr, this));

    // Each control writes one field of the whole schedule record.
    auto editSchedule = [this](const std::function<void(ScanSchedule&)>& edit) {
        // The schedule is read afresh at each edit, not when the panel is built. Fields that the
        // control doesn't own therefore go back with the values the state holds at that moment.
        ScanSchedule s = m_state.scanSchedule();
        edit(s);
        m_state.setScanSchedule(s);
    };
    // editSchedule is a local, so each connection keeps its own copy, which needs nothing but
    // `this`. Passing `this` as the context object ends the connection together with the view.
    connect(m_main, &QCheckBox::toggled, this, [editSchedule](bool on) { editSchedule([on](ScanSchedule& s) { s.isEnabled = on; }); });
    connect(m_interval, &QComboBox::currentIndexChanged, this, [this, editSchedule](int) {
        // The picker's index can be -1, with no data behind it. The schedule is written only when
        // the raw value maps back to a case.
        if (const auto i = enumFromRaw<ScanScheduleInterval>(m_interval->currentData().toString()))
            editSchedule([i](ScanSchedule& s) { s.interval = *i; });
    });
    connect(m_power->box(), &QCheckBox::toggled, this, [editSchedule](bool on) { editSchedule([on](ScanSchedule& s) { s.onlyOnPower = on; }); });
    connect(m_quitAlert->box(), &QCheckBox::toggled, this, [this](bool on) { m_state.setAgentQuitAlertEnabled(on); });
    connect(m_loginItem->box(), &QCheckBox::toggled, this, [this](bool on) {
        // A real flip drops the old hint first. In the other order, clearing would also wipe a
        // hint set while the new value is stored. If clearing triggers refresh() at once, the box
        // falls back to the stored value for a moment, but `on` still carries the user's choice to
        // the next call.
        if (on != m_state.loginItemEnabled())
            m_state.setLoginItemStatusHint(std::nullopt);
        m_state.setLoginItemEnabled(on);
    });
    connect(m_folderButton, &QPushButton::clicked, this, [this] {
        // When no folder comes back, nothing is stored and the panel stays as it is.
        if (const auto folder = FolderChooser::askForFolder(m_state, window())) {
            m_state.chooseBackgroundScanFolder(*folder);
            refresh(); // the stored folder is not observed state
        }
    });
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Other fields are ignored here. A row that comes to depend on another field of the state
        // needs that field added to this test.
        if (f == F::scanSchedule || f == F::agentQuitAlertEnabled || f == F::loginItemEnabled || f == F::loginItemStatusHint)
            refresh();
    });
    refresh();
}

QCheckBox* BackgroundScanSettingsView::powerSwitch() const { return m_power->box(); }
QCheckBox* BackgroundScanSettingsView::quitAlertSwitch() const { return m_quitAlert->box(); }
QCheckBox* BackgroundScanSettingsView::loginItemSwitch() const { return m_loginItem->box(); }

QString BackgroundScanSettingsView::folderText() const
{
    // isHidden() asks for the label's own flag, which refresh() sets, and not whether it is on
    // screen. The path is therefore returned even while m_details is hidden or the window has not
    // been shown; the skip and hint getters work alike.
    return m_folderPath->isHidden() ? QString() : m_folderPath->text();
}

QString BackgroundScanSettingsView::lastRunText() const { return m_lastRun->text(); }
QString BackgroundScanSettingsView::skipText() const { return m_skipRow->isHidden() ? QString() : m_skip->text(); }
QString BackgroundScanSettingsView::loginHintText() const { return m_hintRow->isHidden() ? QString() : m_hint->text(); }

void BackgroundScanSettingsView::refresh()
{
    const ScanSchedule& schedule = m_state.scanSchedule();
    const SettingsModel::BackgroundScan model = SettingsModel::backgroundScan(m_state);
    // The blockers last until the end of the method. Without them, setChecked() and
    // setCurrentIndex() would run the handlers above and write to the state halfway through
    // loading, when later controls still hold old values.
    const QSignalBlocker b1(m_main), b2(m_interval), b3(m_power->box()), b4(m_quitAlert->box()), b5(m_loginItem->box());
    m_main->setChecked(schedule.isEnabled);
    m_details->setVisible(model.showsDetails);
    // findData() gives -1 for a value that is not in the list, which leaves the picker without a
    // choice.
    m_interval->setCurrentIndex(m_interval->findData(rawValue(schedule.interval)));
    m_power->box()->setChecked(schedule.onlyOnPower);
    m_quitAlert->box()->setChecked(m_state.agentQuitAlertEnabled());
    m_loginItem->box()->setChecked(m_state.loginItemEnabled());
    m_hintRow->setVisible(model.loginHint.has_value());
    m_hint->setText(model.loginHint.value_or(QString()));
    // `none` hides path and warning, `unreachable` shows both, and any other value shows the path
    // alone.
    m_folderPath->setVisible(model.folder != SettingsModel::BackgroundScan::Folder::none);
    m_folderPath->setText(model.folderPath);
    m_folderState->setVisible(model.folder == SettingsModel::BackgroundScan::Folder::unreachable);
    m_folderState->setText(UiText::t("settings.bgScan.folder.unreachable"));
    m_lastRun->setText(model.lastRun);
    m_skipRow->setVisible(model.skipKey.has_value());
    // skipKey is a localization key and is looked up here, while lastRun above goes into its label
    // unchanged.
    m_skip->setText(model.skipKey ? UiText::t(*model.skipKey) : QString());
}

} // namespace drovenkel

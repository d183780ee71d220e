/*
 * Shows filter chips above two file lists and keeps them in step with AppState. rebuild() derives
 * m_lists from the state and the current filters and makes the whole screen, or a placeholder when
 * there are no candidates; for a full screen it ends in rebuildResults(), which fills the part
 * below the chips. A chip goes through setFilters(), which stores the filters, moves the chips and
 * calls rebuildResults() alone, so the chip panel outlives a click on it. The two list models live
 * as long as the view, while the widgets around them are replaced.
 */
#include "ui/files/LargeFilesView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/Design.h"
#include "ui/design/FilterChipRow.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FileScreenParts.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using UiText::t;

namespace {

// A long list scrolls inside its section past this height.
constexpr int kListHeight = 560;

// Both keys are looked up with t() in here, so callers pass the keys and not translated text. The
// closing stretch keeps the labels together at the left edge.
QWidget* sectionHeader(const QString& titleKey, R titleRole, const QString& subtitleKey, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(UiText::label(t(titleKey), Typography::brandBody(12, QFont::DemiBold), titleRole, 1.0, header));
    row->addWidget(UiText::label(QStringLiteral("·"), Typography::brandBody(12), R::muted, 1.0, header));
    row->addWidget(UiText::label(t(subtitleKey), Typography::brandBody(11), R::muted, 1.0, header));
    row->addStretch(1);
    return header;
}

} // namespace

// The models are children of the view itself, so they survive the rebuilds that throw the list
// widgets away.
LargeFilesView::LargeFilesView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_forgottenModel(new FileNodeListModel(this)), m_largestModel(new FileNodeListModel(this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f != AppState::Field::largeFiles && f != AppState::Field::forgottenFiles)
            return;
        // Both lists change together after a scan or a clean-up: one rebuild.
        if (m_pending)
            return;
        // The zero timer fires once control is back in the event loop, so further changes in the
        // same pass find m_pending set and queue nothing. A direct rebuild() before then clears
        // the flag, and the queued call does nothing.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            if (m_pending)
                rebuild();
        });
    });
    rebuild();
}

QList<FilterChipRow*> LargeFilesView::chipRows() const
{
    // Empty while the placeholder shows, as there is no panel then. Otherwise the rows come in the
    // order rebuild() adds them, size, type, age, and setFilters() relies on that order.
    return m_filterPanel ? m_filterPanel->findChildren<FilterChipRow*>() : QList<FilterChipRow*>{};
}

// Works while the placeholder shows too: the filters are stored, no chips are found,
// rebuildResults() returns at once, and the next rebuild() reads the stored values.
void LargeFilesView::setFilters(const LargeFilesModel::Filters& filters)
{
    if (filters == m_filters)
        return;
    // Stored before the chips move, so a chip callback that repeats a value just set finds equal
    // filters and returns above instead of going round again.
    m_filters = filters;
    const auto rows = chipRows();
    if (rows.size() == 3) {
        using namespace LargeFileFilter;
        // The position of a value in its option list, which is also its chip index: the third
        // option gives 2. The value has to be in the list, since std::find would otherwise yield
        // the list's size.
        const auto indexOf = [](const auto& all, const auto& value) {
            return int(std::find(all.begin(), all.end(), value) - all.begin());
        };
        rows[0]->setSelectedIndex(indexOf(FilterOptions<MinSize>::all(), m_filters.minSize));
        rows[1]->setSelectedIndex(indexOf(FilterOptions<FileType>::all(), m_filters.fileType));
        rows[2]->setSelectedIndex(indexOf(FilterOptions<MinAge>::all(), m_filters.minAge));
    }
    rebuildResults();
}

void LargeFilesView::resetFilters() { setFilters({}); }

void LargeFilesView::rebuild()
{
    m_pending = false;
    // The filters stay as the user chose them: only the chips and the reset change them.
    if (m_content) {
        // deleteLater() waits for the event loop, so the old content is hidden and taken out of
        // the layout first; otherwise it would share the column with its successor for a moment.
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    // These point at or into the old content and must not outlive it. A null m_results also tells
    // rebuildResults() that there is no place for results.
    m_placeholder = m_filterPanel = m_countRow = m_resultsWidget = m_noMatches = nullptr;
    m_count = nullptr;
    m_reset = nullptr;
    m_results = nullptr;
    m_forgottenList = m_largestList = nullptr;
    m_lists = LargeFilesModel::make(m_state.forgottenFiles(), m_state.largeFiles(), m_filters);
    if (m_lists.candidateCount == 0) {
        // The models outlive the widgets and rebuildResults() does not run on this path, so the
        // old rows are cleared here.
        m_forgottenModel->setRows({}, {}, {}, 0);
        m_largestModel->setRows({}, {}, {}, 0);
        m_placeholder = makePlaceholderView(AppSection::largeFiles, false, this);
        m_content = m_placeholder;
        m_column->addWidget(m_content);
        return;
    }
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* panel = new TintedPanel(R::panel, 0.6, 14, content);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 12, 16, 12);
    panelColumn->setSpacing(8);
    using namespace LargeFileFilter;
    // Each callback copies the current filters and changes one field, so the other two rows keep
    // their choice.
    panelColumn->addWidget(makeFilterChipRow<MinSize>(m_filters.minSize, [this](const MinSize& v) {
        auto f = m_filters;
        f.minSize = v;
        setFilters(f);
    }, panel));
    panelColumn->addWidget(makeFilterChipRow<FileType>(m_filters.fileType, [this](const FileType& v) {
        auto f = m_filters;
        f.fileType = v;
        setFilters(f);
    }, panel));
    panelColumn->addWidget(makeFilterChipRow<MinAge>(m_filters.minAge, [this](const MinAge& v) {
        auto f = m_filters;
        f.minAge = v;
        setFilters(f);
    }, panel));
    m_countRow = new QWidget(panel);
    auto* countRow = new QHBoxLayout(m_countRow);
    countRow->setContentsMargins(0, 0, 0, 0);
    m_count = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, m_countRow);
    countRow->addWidget(m_count);
    countRow->addStretch(1);
    m_reset = makePlainButton(t("Filter zurücksetzen"), Typography::brandBody(11), Design::color(R::accent), m_countRow);
    connect(m_reset, &QAbstractButton::clicked, this, &LargeFilesView::resetFilters);
    countRow->addWidget(m_reset);
    panelColumn->addWidget(m_countRow);
    m_filterPanel = panel;
    column->addWidget(panel);

    // A layout nested in content's own: widgets added to it become children of content and go with
    // it at the next full rebuild.
    m_results = new QVBoxLayout;
    m_results->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_results, 1);
    m_content = content;
    m_column->addWidget(content);
    // Comes last because it fills m_countRow, m_count and m_results. False, as m_lists was derived
    // at the top of this method.
    rebuildResults(false);
}

void LargeFilesView::rebuildResults(bool filtersChanged)
{
    if (!m_results)
        return;
    // A rebuild of the whole screen has just derived the lists.
    if (filtersChanged)
        m_lists = LargeFilesModel::make(m_state.forgottenFiles(), m_state.largeFiles(), m_filters);
    // The count and the reset button share this row, so both disappear while no filter is active.
    m_countRow->setVisible(m_filters.activeCount() > 0);
    m_count->setText(L10n::filesOfTotal(qint64(m_lists.filtered.size()), qint64(m_lists.candidateCount), UiText::locale()));
    if (m_resultsWidget) {
        m_resultsWidget->hide();
        m_results->removeWidget(m_resultsWidget);
        m_resultsWidget->deleteLater();
    }
    m_noMatches = nullptr;
    m_forgottenList = m_largestList = nullptr;
    // Both models get the one maxSize of m_lists, not a maximum of their own.
    m_forgottenModel->setRows(m_lists.forgottenMatches, QStringLiteral("large"), QStringLiteral("forgotten"), m_lists.maxSize);
    m_largestModel->setRows(m_lists.largestMatches, QStringLiteral("large"), QStringLiteral("large"), m_lists.maxSize);
    if (m_lists.filtered.empty()) {
        m_noMatches = new EmptyStateView(QStringLiteral("line.3.horizontal.decrease.circle"), std::nullopt, QStringLiteral("Keine Treffer"),
                                         QStringLiteral("Keine Dateien entsprechen den gewählten Filtern."), this);
        m_resultsWidget = m_noMatches;
        m_results->addWidget(m_resultsWidget);
        return;
    }
    auto* widget = new QWidget(this);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Makes one titled list and returns its view for the member pointer. setModel() takes no
    // ownership, so the model is still there for the next list when this one is deleted.
    const auto section = [&](const QString& title, R role, const QString& subtitle, FileNodeListModel* model) {
        auto* box = new QWidget(widget);
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(6);
        c->addWidget(sectionHeader(title, role, subtitle, box));
        auto* list = new FileNodeListView(m_state, kListHeight, box);
        list->setModel(model);
        c->addWidget(list);
        column->addWidget(box);
        return list;
    };
    // A section without matches is left out along with its heading, and its pointer stays null.
    if (!m_lists.forgottenMatches.empty())
        m_forgottenList = section(QStringLiteral("Vergessen"), R::warning, QStringLiteral("Groß und lange nicht geöffnet"), m_forgottenModel);
    if (!m_lists.largestMatches.empty())
        m_largestList = section(QStringLiteral("Größte Dateien"), R::text, QStringLiteral("Top 50 nach belegtem Speicher"), m_largestModel);
    column->addStretch(1);
    m_resultsWidget = widget;
    m_results->addWidget(widget);
}

} // namespace drovenkel

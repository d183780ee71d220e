/*
 * Shows a busy page, reads the knowledge objects asynchronously, lets CauseDrillDownEngine combine
 * them with the stored observations and resolutions, and replaces the busy page with the result.
 * showEvent starts load, whose finished handler ends in setDrillDown; once a drill-down is held,
 * showing the sheet again reads nothing. m_open and m_generation together decide whether a
 * finished read still counts, so done changes both before the dialog closes.
 */
#include "ui/shared/CauseDrillDownSheet.h"

#include "knowledge/CauseDrillDownEngine.h"
#include "ui/design/Design.h"
#include "ui/design/Dot.h"
#include "ui/design/PanelParts.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/shared/KnowledgeObjectsLoader.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

QString sourceName(const CauseDrillDown::EvidenceSource& s)
{
    // A source without a category name goes by its scanner ID, which evidenceRow then shows on
    // both lines.
    return s.categoryDisplayName.value_or(s.scannerID);
}

QWidget* evidenceRow(const CauseDrillDown::EvidenceSource& s, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* dot = new Dot(6, Design::color(s.quality == ObservationQuality::measured ? R::success : R::warning), w);
    auto* dotBox = new QVBoxLayout;
    // The top margin of 5 lowers the dot towards the first text line, and the stretch below keeps
    // it there when the row grows taller.
    dotBox->setContentsMargins(0, 5, 0, 0);
    dotBox->addWidget(dot);
    dotBox->addStretch(1);
    row->addLayout(dotBox);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* name = UiText::label(sourceName(s), Typography::brandBody(12), R::text, 1.0, w);
    names->addWidget(name);
    names->addWidget(UiText::label(s.scannerID, Typography::brandBody(10), R::muted, 1.0, w));
    row->addLayout(names, 1);
    row->addWidget(UiText::label(UiText::bytes(s.bytes), Typography::brandMono(11), R::text, 1.0, w), 0, Qt::AlignTop);
    return w;
}

} // namespace

CauseDrillDownSheet::CauseDrillDownSheet(QString objectID, QString displayName, std::optional<qint64> bytes,
                                         std::vector<ScanObservation> observations,
                                         std::vector<KnowledgeResolution> resolutions, QWidget* parent)
    : QDialog(parent), m_objectID(std::move(objectID)), m_displayName(std::move(displayName)), m_bytes(bytes),
      m_observations(std::move(observations)), m_resolutions(std::move(resolutions))
{
    setFixedSize(kSize);
    setWindowTitle(m_displayName);
    setWindowModality(Qt::WindowModal);
    m_stack = new QStackedLayout(this);
    auto* loading = new QWidget(this);
    auto* centre = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar(loading);
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
}

std::optional<qint64> CauseDrillDownSheet::claimedBytesOfGrowth(qint64 bytesEnd)
{
    return bytesEnd > 0 ? std::optional<qint64>(bytesEnd) : std::nullopt;
}

void CauseDrillDownSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can also come while the sheet is already open, for instance when its window is
    // restored from minimised; m_open keeps them from starting a second read.
    if (!m_open) {
        m_open = true;
        if (!m_drillDown)
            load();
    }
}

void CauseDrillDownSheet::done(int result)
{
    // A read still under way finds the sheet closed and is dropped.
    m_open = false;
    // m_open alone would not do after a quick reopening. A first read runs as generation 1,
    // closing makes it 2 and the next load 3, so the late first read finds 3 instead of its 1 and
    // is ignored.
    ++m_generation;
    QDialog::done(result);
}

void CauseDrillDownSheet::load()
{
    const quint64 generation = ++m_generation;
    auto* watcher = new QFutureWatcher<std::vector<KnowledgeObject>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        // Scheduled before the checks so that a dropped read frees its watcher too; deleteLater
        // because the watcher is the sender of the running signal.
        watcher->deleteLater();
        // A cancelled or empty future has no result to take, so result() is reached only past this
        // check.
        if (generation != m_generation || !m_open || watcher->future().isCanceled() || watcher->future().resultCount() == 0)
            return;
        // emplace keeps the first object when an ID occurs twice.
        std::map<QString, KnowledgeObject> objects;
        for (auto& o : watcher->future().result())
            objects.emplace(o.id, o);
        setDrillDown(CauseDrillDownEngine::drillDown(m_objectID, m_displayName, m_bytes, m_observations, m_resolutions, objects,
                                                UiText::locale()));
    });
    // Set after the connection so that a future that finishes at once is still noticed.
    watcher->setFuture(KnowledgeObjectsLoader::loadAll());
}

void CauseDrillDownSheet::setDrillDown(CauseDrillDown d)
{
    // A page from an earlier call goes, so the stack holds the busy page and at most one content
    // page.
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_drillDown = std::move(d);
    // d has been moved from, so the page is built from the member.
    const CauseDrillDown& dd = *m_drillDown;
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ExplainHeader(dd.presentation, dd.objectDisplayName, page);
    connect(header, &ExplainHeader::closeRequested, this, &QDialog::reject);
    column->addWidget(header);
    column->addWidget(dividerLine(page));

    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(16);
    rows->addWidget(makeSheetSectionTitle(QStringLiteral("drilldown.section.explain"), body));
    if (dd.presentation.isFallback)
        rows->addWidget(new ExplainBanner(QStringLiteral("questionmark.circle"), QStringLiteral("explain.fallback.banner"), body));
    for (const ExplainQA& qa : dd.presentation.pairs)
        rows->addWidget(new ExplainQuestionRow(qa.questionKey, qa.answer, body));
    if (dd.hasEvidence()) {
        auto* divider = new QWidget(body);
        auto* dividerBox = new QVBoxLayout(divider);
        dividerBox->setContentsMargins(0, 4, 0, 4);
        dividerBox->addWidget(dividerLine(divider));
        rows->addWidget(divider);
        rows->addWidget(makeSheetSectionTitle(QStringLiteral("drilldown.section.evidence"), body));
        for (const auto& s : dd.evidenceSources)
            rows->addWidget(evidenceRow(s, body));
        auto* total = new QWidget(body);
        auto* totalRow = new QHBoxLayout(total);
        totalRow->setContentsMargins(0, 2, 0, 0);
        totalRow->addWidget(UiText::label(UiText::t("drilldown.evidence.total.label"), Typography::brandBody(11, QFont::Medium),
                                          R::muted, 1.0, total));
        totalRow->addStretch(1);
        // The total is the drill-down's own figure and is not summed from the rows here.
        totalRow->addWidget(UiText::label(UiText::bytes(dd.evidenceBytes), Typography::brandMono(11, QFont::Medium), R::text,
                                          1.0, total));
        rows->addWidget(total);
    } else {
        rows->addWidget(new ExplainBanner(QStringLiteral("exclamationmark.circle"), QStringLiteral("drilldown.evidence.none"), body));
    }
    rows->addStretch(1);
    column->addWidget(makeSheetScrollArea(body, page), 1);
    m_content = page;
    m_stack->addWidget(page);
    // The busy page was added first and stays current until this switch.
    m_stack->setCurrentWidget(page);
}

// Gives one entry per source in the order of the rows, read from the data and not from the
// widgets. It is empty while loading, and the total has no entry.
std::vector<CauseDrillDownSheet::EvidenceLine> CauseDrillDownSheet::evidenceLines() const
{
    std::vector<EvidenceLine> lines;
    if (!m_drillDown)
        return lines;
    for (const auto& s : m_drillDown->evidenceSources)
        lines.push_back({sourceName(s), s.scannerID, UiText::bytes(s.bytes), s.quality == ObservationQuality::measured});
    return lines;
}

void CauseDrillDownSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base));
}

} // namespace drovenkel

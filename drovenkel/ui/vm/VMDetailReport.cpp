/*
 * Builds the detail report of one virtual machine, from the record of the scan at first and from
 * the analysed record as soon as AppState holds one. makeVMDetailReport() looks the machine up in
 * the inventory and creates the widget, which asks for the analysis once the event loop runs. Each
 * rebuild lets VMScreenModel::detailContent() choose between a loading view, an error view with a
 * retry, and the report itself. makeReport() then stacks the cards, using CardBuilder for the
 * title and rows of each. Leaving or cancelling goes back to AppState, which owns the analysis,
 * its results and its error.
 */
#include "analysis/vm/VMDetailPresentation.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/vm/VMScreenModel.h"
#include "ui/vm/VirtualMachinesView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

QString reportSizeText(qint64 bytes) { return L10n::vmSize(bytes, UiText::locale()); }

// Seconds become whole milliseconds, the fraction below that being cut off: 1.5 seconds turns into
// 1500. The result reads in local time and in the app's locale.
QString dateText(Date d)
{
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(d.secondsSince1970() * 1000.0));
    return UiText::locale().toString(dt, QLocale::ShortFormat);
}

// The name is the tail of a translation key: differentVolume leads to
// "vm.detail.error.differentVolume". A new error needs a case here and a text under that key, or
// it reads as cancelled.
QString errorName(VMDetailAnalysisError e)
{
    switch (e) {
    case VMDetailAnalysisError::missingScope: return QStringLiteral("missingScope");
    case VMDetailAnalysisError::scopeUnavailable: return QStringLiteral("scopeUnavailable");
    case VMDetailAnalysisError::differentVolume: return QStringLiteral("differentVolume");
    case VMDetailAnalysisError::unsupportedProvider: return QStringLiteral("unsupportedProvider");
    case VMDetailAnalysisError::cancelled: break;
    }
    return QStringLiteral("cancelled");
}

QString unavailable() { return UiText::t("vm.detail.value.unavailable"); }

// One card: its title, then rows 10 points apart.
struct CardBuilder {
    // Belongs to the parent widget, not to the builder: the builder is a local helper, and the
    // card lives on after it goes out of scope. Its object name is the title's key, so changing
    // the key changes the name as well.
    RoundedPanel* card;
    QVBoxLayout* rows;
    CardBuilder(const char* titleKey, QWidget* parent) : card(new RoundedPanel(Design::color(R::panel), QColor(), 14, parent))
    {
        card->setObjectName(QString::fromLatin1(titleKey));
        rows = new QVBoxLayout(card);
        rows->setContentsMargins(14, 14, 14, 14);
        rows->setSpacing(10);
        rows->addWidget(UiText::label(UiText::t(titleKey), Typography::brandDisplay(15, QFont::Bold), R::text, 1.0, card));
    }
    // Starts a row with its label and returns it, already placed in the card, for the caller to
    // append the value. The fixed label width makes the values of all rows start at the same
    // place.
    QHBoxLayout* labelled(const char* labelKey)
    {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = UiText::label(UiText::t(labelKey), Typography::brandBody(12), R::muted, 1.0, card);
        label->setFixedWidth(150);
        label->setWordWrap(true); // a long label in a larger text size takes a second line, never cut
        row->addWidget(label, 0, Qt::AlignTop);
        rows->addLayout(row);
        return row;
    }
    // For texts that carry no quality mark; fact() is the variant that adds one. Callers switch
    // selection off for wording that is only a translated term.
    void value(const char* labelKey, const QString& text, bool selectable = true)
    {
        auto* row = labelled(labelKey);
        auto* v = UiText::label(text, Typography::brandMono(12), R::text, 1.0, card);
        v->setWordWrap(true);
        if (selectable)
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(v, 1);
    }
    // A missing text shows as the "unavailable" wording rather than leaving the row out. The
    // quality follows at the right end and comes from the fact itself, not from whether there is a
    // text, so callers must pass both from the same fact.
    void fact(const char* labelKey, const std::optional<QString>& text, VMFactQuality quality)
    {
        auto* row = labelled(labelKey);
        auto* v = UiText::label(text.value_or(unavailable()), Typography::brandMono(12), R::text, 1.0, card);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(v, 1);
        row->addWidget(UiText::label(UiText::t(QStringLiteral("vm.evidence.") + rawValue(quality)), Typography::brandBody(10),
                                     quality == VMFactQuality::unavailable ? R::warning : R::muted, 1.0, card),
                       0, Qt::AlignTop);
    }
    // Takes text and quality from the same fact, so the two cannot get mixed up between dates.
    template <typename T>
    void dateFact(const char* labelKey, const VMFact<T>& f)
    {
        fact(labelKey, VMScreenModel::factText(f, [](const Date& d) { return dateText(d); }), f.quality());
    }
};

// The report of one machine: the analysed record once there is one, the scan's until then.
class VMDetailReport : public QWidget {
public:
    // Keeps its own copy of the machine, so the report does not depend on the inventory entry it
    // came from. The layout and m_rebuild have to be set before the first rebuild(), which uses
    // both.
    VMDetailReport(AppState& state, VirtualMachine machine, QWidget* parent)
        : QWidget(parent), m_state(state), m_machine(std::move(machine))
    {
        setObjectName(QStringLiteral("vm-report"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        using F = AppState::Field;
        m_rebuild = new DeferredRebuild(state, {F::vmDetailResults, F::isAnalyzingVMs, F::vmAnalysisError}, this,
                                        [this] { rebuild(); });
        // Nothing has been requested yet, so without a cached result this shows the loading view,
        // not a report that would be replaced a moment later.
        rebuild();
        // Asked for on every appearance: a cached result comes back fast.
        QTimer::singleShot(0, this, [this] { request(); });
    }
    // Closing the report ends the detail analysis, since the result would have no report left to
    // show it. The kind limits the call to the detail analysis.
    ~VMDetailReport() override { m_state.cancelVMAnalysis(AppState::VMAnalysisKind::detail); }

private:
    // Runs on first appearance and again for each retry. The rebuild at the end is needed because
    // m_requested is a member of this widget and not an AppState field: changing it alone would
    // not bring a redraw.
    void request()
    {
        m_requested = true;
        m_state.analyzeVMDetail(m_machine);
        rebuild();
    }
    void rebuild()
    {
        m_rebuild->settle();
        retireBody(m_body, m_column);
        const auto& results = m_state.vmDetailResults();
        // Results are keyed by machine id, so a result for another machine does not show up here.
        const auto found = results.constFind(m_machine.id);
        const bool hasResult = found != results.constEnd();
        // A copy, used for the header and the cards alike, so one rebuild shows one record
        // throughout. Retries still pass m_machine, the scan's record, to the analysis.
        const VirtualMachine shown = hasResult ? *found : m_machine;
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new DetailReportHeader(VMScreenModel::title(shown), UiText::t("vm.detail.readonly"), VMScreenModel::guestIcon(shown),
                                                 shown.package ? std::optional<QUrl>(shown.package->url) : std::nullopt, body));
        auto* line = new QWidget(body);
        line->setFixedHeight(1);
        // A plain widget paints its palette's window colour only with this on; without it the
        // divider line would not show.
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, Design::color(R::divider));
        line->setPalette(pal);
        column->addWidget(line);
        const auto error = m_state.vmAnalysisError();
        // With no result and no error, the sequence is: loading before the request, loading while
        // the analysis runs, then the scan's own record as the report. An error after the request
        // gives the unavailable view instead. A stored result wins over all of these, so a report
        // already on screen stays there during another run.
        switch (VMScreenModel::detailContent(hasResult, m_state.isAnalyzingVMs(), m_requested, error.has_value())) {
        case VMScreenModel::DetailContent::loading:
            // Cancelling only tells AppState; the view changes when the watched fields do.
            column->addWidget(new DetailReportStateView(DetailReportState::loading, QStringLiteral("vm.detail.loading"), std::nullopt,
                                                        QStringLiteral("analysis.cancel"),
                                                        [this] { m_state.cancelVMAnalysis(AppState::VMAnalysisKind::detail); }, body),
                              1);
            break;
        case VMScreenModel::DetailContent::unavailable: {
            // Say why, and offer another try: the folder may be reachable again.
            auto* view = new DetailReportStateView(DetailReportState::error, QStringLiteral("vm.detail.unavailable"),
                                                   QStringLiteral("vm.detail.error.") + errorName(*error),
                                                   QStringLiteral("vm.detail.retry"), [this] { request(); }, body);
            view->setObjectName(QStringLiteral("vm-unavailable"));
            column->addWidget(view, 1);
            break;
        }
        case VMScreenModel::DetailContent::report:
            column->addWidget(makeReport(shown, body), 1);
            break;
        }
        m_body = body;
        m_column->addWidget(body);
    }

    // Lays out one scrolling column of cards: overview, storage, disks, snapshots, resources,
    // notices, hardware. Disks, snapshots, resources and notices are left out when they have
    // nothing to list, while the other three are there for each machine and mark unknown values in
    // their rows. Everything comes from m and the presentation made from it, so the method works
    // the same for a scanned and an analysed record.
    QWidget* makeReport(const VirtualMachine& m, QWidget* parent)
    {
        const VMDetailPresentation presentation(m);
        auto* scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget(scroll);
        auto* cards = new QVBoxLayout(page);
        cards->setContentsMargins(20, 20, 20, 20);
        cards->setSpacing(16);
        const auto text = [](const QString& s) { return s; };

        CardBuilder overview("vm.detail.overview", page);
        overview.value("vm.detail.provider", VMScreenModel::providerName(m.provider));
        overview.value("vm.detail.classification", UiText::t(QStringLiteral("vm.classification.") + rawValue(m.classification)), false);
        overview.fact("vm.detail.os", VMScreenModel::factText(m.facts.operatingSystem, text), m.facts.operatingSystem.quality());
        // Unlike the facts around it, an unknown version gets no row at all: the operating system
        // row above already says what is known.
        if (m.facts.operatingSystemVersion.value())
            overview.fact("vm.detail.os.version", VMScreenModel::factText(m.facts.operatingSystemVersion, text),
                          m.facts.operatingSystemVersion.quality());
        overview.fact("vm.detail.architecture", VMScreenModel::factText(m.facts.architecture, text), m.facts.architecture.quality());
        overview.fact("vm.detail.state", VMScreenModel::factText(m.facts.state, [](VMState s) { return rawValue(s); }), m.facts.state.quality());
        overview.dateFact("vm.detail.created", m.facts.createdAt);
        overview.dateFact("vm.detail.modified", m.facts.lastModified);
        overview.dateFact("vm.detail.lastStarted", m.facts.lastStarted);
        cards->addWidget(overview.card);

        const VMDetailSizes sizes = presentation.sizes();
        CardBuilder storage("vm.detail.storage", page);
        storage.value("vm.detail.size.virtual", reportSizeText(sizes.virtualCapacity));
        storage.value("vm.detail.size.logical", reportSizeText(sizes.logicalFileSize));
        storage.value("vm.detail.size.allocated", reportSizeText(sizes.allocatedSize));
        cards->addWidget(storage.card);

        // Each disk has its own row, with name and details on the left, then its allocated size
        // and the path actions. The last two are independent of each other: a disk may have a
        // location but no known size, and one without a storage record shows neither.
        if (!m.disks.empty()) {
            CardBuilder disks("vm.detail.disks", page);
            for (const auto& d : m.disks) {
                auto* row = new QHBoxLayout;
                auto* texts = new QVBoxLayout;
                texts->setSpacing(3);
                texts->addWidget(UiText::label(d.name, Typography::brandBody(13), R::text, 1.0, disks.card));
                // Only the format is a raw value put in capitals, so "vdi" would read "VDI";
                // location and reference status go through translation keys built from their raw
                // values, and a new value of either needs a text.
                const QString info = rawValue(d.format).toUpper() + QStringLiteral(" · ")
                                     + UiText::t(QStringLiteral("vm.location.") + rawValue(d.storageLocation)) + QStringLiteral(" · ")
                                     + UiText::t(QStringLiteral("vm.reference.") + rawValue(d.referenceStatus));
                texts->addWidget(UiText::label(info, Typography::brandMono(10), R::muted, 1.0, disks.card));
                row->addLayout(texts, 1);
                if (d.storage && d.storage->allocatedSize)
                    row->addWidget(UiText::label(reportSizeText(*d.storage->allocatedSize), Typography::brandMono(12), R::text, 1.0, disks.card));
                if (d.storage && d.storage->url)
                    row->addWidget(new PathActions(d.storage->url->toLocalFile(), d.storage->url, disks.card));
                disks.rows->addLayout(row);
            }
            cards->addWidget(disks.card);
        }

        if (!m.snapshots.empty()) {
            CardBuilder snaps("vm.detail.snapshots", page);
            for (const auto& s : m.snapshots) {
                snaps.rows->addWidget(UiText::label(s.name.value().value_or(UiText::t("vm.detail.snapshot.unnamed")),
                                                    Typography::brandBody(13), R::text, 1.0, snaps.card));
                // A snapshot without a parent gets no second line. The parent is given by its id,
                // not by its name, since that is what the record holds.
                if (s.parentSnapshotID)
                    snaps.rows->addWidget(UiText::label(L10n::parentSnapshot(*s.parentSnapshotID, UiText::locale()),
                                                        Typography::brandMono(10), R::muted, 1.0, snaps.card));
            }
            auto* note = UiText::label(UiText::t("vm.notice.snapshotsAreNotBackups"), Typography::brandBody(12), R::warning, 1.0, snaps.card);
            note->setWordWrap(true);
            snaps.rows->addWidget(note);
            cards->addWidget(snaps.card);
        }

        // Resources come grouped by kind. A group's heading carries the allocated size of the
        // group, and its members follow without sizes of their own.
        const auto groups = presentation.resourceGroups();
        if (!groups.empty()) {
            CardBuilder resources("vm.detail.resources", page);
            for (const auto& g : groups) {
                auto* head = new QHBoxLayout;
                head->addWidget(UiText::label(UiText::t(QStringLiteral("vm.resource.") + rawValue(g.kind)), Typography::brandBody(12, QFont::DemiBold),
                                              R::text, 1.0, resources.card));
                head->addStretch(1);
                head->addWidget(UiText::label(reportSizeText(g.allocatedSize()), Typography::brandMono(10), R::muted, 1.0, resources.card));
                resources.rows->addLayout(head);
                for (const auto& r : g.resources) {
                    auto* row = new QHBoxLayout;
                    // Indents the members by 12 below their group's heading.
                    row->setContentsMargins(12, 0, 0, 0);
                    row->addWidget(UiText::label(r.name, Typography::brandBody(12), R::muted, 1.0, resources.card), 1);
                    if (r.storage && r.storage->url)
                        row->addWidget(new PathActions(r.storage->url->toLocalFile(), r.storage->url, resources.card));
                    resources.rows->addLayout(row);
                }
            }
            cards->addWidget(resources.card);
        }

        // Every notice, also the one the snapshots card ends with: the notices card is the
        // whole list of what to keep in mind about this machine.
        const std::vector<VMDetailNotice> shownNotices = presentation.notices();
        CardBuilder notices("vm.detail.notices", page);
        for (const auto n : shownNotices) {
            auto* row = new QHBoxLayout;
            auto* icon = new IconView(notices.card);
            icon->setSymbol(QStringLiteral("info.circle"));
            icon->setColor(Design::color(R::warning));
            icon->setIconSize(13);
            row->addWidget(icon, 0, Qt::AlignTop);
            auto* t = UiText::label(UiText::t(QStringLiteral("vm.notice.") + rawValue(n)), Typography::brandBody(12), R::text, 1.0, notices.card);
            t->setWordWrap(true);
            t->setObjectName(QStringLiteral("vm-notice"));
            row->addWidget(t, 1);
            notices.rows->addLayout(row);
        }
        // The card was made before the check and is already a child of the page, so it has to be
        // deleted; merely not adding it to the layout would leave it lying loose on the page.
        // Deleting it also removes it from its parent.
        if (shownNotices.empty())
            delete notices.card;
        else
            cards->addWidget(notices.card);

        const VMHardware& hw = m.hardware;
        CardBuilder hardware("vm.detail.hardware", page);
        hardware.fact("vm.detail.cpu", VMScreenModel::factText(hw.cpuCount, [](qint64 n) { return QString::number(n); }), hw.cpuCount.quality());
        // Memory is shown without a quality mark, and an unknown amount reads as unavailable, not
        // as a size of zero.
        hardware.value("vm.detail.memory", hw.memoryBytes.value() ? reportSizeText(*hw.memoryBytes.value()) : unavailable());
        hardware.fact("vm.detail.firmware", VMScreenModel::factText(hw.firmware, [](VMFirmware f) { return rawValue(f); }), hw.firmware.quality());
        // These two are plain counts of the lists below, so a machine without adapters or shares
        // shows 0 here and has no rows for them.
        hardware.value("vm.detail.network", QString::number(hw.networkAdapters.size()));
        hardware.value("vm.detail.shares", QString::number(hw.sharedFolders.size()));
        // Model and mode keep their place with the "unavailable" wording when unknown, whereas a
        // missing hardware address is simply left out at the end of the row.
        for (const auto& a : hw.networkAdapters) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(UiText::label(a.model.value().value_or(unavailable()), Typography::brandMono(11), R::text, 1.0, hardware.card));
            row->addWidget(UiText::label(a.mode.value() ? UiText::t(QStringLiteral("vm.network.") + rawValue(*a.mode.value())) : unavailable(),
                                         Typography::brandMono(11), R::muted, 1.0, hardware.card));
            if (const auto& mac = a.macAddress.value())
                row->addWidget(UiText::label(*mac, Typography::brandMono(10), R::muted, 1.0, hardware.card));
            row->addStretch(1);
            hardware.rows->addLayout(row);
        }
        for (const auto& f : hw.sharedFolders) {
            auto* row = new QHBoxLayout;
            row->addWidget(UiText::label(f.name.value().value_or(unavailable()), Typography::brandBody(12), R::text, 1.0, hardware.card), 1);
            // The path actions need a host folder, so a share whose folder is unknown shows its
            // name only.
            if (const auto& url = f.hostURL.value())
                row->addWidget(new PathActions(url->toLocalFile(), *url, hardware.card));
            hardware.rows->addLayout(row);
        }
        cards->addWidget(hardware.card);
        cards->addStretch(1);
        scroll->setWidget(page);
        // Comes after setWidget(), which turns the background fill on for the widget it receives;
        // cleared any earlier, it would be switched back on.
        page->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        return scroll;
    }

    AppState& m_state;
    const VirtualMachine m_machine;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    bool m_requested = false;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace

// Searches the inventory for the exact id and returns null when no machine has it, for instance
// after a new scan dropped it, so callers must check. The report copies the machine, and the
// parent, if given, owns the report.
QWidget* makeVMDetailReport(AppState& state, const QString& identity, QWidget* parent)
{
    for (const auto& m : state.vmInventory().machines)
        if (m.id.rawValue == identity)
            return new VMDetailReport(state, m, parent);
    return nullptr;
}

} // namespace drovenkel

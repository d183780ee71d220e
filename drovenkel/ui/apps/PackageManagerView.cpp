#include "ui/apps/PackageManagerView.h"

#include "analysis/cleanup/HomebrewScanner.h"
#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/apps/HomebrewDeinstallSheet.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace M = PackageManagerModel;
namespace P = AppScreenParts;

namespace {

PackageManagerView::OtherManagers& otherManagersProbe()
{
    static PackageManagerView::OtherManagers probe = [] {
        const HomebrewScanner scanner;
        return std::pair<bool, bool>{scanner.isMacPortsInstalled(), scanner.isNixInstalled()};
    };
    return probe;
}

QPushButton* linkButton(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* b = makePlainButton(text, Typography::brandBody(12), Design::color(R::accent), parent);
    b->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(symbol), QSize(14, 14), Design::color(R::accent),
                                   b->devicePixelRatioF())));
    return b;
}

} // namespace

// ---- list

void PackageListModel::setPackages(std::vector<HomebrewPackage> packages)
{
    beginResetModel();
    m_packages = std::move(packages);
    endResetModel();
}

int PackageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_packages.size()); }

QVariant PackageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_packages.size())
        return {};
    const auto& p = m_packages[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return p.name + QStringLiteral(", ") + UiText::t(p.type == HomebrewPackageType::cask ? "Cask" : "Formulae")
            + QStringLiteral(", ") + UiText::bytes(p.sizeBytes);
    return {};
}

QSize PackageRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {300, kRowHeight}; }

QRect PackageRowDelegate::removeRect(const QRect& row)
{
    const QFont f = Typography::systemFont(11);
    const int w = QFontMetrics(f).horizontalAdvance(UiText::t("Entfernen…")) + 30;
    return QRect(row.right() - 110 - w, row.center().y() - 11, w, 22);
}

void PackageRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PackageListModel*>(index.model());
    if (!model)
        return;
    const HomebrewPackage& pkg = model->packages()[size_t(index.row())];
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(Design::color(R::accent), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -2), 8, 8);
    }
    const bool cask = pkg.type == HomebrewPackageType::cask;
    Icons::paint(*p, QRectF(r.left() + 4, r.center().y() - 8, 16, 16),
                 IconTable::symbolResourcePathOrQuestionMark(cask ? QStringLiteral("app.badge") : QStringLiteral("terminal")),
                 Design::color(R::accent));
    const QRect remove = removeRect(r);
    const int textLeft = r.left() + 32;
    const int room = std::max(0, remove.left() - 12 - textLeft);
    const QFont nameFont = Typography::brandBody(13, QFont::Medium);
    const QFontMetrics nameFm(nameFont);
    const QString name = nameFm.elidedText(pkg.name, Qt::ElideMiddle, std::max(0, room - 80));
    const int line1 = r.top() + 10;
    p->setFont(nameFont);
    p->setPen(Design::color(R::text));
    p->drawText(QRect(textLeft, line1, nameFm.horizontalAdvance(name) + 2, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // Kind badge.
    const QFont badgeFont = Typography::brandMono(10);
    const QString kind = UiText::t(cask ? "Cask" : "Formulae");
    const QFontMetrics bfm(badgeFont);
    const QColor tint = Design::color(cask ? R::success : R::signal);
    const QRect badge(textLeft + nameFm.horizontalAdvance(name) + 6, line1 + (nameFm.height() - bfm.height() - 4) / 2,
                      bfm.horizontalAdvance(kind) + 10, bfm.height() + 4);
    QColor fill = tint;
    fill.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(QRectF(badge), 4, 4);
    p->setFont(badgeFont);
    p->setPen(tint);
    p->drawText(badge, Qt::AlignCenter, kind);
    // Version and dependency count.
    const QFont small = Typography::brandMono(11);
    const QFontMetrics sfm(small);
    const int line2 = r.top() + 32;
    p->setFont(small);
    p->setPen(Design::color(R::muted));
    const QString version = sfm.elidedText(pkg.version, Qt::ElideRight, std::max(0, room / 2));
    p->drawText(QRect(textLeft, line2, sfm.horizontalAdvance(version) + 2, sfm.height()), Qt::AlignLeft, version);
    if (!pkg.dependencies.empty()) {
        p->setFont(Typography::brandBody(11));
        p->drawText(QRect(textLeft + sfm.horizontalAdvance(version) + 10, line2, room, sfm.height()), Qt::AlignLeft,
                    L10n::dependencyCount(qint64(pkg.dependencies.size()), UiText::locale()));
    }
    // Remove button, size.
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(R::muted, 0.1));
    p->drawRoundedRect(QRectF(remove), 6, 6);
    Icons::paint(*p, QRectF(remove.left() + 8, remove.center().y() - 5, 10, 10),
                 IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("terminal")), Design::color(R::muted));
    p->setFont(Typography::systemFont(11));
    p->setPen(Design::color(R::muted));
    p->drawText(remove.adjusted(20, 0, 0, 0), Qt::AlignCenter, UiText::t("Entfernen…"));
    p->setFont(Typography::brandMono(12));
    p->setPen(Design::color(R::text, 0.8));
    p->drawText(QRect(remove.right() + 8, r.top(), r.right() - remove.right() - 12, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                UiText::bytes(pkg.sizeBytes));
    p->setPen(QPen(Design::color(R::divider), 1));
    if (index.row() + 1 < model->rowCount())
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p->restore();
}

PackageListView::PackageListView(QWidget* parent) : QListView(parent), m_model(new PackageListModel(this))
{
    setModel(m_model);
    setItemDelegate(new PackageRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize PackageListView::sizeHint() const { return {300, m_model->rowCount() * PackageRowDelegate::kRowHeight}; }

void PackageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton
        && PackageRowDelegate::removeRect(visualRect(index)).contains(event->position().toPoint())) {
        Q_EMIT removeRequested(m_model->packages()[size_t(index.row())]);
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void PackageListView::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    if (currentIndex().isValid() && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_Delete)) {
        Q_EMIT removeRequested(m_model->packages()[size_t(currentIndex().row())]);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- screen

void PackageManagerView::setOtherManagers(OtherManagers probe)
{
    otherManagersProbe() = probe ? std::move(probe) : OtherManagers([] {
        const HomebrewScanner scanner;
        return std::pair<bool, bool>{scanner.isMacPortsInstalled(), scanner.isNixInstalled()};
    });
}

PackageManagerView::PackageManagerView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* header = new QHBoxLayout;
    m_header = UiText::label(QString(), Typography::brandBody(12), R::muted, 1.0, this);
    header->addWidget(m_header, 1, Qt::AlignTop);
    m_sortMenu = new QComboBox(this);
    for (const auto s : M::allSortOrders())
        m_sortMenu->addItem(UiText::t(M::rawValue(s)), int(s));
    m_sortMenu->setMaximumWidth(140);
    m_sortMenu->setAccessibleName(UiText::t("packages.sort.label"));
    header->addWidget(m_sortMenu, 0, Qt::AlignTop);
    column->addLayout(header);
    m_body_layout = new QVBoxLayout;
    m_body_layout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body_layout);

    m_noteBox = new QWidget(this);
    auto* noteLine = new QHBoxLayout(m_noteBox);
    noteLine->setContentsMargins(12, 8, 12, 8);
    noteLine->setSpacing(8);
    noteLine->addWidget(P::symbol(QStringLiteral("info.circle"), 11, Design::color(R::muted), m_noteBox));
    m_note = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, m_noteBox);
    m_note->setWordWrap(true);
    noteLine->addWidget(m_note, 1);
    column->addWidget(m_noteBox);
    column->addStretch(1);

    connect(m_sortMenu, &QComboBox::currentIndexChanged, this, [this](int) {
        m_sort = M::SortOrder(m_sortMenu->currentData().toInt());
        rebuild();
    });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::homebrewPackages)
            scheduleRebuild();
    });
    rebuild();
}

void PackageManagerView::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

QString PackageManagerView::headerText() const { return m_header->text(); }
QString PackageManagerView::noteText() const { return m_noteBox->isVisible() || !m_noteBox->isHidden() ? m_note->text() : QString(); }

void PackageManagerView::setFilter(M::Filter filter)
{
    m_filter = filter;
    rebuild();
}

void PackageManagerView::setSortOrder(M::SortOrder sort)
{
    const int i = m_sortMenu->findData(int(sort));
    if (i >= 0)
        m_sortMenu->setCurrentIndex(i);
}

void PackageManagerView::setExportFormat(ExportFormat format) { m_format = format; }

void PackageManagerView::rebuild()
{
    m_pending = false;
    const auto& packages = m_state.homebrewPackages();
    const M::Counts c = M::counts(packages);
    m_header->setText(L10n::format(UiText::t("packages.subtitle"), {c.total, c.formulae, c.casks}));
    const auto [macPorts, nix] = otherManagersProbe()();
    const QString others = M::otherManagers(macPorts, nix);
    m_note->setText(L10n::format(UiText::t("packages.other.detected"), {others}));
    m_noteBox->setHidden(others.isEmpty());

    m_body = M::body(m_state.services().isDirectBuild, !packages.empty(), m_state.lastScanDate().has_value(), m_state.homebrewStatus());
    if (m_content) {
        m_content->hide();
        m_body_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_list = nullptr;
    const QString symbol = QStringLiteral("shippingbox");
    QWidget* w = nullptr;
    switch (m_body) {
    case M::Body::storeBuild: {
        auto* inner = new QWidget;
        auto* line = new QHBoxLayout(inner);
        line->setSpacing(12);
        line->addWidget(P::symbol(QStringLiteral("lock.shield"), 16, Design::color(R::warning), inner), 0, Qt::AlignTop);
        auto* text = UiText::label(UiText::t("packages.sandbox.detail"), Typography::brandBody(13), R::text, 1.0, inner);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        w = new PanelBox(QStringLiteral("packages.sandbox.title"), std::nullopt, inner, nullptr, this);
        break;
    }
    case M::Body::noScan:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("packages.empty.noscan.title"),
                               QStringLiteral("packages.empty.noscan.hint"), this);
        break;
    case M::Body::notChecked:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("packages.notchecked.title"),
                               QStringLiteral("packages.notchecked.hint"), this);
        break;
    case M::Body::notAvailable:
        w = makeSourceUnavailableView(symbol, std::nullopt, *m_state.homebrewStatus(), this);
        break;
    case M::Body::empty:
        w = new EmptyStateView(symbol, std::nullopt, QStringLiteral("Kein Homebrew gefunden"),
                               QStringLiteral("Homebrew ist nicht unter /opt/homebrew oder /usr/local installiert."), this);
        break;
    case M::Body::list: {
        w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        std::vector<DKResponsivePicker::Option> options;
        for (const auto f : M::allFilters())
            options.push_back({UiText::t(M::rawValue(f)), int(f)});
        auto* filter = new DKResponsivePicker(QStringLiteral("Filter"), options, w);
        filter->setSelection(int(m_filter));
        connect(filter, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& v) {
            m_filter = M::Filter(v.toInt());
            scheduleRebuild();
        });
        col->addWidget(filter, 0, Qt::AlignLeft);
        auto* exportLine = new QHBoxLayout;
        exportLine->setSpacing(8);
        auto* formats = new QComboBox(w);
        for (const auto f : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv, ExportFormat::brewfile})
            formats->addItem(UiText::t(rawValue(f)), int(f));
        formats->setCurrentIndex(formats->findData(int(m_format)));
        formats->setFixedWidth(110);
        formats->setAccessibleName(UiText::t("packages.export.format"));
        connect(formats, &QComboBox::currentIndexChanged, this, [this, formats](int) { m_format = ExportFormat(formats->currentData().toInt()); });
        exportLine->addWidget(formats);
        auto* listButton = linkButton(QStringLiteral("square.and.arrow.up"), UiText::t("Paket-Liste exportieren"), w);
        connect(listButton, &QPushButton::clicked, this, &PackageManagerView::exportList);
        exportLine->addWidget(listButton);
        auto* scriptButton = linkButton(QStringLiteral("terminal"), UiText::t("Reinstall-Skript"), w);
        connect(scriptButton, &QPushButton::clicked, this, &PackageManagerView::exportReinstallScript);
        exportLine->addWidget(scriptButton);
        exportLine->addStretch(1);
        listButton->setEnabled(!m_exporting);
        scriptButton->setEnabled(!m_exporting);
        col->addLayout(exportLine);
        if (m_status) {
            auto* status = new QWidget(w);
            auto* line = new QHBoxLayout(status);
            line->setContentsMargins(10, 10, 10, 10);
            line->setSpacing(8);
            const bool ok = m_status->succeeded();
            status->setAutoFillBackground(true);
            QPalette pal = status->palette();
            pal.setColor(QPalette::Window, Design::color(ok ? R::success : R::danger, 0.1));
            status->setPalette(pal);
            line->addWidget(P::symbol(ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"), 14,
                                      Design::color(ok ? R::success : R::danger), status));
            auto* text = UiText::label(statusText(), ok ? Typography::brandMono(11) : Typography::brandBody(12), ok ? R::muted : R::danger,
                                       1.0, status);
            text->setWordWrap(true);
            line->addWidget(text, 1);
            if (ok) {
                auto* close = makePlainButton(UiText::t("Schließen"), Typography::brandBody(12), Design::color(R::muted), status);
                connect(close, &QPushButton::clicked, this, [this] {
                    m_status.reset();
                    scheduleRebuild();
                });
                line->addWidget(close);
            }
            col->addWidget(status);
        }
        const auto shown = M::displayedPackages(packages, m_filter, m_sort);
        m_list = new PackageListView;
        m_list->setAccessibleName(UiText::t("Pakete"));
        m_list->listModel()->setPackages(shown);
        connect(m_list, &PackageListView::removeRequested, this, &PackageManagerView::openSheet);
        auto* panel = new PanelBox(QStringLiteral("Pakete"), std::nullopt, m_list, nullptr, w);
        panel->setSubtitleText(L10n::packageCount(qint64(shown.size()), UiText::locale()));
        col->addWidget(panel);
        P::pressOnEnterBelow(w);
        break;
    }
    }
    m_body_layout->addWidget(w);
    m_content = w;
}

void PackageManagerView::startExport(const QString& name, std::function<QByteArray()> make)
{
    if (m_exporting) // one at a time: a second press waits for the first to finish
        return;
    m_exporting = true;
    rebuild();
    QPointer<PackageManagerView> self(this);
    exportThroughSavePanel(m_state, name, this, std::move(make), [self](std::optional<ExportResult> result) {
        if (self)
            self->finishExport(result);
    });
}

void PackageManagerView::exportList()
{
    // The format of the press names the file and makes its content.
    const ExportFormat format = m_format;
    const ExportContext context = ExportContext::current();
    auto packages = m_state.homebrewPackages();
    startExport(ExportEngine::homebrewFileName(format, context.now), [packages = std::move(packages), format, context] {
        return ExportEngine::homebrewExport(packages, format, context).toUtf8();
    });
}

void PackageManagerView::exportReinstallScript()
{
    const ExportContext context = ExportContext::current();
    auto packages = m_state.homebrewPackages();
    startExport(ExportEngine::homebrewScriptFileName(context.now),
                [packages = std::move(packages), context] { return ExportEngine::homebrewReinstallScript(packages, context).toUtf8(); });
}

void PackageManagerView::finishExport(const std::optional<ExportResult>& result)
{
    m_exporting = false;
    if (result)
        m_status = result;
    rebuild();
}

QString PackageManagerView::statusText() const
{
    if (!m_status)
        return {};
    return m_status->succeeded() ? QFileInfo(m_status->path).fileName() : *m_status->failure;
}

void PackageManagerView::openSheet(const HomebrewPackage& package)
{
    const auto counts = M::dependentCounts(m_state.homebrewPackages());
    HomebrewDeinstallSheet::present(m_state, package, counts.value(package.name, 0), this);
}

} // namespace drovenkel

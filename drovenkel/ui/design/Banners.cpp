#include "ui/design/Banners.h"

#include "l10n/L10n.h"
#include "l10n/StorageNoticeText.h"
#include "platform/DefaultApplication.h"
#include "state/AppState.h"
#include "ui/design/BannerModels.h"
#include "ui/design/Design.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

std::function<Date()>& clock()
{
    static std::function<Date()> c = [] { return Date::now(); };
    return c;
}

} // namespace

// ---------------------------------------------------------------- CacheResultsBanner

void CacheResultsBanner::setClock(std::function<Date()> c)
{
    clock() = c ? std::move(c) : [] { return Date::now(); };
}

CacheResultsBanner::CacheResultsBanner(AppState& state, QWidget* parent)
    : BannerStrip(parent), m_state(state), m_now(clock()())
{
    setIcon(DKIcon::history, Design::color(R::warning));
    setColors(Design::color(R::warning, 0.08), Design::color(R::warning, 0.2));
    m_rescan = addButton(UiText::t("cache.banner.rescan"), Design::color(R::accent));
    connect(m_rescan, &QPushButton::clicked, this, [this] {
        if (!m_state.isScanning())
            FolderChooser::chooseFolderAndScan(m_state, window());
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(60 * 1000);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(clock()()); });
    m_timer->start();
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::cacheDate || f == F::lastScanDate || f == F::lastScanRoot || f == F::scanPhase
            || f == F::activeScanRunID || f == F::activeScanRoot)
            refresh();
    });
    refresh();
}

void CacheResultsBanner::tick(Date now)
{
    m_now = now;
    refresh();
}

void CacheResultsBanner::refresh()
{
    const BannerModels::CacheBanner banner =
        BannerModels::cacheBanner(m_state.displayedScanDate(), m_now, m_state.lastScanRoot(), m_state.activeScanRoot());
    setText(banner.text);
    setTextToolTip(banner.toolTip);
    // A rescan while a scan runs would only store the folder and start nothing.
    m_rescan->setEnabled(!m_state.isScanning());
}

// ---------------------------------------------------------------- ScanFailureBanner

ScanFailureBanner::ScanFailureBanner(AppState& state, QWidget* parent) : BannerStrip(parent), m_state(state)
{
    setIcon(DKIcon::alert, Design::color(R::danger));
    setColors(Design::color(R::danger, 0.08), Design::color(R::danger, 0.25));
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::lastError || f == AppState::Field::failedScan)
            refresh();
    });
    refresh();
}

void ScanFailureBanner::refresh()
{
    if (!m_state.lastError())
        return; // the pane takes the banner away with the failure
    const auto notice = BannerModels::scanFailureNotice(m_state.failedScan(), *m_state.lastError());
    setText(notice.text);
    setTextToolTip(notice.toolTip);
}

// ---------------------------------------------------------------- TrashInfoBanner

TrashInfoBanner::TrashInfoBanner(AppState& state, QWidget* parent) : BannerStrip(parent)
{
    setIcon(DKIcon::trash, Design::color(R::muted));
    setColors(Design::color(R::panel), Design::color(R::divider));
    setText(BannerModels::trashBannerText(state.trashSize()));
    auto* show = addButton(UiText::t("trash.banner.show"), Design::color(R::accent));
    connect(show, &QPushButton::clicked, this, [this] {
        if (!openTrash())
            explainTrashNotOpened();
    });
    connect(&state, &AppState::changed, this, [this, &state](AppState::Field f) {
        if (f == AppState::Field::trashSize)
            setText(BannerModels::trashBannerText(state.trashSize()));
    });
}

namespace {

QString homeTrashFiles()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash/files"));
}

} // namespace

bool TrashInfoBanner::openTrash()
{
    if (openWithDefaultApplication(QUrl(QStringLiteral("trash:///"))))
        return true;
    const QString files = homeTrashFiles();
    return QFileInfo(files).isDir() && openWithDefaultApplication(QUrl::fromLocalFile(files));
}

void TrashInfoBanner::explainTrashNotOpened()
{
    // Without a program for the Trash or for folders the click would change nothing at all.
    const QString files = homeTrashFiles();
    const QString text = QFileInfo(files).isDir()
                             ? L10n::format(UiText::t("trash.open.failed.folder"), {QDir::toNativeSeparators(files)})
                             : UiText::t("trash.open.failed.nofolder");
    auto* box = new QMessageBox(QMessageBox::Information, UiText::t("trash.open.failed.title"), text, QMessageBox::Ok, window());
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---------------------------------------------------------------- FullDiskAccessBanner

FullDiskAccessBanner::FullDiskAccessBanner(bool, QWidget* parent) : QWidget(parent)
{
    setFixedSize(0, 0);
    hide();
}

// ---------------------------------------------------------------- SkippedPathsBanner

SkippedPathsBanner::SkippedPathsBanner(AppState& state, QWidget* parent) : BannerStrip(parent), m_state(state)
{
    const auto model = BannerModels::skippedBanner(state.visibleSkippedDirectories());
    const QColor tone = Design::color(toneRole(model.tone));
    setIcon(model.icon, tone);
    setColors(Design::color(toneRole(model.tone), 0.06), Design::color(toneRole(model.tone), 0.2));
    setText(model.text);
    m_details = addButton(UiText::t("details.show"), Design::color(R::accent));
    m_ignore = addButton(UiText::t("scan.skipped.ignore"), Design::color(R::muted));
    connect(m_details, &QPushButton::clicked, this, &SkippedPathsBanner::showDetails);
    connect(m_ignore, &QPushButton::clicked, this, [this] { m_state.setIsSkippedDirectoriesBannerDismissed(true); });
}

void SkippedPathsBanner::showDetails()
{
    auto* sheet = new SkippedPathsSheet(m_state.visibleSkippedDirectories(), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

// ---------------------------------------------------------------- SkippedPathsSheet

class SkippedPathsSheet::IssuesModel : public QAbstractListModel {
public:
    explicit IssuesModel(const std::vector<SkippedDirectory>& issues, QObject* parent)
        : QAbstractListModel(parent), m_issues(issues)
    {
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_issues.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const auto& i = m_issues[static_cast<size_t>(index.row())];
        if (role == Qt::UserRole)
            return i.reason == SkipReason::permissionDenied;
        if (role != Qt::DisplayRole)
            return {};
        return QStringList{L10n::skippedReason(i.reason, 1, UiText::locale()),
                           BannerModels::visiblePath(i.url.toLocalFile()), BannerModels::errorCodeLine(i),
                           i.localizedDescription};
    }
    const SkippedDirectory& issue(int row) const { return m_issues[static_cast<size_t>(row)]; }

private:
    const std::vector<SkippedDirectory>& m_issues;
};

namespace {

// Four lines per record, drawn without a widget per row.
class IssueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont font(int line)
    {
        switch (line) {
        case 0: return Typography::brandBody(11, QFont::DemiBold);
        case 1: return Typography::systemMonospaced(12);
        case 2: return Typography::systemMonospaced(10);
        default: return Typography::brandBody(10);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        int h = 8;
        for (int line = 0; line < 4; ++line)
            h += QFontMetrics(font(line)).height() + (line ? 5 : 0);
        return {option.rect.width(), h};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList lines = index.data().toStringList();
        const bool permission = index.data(Qt::UserRole).toBool();
        const QColor colors[] = {Design::color(permission ? R::warning : R::accent), Design::color(R::text, 0.8),
                                 Design::color(R::muted), Design::color(R::muted)};
        int y = option.rect.top() + 4;
        for (int line = 0; line < 4 && line < lines.size(); ++line) {
            const QFont f = font(line);
            const QFontMetrics fm(f);
            p->setFont(f);
            p->setPen(colors[line]);
            // Aligned with the summary above (20 points in).
            p->drawText(QRect(option.rect.left() + 20, y, option.rect.width() - 40, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(lines[line], line == 1 ? Qt::ElideMiddle : Qt::ElideRight, option.rect.width() - 40));
            y += fm.height() + 5;
        }
    }
};

} // namespace

SkippedPathsSheet::SkippedPathsSheet(std::vector<SkippedDirectory> issues, QWidget* parent)
    : QDialog(parent), m_issues(std::move(issues))
{
    setWindowTitle(UiText::t("scan.skipped.sheet.title"));
    setFixedSize(560, 420);
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Design::color(R::base));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->addWidget(UiText::label(UiText::t("scan.skipped.sheet.title"), Typography::brandDisplay(15, QFont::DemiBold), R::text, 1, this));
    header->addStretch(1);
    auto* close = new QPushButton(this);
    close->setProperty("dkStyle", QStringLiteral("plain"));
    close->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("xmark.circle.fill")),
                                       QSize(20, 20), Design::color(R::muted), devicePixelRatioF())));
    close->setIconSize(QSize(20, 20));
    close->setAccessibleName(UiText::t("Schließen"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    const auto divider = [this] {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette lp = line->palette();
        lp.setColor(QPalette::Window, Design::color(R::divider));
        line->setPalette(lp);
        return line;
    };
    column->addWidget(divider());

    m_summary = new QWidget(this);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(20, 14, 20, 14);
    summary->setSpacing(10);
    qint64 permission = 0;
    bool unavailable = false;
    for (const auto& i : m_issues) {
        permission += i.reason == SkipReason::permissionDenied;
        unavailable = unavailable || i.reason == SkipReason::fileUnavailable;
    }
    summary->addWidget(UiText::label(L10n::skippedSummary(static_cast<qint64>(m_issues.size()), permission, UiText::locale()),
                                     Typography::brandBody(12, QFont::DemiBold), R::text, 1, m_summary));
    auto* explanation = UiText::label(UiText::t("scan.skipped.sheet.explanation"), Typography::brandBody(12), R::text, 0.65, m_summary);
    explanation->setWordWrap(true);
    summary->addWidget(explanation);
    if (permission > 0) {
        auto* info = UiText::label(UiText::t("scan.skipped.sheet.permission.info"), Typography::brandBody(11), R::warning, 1, m_summary);
        info->setWordWrap(true);
        summary->addWidget(info);
    }
    if (unavailable) {
        auto* info = UiText::label(UiText::t("scan.skipped.sheet.unavailable.info"), Typography::brandBody(11), R::muted, 1, m_summary);
        info->setWordWrap(true);
        summary->addWidget(info);
    }
    for (const auto& line : BannerModels::reasonLines(m_issues))
        summary->addWidget(UiText::label(L10n::skippedReason(line.reason, line.count, UiText::locale()), Typography::brandBody(12),
                                         line.reason == SkipReason::permissionDenied ? R::warning : R::muted, 1, m_summary));
    m_toggle = makePlainButton(UiText::t("details.show"), Typography::brandBody(12, QFont::Medium), Design::color(R::accent), m_summary);
    summary->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(m_summary);

    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    details->addWidget(divider());
    auto* list = new QListView(m_details);
    m_model = new IssuesModel(m_issues, this);
    list->setModel(m_model);
    list->setItemDelegate(new IssueDelegate(list));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setSpacing(0);
    list->setContentsMargins(12, 8, 12, 8);
    details->addWidget(list, 1);
    column->addWidget(m_details, 100);
    m_details->hide();
    column->addStretch(1);

    connect(m_toggle, &QPushButton::clicked, this, [this] {
        const bool show = !m_details->isVisible();
        m_details->setVisible(show);
        m_toggle->setText(UiText::t(show ? "details.hide" : "details.show"));
    });
}

SkippedPathsSheet::~SkippedPathsSheet() = default;

bool SkippedPathsSheet::showsDetails() const
{
    return !m_details->isHidden();
}

QStringList SkippedPathsSheet::lines() const
{
    QStringList out;
    for (auto* l : m_summary->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        out << l->text();
    return out;
}

// ---------------------------------------------------------------- StorageNoticeBanner

StorageNoticeBanner::StorageNoticeBanner(AppState& state, QWidget* parent) : BannerStrip(parent), m_state(state)
{
    setIcon(DKIcon::alert, Design::color(R::warning));
    setColors(Design::color(R::warning, 0.08), Design::color(R::warning, 0.25));
    auto* dismiss = addButton(UiText::t("storageNotice.dismiss"), Design::color(R::muted));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_state.dismissStorageNotices(); });
    refresh();
}

void StorageNoticeBanner::refresh()
{
    QStringList lines;
    for (const StorageNotice& notice : m_state.storageNotices())
        lines << storageNoticeText(notice, UiText::locale());
    setText(lines.join(QStringLiteral("  ·  ")));
    setToolTip(UiText::plainToolTip(lines.join(QLatin1Char('\n'))));
}

} // namespace drovenkel

/*
 * Shows the installed apps in a list whose rows open to reveal the library data found for an app,
 * with buttons to go to its details, ask for its removal, and reveal or copy a found path. The
 * model holds the apps and what is known of them, the delegate draws from it, and the view turns
 * clicks and keys into model changes, navigation or a signal. Opening a row may start a search,
 * whose answer is stored by app id and makes the view lay out again. Architecture and icon come
 * from a background read into a cache that the process's lists share. Painting and hit testing use
 * the same static rectangle functions, and sizeHint must stay in step with what paint draws.
 */
#include "ui/apps/InstalledAppList.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "l10n/RelativeDate.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "state/TaskHandle.h"
#include "ui/apps/InstalledAppsModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <atomic>

namespace drovenkel {

using R = DKColorRole;

namespace {

// What was read off a bundle, kept for the process: a list built again (the screen left and
// reached anew) must show architecture and icon without reading the bundle again.
struct BundleFacts {
    AppArchitecture architecture = AppArchitecture::unknown;
    AppIconSource icon;
};
// Keyed by the bundle's local path. An entry counts as known even when its architecture came out
// as unknown, so such a bundle is not read again by the next setApps.
QHash<QString, BundleFacts>& bundleCache()
{
    static QHash<QString, BundleFacts> cache;
    return cache;
}
// Paths whose read is under way. detectMissing enters a path before the read starts, and the
// answer takes it out whether or not the read succeeded; a path left in here would be skipped by
// every later detectMissing.
QSet<QString>& architecturePending()
{
    static QSet<QString> pending;
    return pending;
}
// The lists alive now; a read started by one list answers every list that shows the bundle.
QSet<InstalledAppListModel*>& liveModels()
{
    // Holds plain pointers that it does not own. The model's constructor and destructor keep it
    // true; without the removal, an answer arriving late would emit signals on a deleted list.
    static QSet<InstalledAppListModel*> models;
    return models;
}
// Counts reads, not distinct bundles: a bundle read again after a failed batch counts twice. It is
// atomic because the background step raises it while architectureReads() may be reading it.
std::atomic<int> g_architectureReads{0};

// Empty when the URL is not a local file. detectMissing skips such an app, so it keeps the
// placeholder icon and gets no architecture badge.
QString pathOf(const AppUsageInfo& app) { return app.url.toLocalFile(); }

// These fonts are used for measuring as well as drawing. The button font, for one, sets the
// rectangles that clicks are tested against, so a change here moves the click targets too.
QFont installedNameFont() { return Typography::systemFont(13, QFont::Medium); }
QFont installedVersionFont() { return Typography::brandMono(11); }
QFont installedBadgeFont() { return Typography::systemFont(9, QFont::Medium); }
QFont captionFont() { return Typography::brandCaption(11); }
QFont installedSizeFont() { return Typography::brandMono(13, QFont::DemiBold); }
QFont installedButtonFont() { return Typography::brandBody(11); }

// The tint serves twice: at full strength for the text and, thinned by the fill of drawBadge, for
// the capsule behind it.
struct BadgeLook {
    QString text;
    QColor tint;
};

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a newly added origin. The return after it covers a value outside the enumerators.
QString originKey(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore:
        return QStringLiteral("origin.appStore");
    case AppOrigin::sparkle:
        return QStringLiteral("origin.sparkle");
    case AppOrigin::homebrew:
        return QStringLiteral("origin.homebrew");
    case AppOrigin::direct:
        return QStringLiteral("origin.direct");
    case AppOrigin::unknown:
        return QStringLiteral("origin.unknown");
    }
    return {};
}

// An unknown origin gets no badge rather than one that says so, although originKey has a text for
// it. The accent colours are kept for the App Store and Homebrew; the other two known origins stay
// muted.
std::optional<BadgeLook> originBadge(AppOrigin origin)
{
    const QString text = UiText::t(originKey(origin));
    switch (origin) {
    case AppOrigin::appStore:
        return BadgeLook{text, Design::color(R::signal)};
    case AppOrigin::homebrew:
        return BadgeLook{text, Design::orangeAccent()};
    case AppOrigin::sparkle:
    case AppOrigin::direct:
        return BadgeLook{text, Design::color(R::muted)};
    case AppOrigin::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives nothing for unknown, which is also what the model reports while a bundle has not been read
// yet. The badge therefore appears by itself once the read is answered and the row repaints.
std::optional<BadgeLook> architectureBadge(AppArchitecture a)
{
    // Processor names are the same in every language.
    switch (a) {
    case AppArchitecture::arm64:
        return BadgeLook{QStringLiteral("Apple Silicon"), Design::color(R::success)};
    case AppArchitecture::x86_64:
        return BadgeLook{QStringLiteral("Intel"), Design::color(R::warning)};
    case AppArchitecture::universal:
        return BadgeLook{QStringLiteral("Universal"), Design::color(R::accent)};
    case AppArchitecture::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

// Draws a capsule badge at `x` centred on `centerY`; returns its right edge.
int drawBadge(QPainter* p, const BadgeLook& look, int x, int centerY, const QFont& font = installedBadgeFont(), qreal fill = 0.12)
{
    const QFontMetrics fm(font);
    // The capsule is 10 wider and 4 taller than its text. With a text 40 wide and a font height of
    // 11, a badge at x = 100 and centerY = 50 covers 50 by 15 from (100, 43). Callers that reserve
    // room for a badge add the same 10, so both must change together.
    const QRect r(x, centerY - (fm.height() + 4) / 2, fm.horizontalAdvance(look.text) + 10, fm.height() + 4);
    QColor bg = look.tint;
    bg.setAlphaF(fill);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    p->setFont(font);
    p->setPen(look.tint);
    p->drawText(r, Qt::AlignCenter, look.text);
    // QRect::right() is the last column inside the rectangle, so the badge in the example above
    // returns 149, not 150.
    return r.right();
}

// The pattern is a translation key whose %@ takes the relative date. Without a date the pattern is
// not used at all, so the painted line and the accessible text then read the same.
QString lastOpenedText(const AppUsageInfo& app, const char* pattern)
{
    if (!app.lastUsedDate)
        return UiText::t("Öffnungsdatum unbekannt");
    return L10n::format(UiText::t(pattern), {L10n::relativeDateTime(*app.lastUsedDate, Date::now(), UiText::locale())});
}

// Turns the certainty of a match between app and data into a text key. paint shows the text under
// each path, in the success colour for an exact bundle identifier and in the warning colour for
// the other two.
QString qualityKey(AppDataAssociationQuality q)
{
    switch (q) {
    case AppDataAssociationQuality::exactBundleIdentifier:
        return QStringLiteral("apps.footprint.quality.exact");
    case AppDataAssociationQuality::bundleIdentifierPrefix:
        return QStringLiteral("apps.footprint.quality.prefix");
    case AppDataAssociationQuality::derivedName:
        return QStringLiteral("apps.footprint.quality.name");
    }
    return {};
}

} // namespace

// ---- model

InstalledAppListModel::InstalledAppListModel(AppState& state, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_copied(new CopyConfirmation(this))
{
    // A confirmed copy changes the label, colour and width of a chip, and so does its end.
    // Announcing a layout change makes the view place and paint the rows anew both times.
    connect(m_copied, &CopyConfirmation::changed, this, [this] { Q_EMIT layoutChanged(); });
    liveModels().insert(this);
}

InstalledAppListModel::~InstalledAppListModel() { liveModels().remove(this); }

// Expansion, running searches and found library data are kept by app id and are not cleared here,
// so a row that was open stays open after a refresh, even at another position.
void InstalledAppListModel::setApps(std::vector<AppUsageInfo> apps)
{
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
    detectMissing();
}

// Collects the bundles that are neither cached nor being read and reads them in one background
// batch. Marking each path at once also means that two entries with the same path, or a second
// list built in the meantime, cause a single read.
void InstalledAppListModel::detectMissing()
{
    std::vector<std::tuple<QString, std::optional<QString>, QString>> missing;
    for (const auto& app : m_apps) {
        const QString path = pathOf(app);
        if (path.isEmpty() || bundleCache().contains(path) || architecturePending().contains(path))
            continue;
        architecturePending().insert(path);
        missing.emplace_back(path, app.bundleID, app.name);
    }
    // Starts no background task when everything is known, which is the usual case for a list built
    // again.
    if (missing.empty())
        return;
    struct Found {
        QString path;
        BundleFacts facts;
    };
    // The answer belongs to the process, not to this list: it fills the cache even when this
    // list is gone by then, so that the bundle is not left pending for ever.
    runInBackground(
        QCoreApplication::instance(),
        [missing] {
            // This step works on its own copy of the paths and leaves the shared cache, the
            // pending set and the models alone; those are touched in the answer step below.
            std::vector<Found> found;
            for (const auto& [path, bundleID, name] : missing) {
                ++g_architectureReads;
                found.push_back({path, {ArchitectureReader::detect(path), AppIconProvider::locate(path, bundleID, name)}});
            }
            return found;
        },
        [missing](Outcome<std::vector<Found>> out) {
            // Clears the pending marks before looking at the outcome. If the batch failed, nothing
            // is cached and the paths are free again, so the next setApps can retry them.
            for (const auto& m : missing)
                architecturePending().remove(std::get<0>(m));
            if (out.value)
                for (const auto& f : *out.value)
                    bundleCache().insert(f.path, f.facts);
            // Each live list repaints from its first to its last row, since any of them may show a
            // bundle from this batch. An empty list is passed over because it has no first and
            // last index to name.
            for (InstalledAppListModel* model : liveModels())
                if (!model->m_apps.empty())
                    Q_EMIT model->dataChanged(model->index(0), model->index(int(model->m_apps.size()) - 1));
        });
}

// Nothing means the bundle has not been read yet; a value of unknown means it was read without a
// definite result. architecture() folds the two into unknown, because paint treats them alike.
std::optional<AppArchitecture> InstalledAppListModel::cachedArchitecture(const QString& bundlePath)
{
    const auto it = bundleCache().constFind(bundlePath);
    if (it == bundleCache().constEnd())
        return std::nullopt;
    return it->architecture;
}

bool InstalledAppListModel::isDirectBuild() const { return m_state.services().isDirectBuild; }

int InstalledAppListModel::architectureReads() { return g_architectureReads.load(); }

int InstalledAppListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_apps.size()); }

QVariant InstalledAppListModel::data(const QModelIndex& index, int role) const
{
    // The cast makes one comparison enough here, as a valid index has no negative row. It guards
    // against an index older than the present list of apps.
    if (!index.isValid() || size_t(index.row()) >= m_apps.size())
        return {};
    // The row is painted by the delegate, not from this text. The display role still returns the
    // whole summary, so whatever asks for an item's text gets what a screen reader gets.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return accessibilitySummary(m_apps[size_t(index.row())]);
    return {};
}

// Joins name, size and last opening with commas, and adds the idle note at the end for an app that
// counts as long unused. An app without a date still has three parts, the third saying that the
// date is unknown.
QString InstalledAppListModel::accessibilitySummary(const AppUsageInfo& app) const
{
    QStringList parts{app.name, UiText::bytes(app.size), lastOpenedText(app, "Zuletzt geöffnet %@")};
    if (InstalledAppsModel::isLongIdle(app, Date::now()))
        parts << UiText::t("Lange ungenutzt");
    return parts.join(QStringLiteral(", "));
}

bool InstalledAppListModel::isExpanded(int row) const
{
    return row >= 0 && size_t(row) < m_apps.size() && m_expanded.contains(m_apps[size_t(row)].id.rawValue);
}

bool InstalledAppListModel::isLoadingFootprint(int row) const
{
    return row >= 0 && size_t(row) < m_apps.size() && m_loading.contains(m_apps[size_t(row)].id.rawValue);
}

// Nothing means that no answer is stored. A stored footprint with no locations is an answer too,
// either that nothing was found or that the search failed; its status tells which.
std::optional<RowFootprint> InstalledAppListModel::footprint(int row) const
{
    if (row < 0 || size_t(row) >= m_apps.size())
        return std::nullopt;
    const auto it = m_footprints.constFind(m_apps[size_t(row)].id.rawValue);
    if (it == m_footprints.constEnd())
        return std::nullopt;
    return *it;
}

AppArchitecture InstalledAppListModel::architecture(int row) const
{
    if (row < 0 || size_t(row) >= m_apps.size())
        return AppArchitecture::unknown;
    return cachedArchitecture(pathOf(m_apps[size_t(row)])).value_or(AppArchitecture::unknown);
}

// A null icon means the bundle has not been read yet, and paint then draws a generic symbol in its
// place.
QIcon InstalledAppListModel::icon(int row) const
{
    if (row < 0 || size_t(row) >= m_apps.size())
        return {};
    const auto it = bundleCache().constFind(pathOf(m_apps[size_t(row)]));
    if (it == bundleCache().constEnd())
        return {};
    return AppIconProvider::iconFor(it->icon);
}

// Zero covers a closed row, a search still running without an earlier answer, and an answer
// without locations. sizeHint gives an open row with zero lines the height of a single note.
int InstalledAppListModel::expandedLines(int row) const
{
    if (!isExpanded(row))
        return 0;
    const auto fp = footprint(row);
    if (!fp || fp->locations.empty())
        return 0;
    return int(fp->locations.size());
}

// Stores library data as if it had been searched. Because setExpanded looks for a stored answer
// first, opening that row later starts no search.
void InstalledAppListModel::presetFootprint(const QString& appID, RowFootprint footprint)
{
    m_footprints.insert(appID, std::move(footprint));
    Q_EMIT layoutChanged();
}

void InstalledAppListModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || size_t(row) >= m_apps.size())
        return;
    const AppUsageInfo& app = m_apps[size_t(row)];
    const QString id = app.id.rawValue;
    // Returns early when nothing would change, so a repeated call neither emits signals nor lays
    // the list out again.
    if (expanded == m_expanded.contains(id))
        return;
    if (expanded)
        m_expanded.insert(id);
    else
        m_expanded.remove(id);
    // Searched at most once per row: not again after an answer, nor while one is awaited.
    if (expanded && !m_footprints.contains(id) && !m_loading.contains(id))
        startFootprint(app);
    // The row has a new height as well as new content. The first signal repaints it; the second
    // makes the view ask for the row heights again, without which the rows below would keep their
    // old places.
    Q_EMIT dataChanged(index(row), index(row));
    Q_EMIT layoutChanged();
}

void InstalledAppListModel::startFootprint(const AppUsageInfo& app)
{
    const QString id = app.id.rawValue;
    // Builds that are not direct do not search the library. An empty footprint is stored at once,
    // so the row shows a note instead of waiting for an answer that would not come.
    if (!isDirectBuild()) {
        m_footprints.insert(id, RowFootprint{});
        return;
    }
    // Marked before the search is started: if the answer came back within the call itself, marking
    // afterwards would leave the row loading for good.
    m_loading.insert(id);
    // The list may be gone when the answer comes (the screen left, the filter changed).
    QPointer<InstalledAppListModel> self(this);
    m_state.appDataFootprint(app, [self, id](std::optional<AppState::AppDataFootprint> found) {
        if (!self)
            return;
        // A search without a result becomes a footprint with a failed status. The row can then
        // show the reason, and requestUninstall can tell a failure from an app that has no data.
        self->answerFootprint(id, found ? RowFootprint{found->locations, found->status}
                                        : RowFootprint{{}, SourceStatus::failed(QStringLiteral("source.reason.librarySearchFailed"))});
    });
}

// Finds the row by id, because setApps may have reordered the list since the search began. If the
// app is no longer listed, the answer is still kept and serves it should it come back.
void InstalledAppListModel::answerFootprint(const QString& id, RowFootprint footprint)
{
    m_loading.remove(id);
    m_footprints.insert(id, std::move(footprint));
    for (size_t i = 0; i < m_apps.size(); ++i)
        if (m_apps[i].id.rawValue == id)
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
    Q_EMIT layoutChanged();
}

// ---- delegate

QRect InstalledAppRowDelegate::uninstallRect(const QRect& row, bool withUninstall)
{
    // A null rectangle stands for no button. detailsRect then takes the right edge, paint draws
    // nothing, and no click can fall inside it.
    if (!withUninstall)
        return {};
    const QFontMetrics fm(installedButtonFont());
    // The 16 are for the trash icon to the left of the label, the 12 for padding. With a label 80
    // wide the button is 108 wide, and in a row whose right() is 599 it starts at 483.
    const int w = fm.horizontalAdvance(UiText::t("Deinstallieren")) + 16 + 12;
    return QRect(row.right() - 8 - w, row.top() + 34, w, fm.height() + 6);
}

QRect InstalledAppRowDelegate::detailsRect(const QRect& row, bool withUninstall)
{
    const QFontMetrics fm(installedButtonFont());
    const int w = fm.horizontalAdvance(UiText::t("Details")) + 12;
    const QRect un = uninstallRect(row, withUninstall);
    // The button ends 6 before the uninstall button, or 8 before the row's edge without one. In
    // the example with the uninstall button at 483, a label 40 wide gives a width of 52 and a left
    // edge of 425.
    const int right = un.isNull() ? row.right() - 8 : un.left() - 6;
    return QRect(right - w, row.top() + 34, w, fm.height() + 6);
}

std::pair<QRect, QRect> InstalledAppRowDelegate::locationChips(const QRect& row, int k, const QString& path,
                                                               const QString& copiedPath, int focusedPart)
{
    // The chips are sized by what they show: the copy chip has another label once its path was
    // copied, and a focused chip is measured in its focused form. The reveal chip is placed from
    // the left edge of the copy chip, so it shifts when that one changes width. The rectangles
    // thus hold only for the copied path and focused part passed in.
    const QFont font = PathChip::chipFont();
    const bool copied = !path.isEmpty() && path == copiedPath;
    const QSize copySize = PathChip::chipSize(font, UiText::t(copied ? "path.copied" : "path.copy"),
                                              copied || focusedPart == locationCopy + 2 * k);
    const QSize revealSize = PathChip::chipSize(font, UiText::t("path.reveal"), focusedPart == locationReveal + 2 * k);
    // The middle of line k below the fixed head. For k = 1 that is one and a half line heights
    // under it, which matches paint, where y grows by kLineHeight for each location.
    const int centre = row.top() + kCollapsedHeight + k * kLineHeight + kLineHeight / 2;
    const QRect copy(row.right() - 8 - copySize.width(), centre - copySize.height() / 2, copySize.width(), copySize.height());
    const QRect reveal(copy.left() - 4 - revealSize.width(), centre - revealSize.height() / 2, revealSize.width(), revealSize.height());
    return {reveal, copy};
}

QSize InstalledAppRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const InstalledAppListModel*>(index.model());
    int h = kCollapsedHeight;
    if (model && model->isExpanded(index.row())) {
        const int lines = model->expandedLines(index.row());
        // The extra 24 hold the line with the total, which paint draws 22 high, and leave a little
        // room above the divider. Three locations thus add three line heights and 24. Loading,
        // empty and failed rows share the note height.
        h += lines > 0 ? lines * kLineHeight + 24 : kNoteHeight;
    }
    return {300, h};
}

void InstalledAppRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const InstalledAppListModel*>(index.model());
    if (!model)
        return;
    const int row = index.row();
    const AppUsageInfo& app = model->apps()[size_t(row)];
    const QRect rect = option.rect;
    const QRect head(rect.left(), rect.top(), rect.width(), kCollapsedHeight);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const auto* view = qobject_cast<const ActionRowListView*>(option.widget);
    const auto focused = [&](int part) { return view && view->showsFocusOn(row, part); };
    // Separate from the test above: this number goes into the chip geometry, while that one
    // decides about focus rings. It is -1, which matches no chip, when another row is current or
    // the list has no keyboard focus.
    const int focusedPart = view && view->currentIndex().row() == row && view->hasFocus() ? view->focusedPart() : -1;
    if (focused(ActionRowListView::kRowPart))
        ActionRowListView::paintFocusRing(*p, QRectF(head).adjusted(1, 1, -1, -1), 8);

    // Disclosure chevron.
    const bool expanded = model->isExpanded(row);
    const QRectF chevron(head.left() + 4, head.center().y() - 6, 12, 12);
    p->save();
    // Turns the arrow about its own centre, so that it points down for an open row. The inner save
    // and restore keep the rotation from everything drawn later.
    p->translate(chevron.center());
    if (expanded)
        p->rotate(90);
    p->translate(-chevron.center());
    Icons::paint(*p, chevron, IconTable::resourcePath(DKIcon::chevronRight), Design::color(R::muted));
    p->restore();

    // Icon.
    const QRect iconRect(head.left() + 22, head.center().y() - 18, 36, 36);
    const QIcon icon = model->icon(row);
    if (!icon.isNull())
        icon.paint(p, iconRect);
    else
        Icons::paint(*p, QRectF(iconRect), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("app.fill")),
                     Design::color(R::signal, 0.4));

    // Right column: size, then the long-idle badge and the two buttons.
    const Date now = Date::now();
    const bool idle = InstalledAppsModel::isLongIdle(app, now);
    const QString size = UiText::bytes(app.size);
    const QFontMetrics sizeFm(installedSizeFont());
    const int sizeWidth = sizeFm.horizontalAdvance(size);
    p->setFont(installedSizeFont());
    p->setPen(Design::color(R::muted));
    p->drawText(QRect(head.right() - 8 - sizeWidth, head.top() + 10, sizeWidth, sizeFm.height()), Qt::AlignRight, size);
    // Both rectangles are computed from the head, not from the whole row, just as partRect and
    // mouseReleaseEvent do, so the buttons stay where they are when the row opens.
    const QRect details = detailsRect(head, model->isDirectBuild());
    const QRect uninstall = uninstallRect(head, model->isDirectBuild());
    p->setFont(installedButtonFont());
    p->setPen(Design::color(R::accent));
    p->drawText(details, Qt::AlignCenter, UiText::t("Details"));
    // The local rectangles hide the part numbers of the same name, hence the qualified names here
    // and below.
    if (focused(InstalledAppRowDelegate::details))
        ActionRowListView::paintFocusRing(*p, QRectF(details).adjusted(-2, -2, 2, 2), 7);
    if (focused(InstalledAppRowDelegate::uninstall))
        ActionRowListView::paintFocusRing(*p, QRectF(uninstall).adjusted(-2, -2, 2, 2), 7);
    if (!uninstall.isNull()) {
        const QColor danger = Design::color(R::danger, 0.75);
        Icons::paint(*p, QRectF(uninstall.left() + 4, uninstall.center().y() - 5, 10, 10),
                     IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")), danger);
        p->setPen(danger);
        p->drawText(uninstall.adjusted(16, 0, 0, 0), Qt::AlignCenter, UiText::t("Deinstallieren"));
    }
    // Text on the left must end 12 before whichever reaches further left, the size or the details
    // button.
    int rightLimit = std::min(details.left(), head.right() - 8 - sizeWidth) - 12;
    if (idle) {
        const QFont f = Typography::systemFont(9, QFont::DemiBold);
        const QFontMetrics fm(f);
        const QString text = UiText::t("Lange ungenutzt");
        // One 10 is the gap to the details button, the other the padding that drawBadge adds. With
        // details at 500 and a text 60 wide, the badge starts at 420 and covers 70, up to 489; the
        // name line must then end at 408.
        const int left = details.left() - 10 - fm.horizontalAdvance(text) - 10;
        drawBadge(p, {text, Design::color(R::warning)}, left, details.center().y(), f, 0.15);
        rightLimit = left - 12;
    }

    // Name line: name, version, origin badge, update-feed note, architecture badge.
    const int textLeft = iconRect.right() + 13;
    const QFontMetrics nameFm(installedNameFont());
    const int nameCenter = head.top() + 22;
    int x = textLeft;
    // The name may take half of the free width, so that version and badges have a chance beside
    // it. From 70 to a limit of 470 that is 200; in a very narrow row it still gets 40.
    const int nameRoom = std::max(40, (rightLimit - textLeft) / 2);
    const QString name = nameFm.elidedText(app.name, Qt::ElideRight, nameRoom);
    p->setFont(installedNameFont());
    p->setPen(Design::color(R::text));
    p->drawText(QRect(x, nameCenter - nameFm.height() / 2, nameFm.horizontalAdvance(name) + 2, nameFm.height()),
                Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameFm.horizontalAdvance(name) + 6;
    // Reads x at the time of each call, so it measures from where the last drawn item ended. An
    // item that does not fit is left out whole and x stays put, so a shorter one after it may
    // still find room.
    const auto fits = [&](int width) { return x + width <= rightLimit; };
    if (app.version) {
        const QFontMetrics fm(installedVersionFont());
        const QString v = fm.elidedText(*app.version, Qt::ElideRight, 80);
        if (fits(fm.horizontalAdvance(v))) {
            p->setFont(installedVersionFont());
            p->setPen(Design::color(R::muted));
            p->drawText(QRect(x, nameCenter - fm.height() / 2, fm.horizontalAdvance(v) + 2, fm.height()), Qt::AlignLeft, v);
            x += fm.horizontalAdvance(v) + 6;
        }
    }
    const QFontMetrics badgeFm(installedBadgeFont());
    if (const auto b = originBadge(app.origin); b && fits(badgeFm.horizontalAdvance(b->text) + 10))
        x = drawBadge(p, *b, x, nameCenter) + 6;
    // Shown only when the origin badge does not already name Sparkle, for example for an app from
    // another origin that updates itself through a Sparkle feed.
    if (app.updateSource == AppUpdateSource::sparkle && app.origin != AppOrigin::sparkle) {
        const QString note = UiText::t("apps.updateSource.sparkle");
        if (fits(badgeFm.horizontalAdvance(note))) {
            p->setFont(installedBadgeFont());
            p->setPen(Design::color(R::muted));
            p->drawText(QRect(x, nameCenter - badgeFm.height() / 2, badgeFm.horizontalAdvance(note) + 2, badgeFm.height()),
                        Qt::AlignLeft, note);
            x += badgeFm.horizontalAdvance(note) + 6;
        }
    }
    if (const auto b = architectureBadge(model->architecture(row)); b && fits(badgeFm.horizontalAdvance(b->text) + 10))
        drawBadge(p, *b, x, nameCenter);

    // Last-opened line.
    const QFontMetrics capFm(captionFont());
    p->setFont(captionFont());
    // The warning colour needs a known date as well as the idle verdict; the line for an unknown
    // date stays muted in any case.
    p->setPen(Design::color(app.lastUsedDate && idle ? R::warning : R::muted));
    const QString opened = lastOpenedText(app, "Zuletzt geöffnet: ca. %@");
    // In a narrow row the limit can lie left of the text's start. The width is then held at zero
    // instead of going negative.
    p->drawText(QRect(textLeft, head.top() + 36, std::max(0, rightLimit - textLeft), capFm.height()), Qt::AlignLeft,
                capFm.elidedText(opened, Qt::ElideRight, std::max(0, rightLimit - textLeft)));

    // Expanded: the library data.
    if (expanded) {
        // Lines up with the app's name above: the icon starts at 22 and is 36 wide, so its right()
        // is 57, and 13 more make 70.
        const int left = rect.left() + 70;
        int y = head.bottom() + 1;
        const auto fp = model->footprint(row);
        p->setFont(captionFont());
        if (model->isLoadingFootprint(row) || !fp) {
            p->setPen(Design::color(R::muted));
            p->drawText(QRect(left, y, rect.right() - left, kNoteHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        UiText::t("Wird geladen …"));
        } else if (fp->locations.empty()) {
            // An available source with no locations means that the search ran and found nothing.
            // Any other status is written out as its title and reason, so a failed search does not
            // look like an app without data.
            const QString note = fp->status.isAvailable()
                ? UiText::t("Keine Daten in ~/Library gefunden")
                : SourceStatusText::title(fp->status, UiText::locale()) + QStringLiteral(": ")
                    + SourceStatusText::reason(fp->status, UiText::locale());
            p->setPen(Design::color(R::muted));
            p->drawText(QRect(left, y, rect.right() - 8 - left, kNoteHeight), Qt::AlignLeft | Qt::AlignVCenter,
                        capFm.elidedText(note, Qt::ElideRight, rect.right() - 8 - left));
        } else {
            qint64 total = 0;
            const QFont headFont = Typography::systemFont(12, QFont::Medium);
            const QFont pathFont = Typography::brandMono(10);
            const QFont qualityFont = Typography::systemFont(9);
            const QFont locSizeFont = Typography::brandMono(11);
            for (int k = 0; k < int(fp->locations.size()); ++k) {
                const auto& loc = fp->locations[size_t(k)];
                // A negative size counts as zero in the total, and the addition stops at the limit
                // instead of wrapping around. Sizes of 300, -1 and 200 add up to 500.
                total = saturatingAdd(total, std::max<qint64>(loc.size, 0));
                const QString path = loc.path.toLocalFile();
                const auto [reveal, copy] = locationChips(rect, k, path, model->copiedPath(), focusedPart);
                const bool copied = !path.isEmpty() && path == model->copiedPath();
                p->setFont(PathChip::chipFont());
                PathChip::paintChip(*p, QRectF(reveal), QStringLiteral("folder"), UiText::t("path.reveal"), Design::color(R::accent),
                                    focused(locationReveal + 2 * k));
                PathChip::paintChip(*p, QRectF(copy), copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                    UiText::t(copied ? "path.copied" : "path.copy"), Design::color(copied ? R::success : R::accent),
                                    copied || focused(locationCopy + 2 * k));
                if (focused(locationReveal + 2 * k))
                    ActionRowListView::paintFocusRing(*p, QRectF(reveal).adjusted(-3, -3, 3, 3), 7);
                if (focused(locationCopy + 2 * k))
                    ActionRowListView::paintFocusRing(*p, QRectF(copy).adjusted(-3, -3, 3, 3), 7);
                // The heading is the name of the folder that contains the item: for
                // ~/Library/Caches/org.example.app it is Caches. The item's own name shows in the
                // path below.
                const QString heading = QFileInfo(QFileInfo(path).absolutePath()).fileName();
                Icons::paint(*p, QRectF(left, y + 8, 14, 14), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("folder")),
                             Design::color(R::signal, 0.55));
                const QString locSize = UiText::bytes(loc.size);
                const QFontMetrics lsFm(locSizeFont);
                // Laid out from right to left: the size ends 10 before the reveal chip, and the
                // texts get what remains up to 12 before the size. A wider chip therefore shortens
                // heading and path rather than covering them.
                const int sizeLeft = reveal.left() - 10 - lsFm.horizontalAdvance(locSize);
                p->setFont(locSizeFont);
                p->setPen(Design::color(R::muted));
                p->drawText(QRect(sizeLeft, y, lsFm.horizontalAdvance(locSize), kLineHeight), Qt::AlignVCenter, locSize);
                const int tl = left + 22;
                const int room = std::max(0, sizeLeft - 12 - tl);
                p->setFont(headFont);
                p->setPen(Design::color(R::text));
                p->drawText(QRect(tl, y + 3, room, 16), Qt::AlignLeft | Qt::AlignVCenter,
                            QFontMetrics(headFont).elidedText(heading, Qt::ElideRight, room));
                p->setFont(pathFont);
                p->setPen(Design::color(R::text, 0.4));
                // The path is shortened in the middle, so that both its root and its last
                // component stay readable. What gets copied is the full path, not this text.
                p->drawText(QRect(tl, y + 19, room, 13), Qt::AlignLeft | Qt::AlignVCenter,
                            QFontMetrics(pathFont).elidedText(path, Qt::ElideMiddle, room));
                p->setFont(qualityFont);
                p->setPen(Design::color(loc.associationQuality == AppDataAssociationQuality::exactBundleIdentifier ? R::success
                                                                                                                : R::warning));
                p->drawText(QRect(tl, y + 32, room, 12), Qt::AlignLeft | Qt::AlignVCenter, UiText::t(qualityKey(loc.associationQuality)));
                y += kLineHeight;
            }
            p->setFont(Typography::brandCaption(11, QFont::DemiBold));
            p->setPen(Design::color(R::muted));
            // y now stands below the last location, so the total takes up the extra height that
            // sizeHint adds for it.
            p->drawText(QRect(left, y, rect.right() - 8 - left, 22), Qt::AlignRight | Qt::AlignVCenter,
                        L10n::appsFootprintTotal(UiText::bytes(total), UiText::locale()));
        }
    }

    // Divider under every row.
    p->setPen(QPen(Design::color(R::divider), 1));
    p->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    p->restore();
}

// ---- view

InstalledAppListView::InstalledAppListView(AppState& state, QWidget* parent)
    : ActionRowListView(parent), m_state(state), m_model(new InstalledAppListModel(state, this))
{
    // The model must be set before anything that asks for rows, and the two connections below keep
    // the widget's height equal to that of its rows. After a reset the item view lays itself out,
    // so only the parent layout has to be told.
    setModel(m_model);
    setItemDelegate(new InstalledAppRowDelegate(this));
    setUpAsPartOfScreen();
    setMouseTracking(true);
    setAccessibleDescription(UiText::t("apps.list.keys"));
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        // A list view keeps the item positions it has computed. Without this an opened row would
        // be painted in its old height, over or under its neighbours.
        scheduleDelayedItemsLayout();
        updateGeometry();
    });
}

QSize InstalledAppListView::sizeHint() const
{
    // As tall as its rows: the screen scrolls, not the list.
    return {300, rowsHeight()};
}

void InstalledAppListView::toggle(int row)
{
    m_model->setExpanded(row, !m_model->isExpanded(row));
}

// Passes on the app's id rather than its row, so the target does not depend on the order of this
// list.
void InstalledAppListView::showDetails(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const AppUsageInfo& app = m_model->apps()[size_t(row)];
    m_state.navigate(NavigationTarget::fromSection(AppSection::installedApps, NavigationDetailTarget::app(app.id.rawValue)),
                     NavigationSource::report);
}

// Checks the build again although the button is not drawn without it, because the Delete key comes
// here directly.
void InstalledAppListView::requestUninstall(int row)
{
    if (!m_model->isDirectBuild() || row < 0 || row >= m_model->rowCount())
        return;
    // Stays empty when the row was not searched yet or the search failed. A list without entries
    // is a different message: the search ran and found nothing.
    std::optional<std::vector<AppDataLocation>> footprint;
    if (const auto fp = m_model->footprint(row); fp && fp->status.isAvailable())
        footprint = fp->locations;
    Q_EMIT uninstallRequested(m_model->apps()[size_t(row)], footprint);
}

// The one place that decides whether a location can be reached. It gives nothing for a closed or
// loading row and for k out of range, so the callers can count k upwards until it ends, and no
// chip can be used that is not on screen.
std::optional<AppDataLocation> InstalledAppListView::location(int row, int k) const
{
    if (!m_model->isExpanded(row) || m_model->isLoadingFootprint(row))
        return std::nullopt;
    const auto fp = m_model->footprint(row);
    if (!fp || k < 0 || size_t(k) >= fp->locations.size())
        return std::nullopt;
    return fp->locations[size_t(k)];
}

// Lists the row's buttons from the head downwards. A direct build with two locations has six:
// details, uninstall, reveal 0, copy 0, reveal 1 and copy 1. Closing the row takes the last four
// away.
std::vector<int> InstalledAppListView::partsOf(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    std::vector<int> parts{InstalledAppRowDelegate::details};
    if (m_model->isDirectBuild())
        parts.push_back(InstalledAppRowDelegate::uninstall);
    for (int k = 0; location(row, k); ++k) {
        parts.push_back(InstalledAppRowDelegate::locationReveal + 2 * k);
        parts.push_back(InstalledAppRowDelegate::locationCopy + 2 * k);
    }
    return parts;
}

QRect InstalledAppListView::partRect(int row, int part) const
{
    const QRect rect = visualRect(m_model->index(row));
    const QRect head(rect.left(), rect.top(), rect.width(), InstalledAppRowDelegate::kCollapsedHeight);
    const bool direct = m_model->isDirectBuild();
    if (part == InstalledAppRowDelegate::details)
        return InstalledAppRowDelegate::detailsRect(head, direct);
    if (part == InstalledAppRowDelegate::uninstall)
        return InstalledAppRowDelegate::uninstallRect(head, direct);
    // The inverse of the numbering in partsOf. An offset of 5 from locationReveal gives k = 2, and
    // being odd it means the copy chip; offset 4 is the reveal chip of the same location.
    const int k = (part - InstalledAppRowDelegate::locationReveal) / 2;
    const auto loc = location(row, k);
    if (!loc)
        return {};
    // The part itself is passed as the focused one, because the rectangle is wanted for a chip
    // that has the focus and is measured in that form.
    const auto [reveal, copy] = InstalledAppRowDelegate::locationChips(rect, k, loc->path.toLocalFile(), m_model->copiedPath(), part);
    return (part - InstalledAppRowDelegate::locationReveal) % 2 == 0 ? reveal : copy;
}

// The test for an even offset has to come before the last branch. That one accepts every part from
// locationCopy upwards and would otherwise also take the reveal chips of the second and later
// locations.
void InstalledAppListView::activatePart(int row, int part)
{
    if (part == InstalledAppRowDelegate::details)
        showDetails(row);
    else if (part == InstalledAppRowDelegate::uninstall)
        requestUninstall(row);
    else if (part >= InstalledAppRowDelegate::locationReveal && (part - InstalledAppRowDelegate::locationReveal) % 2 == 0)
        revealLocation(row, (part - InstalledAppRowDelegate::locationReveal) / 2);
    else if (part >= InstalledAppRowDelegate::locationCopy)
        copyLocation(row, (part - InstalledAppRowDelegate::locationCopy) / 2);
}

void InstalledAppListView::revealLocation(int row, int k)
{
    if (const auto loc = location(row, k))
        PathActions::revealItem(loc->path);
}

// The chip changes to its copied look only when the copy was reported as done.
void InstalledAppListView::copyLocation(int row, int k)
{
    // Exactly the path, as the file system spells it (not percent-encoded).
    if (const auto loc = location(row, k); loc && PathActions::copyPath(loc->path.toLocalFile()))
        m_model->confirmCopied(loc->path.toLocalFile());
}

// Acts on release of the left button; other buttons and clicks beside the rows go to the base
// class.
void InstalledAppListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const QRect rect = visualRect(index);
        const QRect head(rect.left(), rect.top(), rect.width(), InstalledAppRowDelegate::kCollapsedHeight);
        // Makes the clicked row current before anything else, so that the keyboard goes on from
        // there.
        setCurrentIndex(index);
        const bool direct = m_model->isDirectBuild();
        // Ends at once for a closed or loading row, as location() then gives nothing for k = 0.
        for (int k = 0; const auto loc = location(index.row(), k); ++k) {
            const auto [reveal, copy] =
                InstalledAppRowDelegate::locationChips(rect, k, loc->path.toLocalFile(), m_model->copiedPath(), -1);
            if (reveal.contains(pos) || copy.contains(pos)) {
                if (reveal.contains(pos))
                    revealLocation(index.row(), k);
                else
                    copyLocation(index.row(), k);
                event->accept();
                return;
            }
        }
        // The buttons lie inside the head, so they must be tested first, or a click on them would
        // just open or close the row. A click below the head that meets no chip does nothing more
        // than select the row.
        if (InstalledAppRowDelegate::detailsRect(head, direct).contains(pos))
            showDetails(index.row());
        else if (InstalledAppRowDelegate::uninstallRect(head, direct).contains(pos))
            requestUninstall(index.row());
        else if (head.contains(pos))
            toggle(index.row());
        event->accept();
        return;
    }
    ActionRowListView::mouseReleaseEvent(event);
}

// Enter and Space open or close the row only while the focus is on the row as a whole. Delete
// works from any of its buttons too.
void InstalledAppListView::keyPressEvent(QKeyEvent* event)
{
    // On a focused button, Enter and Space press it (the base class does).
    const int row = currentIndex().isValid() && focusedPart() == kRowPart ? currentIndex().row() : -1;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Tested before plain Enter, which would match as well and toggle the row. On macOS, Qt by
    // default reports the Command key as ControlModifier.
    if (row >= 0 && enter && (event->modifiers() & Qt::ControlModifier)) {
        showDetails(row);
        event->accept();
        return;
    }
    if (row >= 0 && (enter || event->key() == Qt::Key_Space)) {
        toggle(row);
        event->accept();
        return;
    }
    if (currentIndex().isValid() && event->key() == Qt::Key_Delete) {
        requestUninstall(currentIndex().row());
        event->accept();
        return;
    }
    ActionRowListView::keyPressEvent(event);
}

} // namespace drovenkel

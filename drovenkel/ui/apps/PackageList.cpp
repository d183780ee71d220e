/*
 * Draws and drives a list of Homebrew packages whose rows open to show path, install date,
 * dependencies and library data. PackageRowMemory holds which rows are open and what was found,
 * keyed by package id, so both survive a new package list. Its changed signal becomes the model's
 * layoutChanged, which makes the view lay out, resize and repaint. PackageRowDelegate::geometry()
 * is the shared source of row rectangles for sizeHint(), paint(), the focus parts and the mouse
 * handling. Clicks and keys end in toggle(), reveal(), copy() or the removeRequested signal;
 * removing is left to whoever listens.
 */
#include "ui/apps/PackageList.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The open part of a row: 28 points in on the leading side, 4 on the trailing side.
constexpr int kDetailIndent = 30;
constexpr int kDetailTrailing = 6;
constexpr int kDetailBottom = 10;
constexpr int kBlockSpacing = 8;
constexpr int kLineHeight = 18;
constexpr int kChevronWidth = 14;

// geometry() measures with these fonts and paint() draws with them. Changing a font in just one of
// the two would make text overflow or miss its rectangle.
QFont packageNameFont() { return Typography::brandBody(13, QFont::Medium); }
QFont kindFont() { return Typography::brandMono(10); }
QFont packageVersionFont() { return Typography::brandMono(11); }
QFont detailFont() { return Typography::brandBody(11); }
QFont headingFont() { return Typography::brandBody(11, QFont::Medium); }
QFont packagePathFont() { return Typography::brandMono(11); }
QFont packageChipFont() { return Typography::brandMono(10); }
QFont removeFont() { return Typography::systemFont(11); }
QFont packageSizeFont() { return Typography::brandMono(12); }

QString kindText(const HomebrewPackage& p) { return UiText::t(p.type == HomebrewPackageType::cask ? "Cask" : "Formulae"); }
// Serves as the shown text and as the key compared with copiedPath(), so the copy, the measuring
// and the painting must take the path from here. A URL that is not a local file appears as its
// full string, an empty one as an empty string.
QString cellarPath(const HomebrewPackage& p) { return p.cellarURL.isLocalFile() ? p.cellarURL.toLocalFile() : p.cellarURL.toString(); }
bool isCask(const HomebrewPackage& p) { return p.type == HomebrewPackageType::cask; }

void paintSymbol(QPainter* p, const QRectF& r, const char* name, const QColor& color)
{
    Icons::paint(*p, r, IconTable::symbolResourcePathOrQuestionMark(QString::fromLatin1(name)), color);
}

} // namespace

// ---- memory

PackageRowMemory::PackageRowMemory(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_copied(new CopyConfirmation(this))
{
    // Passed on as our own change, so the copy chip is measured and painted again when the
    // confirmation changes.
    connect(m_copied, &CopyConfirmation::changed, this, &PackageRowMemory::changed);
}

// nullopt means no answer is stored; an empty vector means an answer with no items. geometry() and
// paint() show the two differently.
std::optional<std::vector<HomebrewFootprintItem>> PackageRowMemory::footprint(const HomebrewPackage& package) const
{
    const auto it = m_footprints.constFind(package.id());
    if (it == m_footprints.constEnd())
        return std::nullopt;
    return *it;
}

void PackageRowMemory::setExpanded(const HomebrewPackage& package, bool expanded)
{
    const QString id = package.id();
    // An unchanged state ends here: no signal, no relayout and no second search.
    if (expanded == m_expanded.contains(id))
        return;
    if (expanded)
        m_expanded.insert(id);
    else
        m_expanded.remove(id);
    // Formulae keep nothing in the library; a cask's row searches once, not again after an
    // answer nor while one is awaited.
    if (expanded && isCask(package) && m_state.services().isDirectBuild && !m_footprints.contains(id) && !m_searching.contains(id)) {
        // Marked before the call, so an answer that came back at once would find the mark to
        // remove. The mark also makes geometry() reserve the heading line for the searching text.
        m_searching.insert(id);
        ++m_searches;
        QPointer<PackageRowMemory> self(this);
        m_state.homebrewFootprint(package, [self, id](std::optional<std::vector<HomebrewFootprintItem>> found) {
            if (!self)
                return;
            // A row closed in the meantime still gets its answer stored, ready for the next
            // opening.
            self->m_searching.remove(id);
            // A search that could not answer is not "nothing found": the next opening asks again.
            if (found)
                self->m_footprints.insert(id, std::move(*found));
            Q_EMIT self->changed();
        });
    } else if (expanded && isCask(package) && !m_state.services().isDirectBuild && !m_footprints.contains(id)) {
        // Without the direct build no search starts. An empty answer is stored instead, so the
        // open row has a settled state rather than a pending one.
        m_footprints.insert(id, {});
    }
    Q_EMIT changed();
}

// Replaces whatever was stored for the package and ends its waiting state, unlike takeAnswer(),
// which keeps an earlier footprint.
void PackageRowMemory::presetFootprint(const HomebrewPackage& package, std::vector<HomebrewFootprintItem> items)
{
    m_searching.remove(package.id());
    m_footprints.insert(package.id(), std::move(items));
    Q_EMIT changed();
}

// An answer already stored wins. If two items were found and one has since been trashed, a late
// answer still listing both does not bring the trashed one back. nullopt just ends the waiting
// state, so a later opening can search again.
void PackageRowMemory::takeAnswer(const HomebrewPackage& package, const std::optional<std::vector<HomebrewFootprintItem>>& found)
{
    m_searching.remove(package.id());
    if (found && !m_footprints.contains(package.id()))
        m_footprints.insert(package.id(), *found);
    Q_EMIT changed();
}

// Items go by exact URL match, and the package's entry stays even when its list becomes empty. The
// row then shows the note for no data, and reopening it does not search again.
void PackageRowMemory::forgetTrashed(const QList<QUrl>& trashed)
{
    if (trashed.isEmpty())
        return;
    for (auto it = m_footprints.begin(); it != m_footprints.end(); ++it)
        std::erase_if(it.value(), [&](const HomebrewFootprintItem& item) { return trashed.contains(item.url); });
    Q_EMIT changed();
}

// ---- model

PackageListModel::PackageListModel(PackageRowMemory& memory, QObject* parent) : QAbstractListModel(parent), m_memory(memory)
{
    // The signal does not say which package changed, so the view lays out the whole list. Heights
    // may differ afterwards, but the number and order of rows do not.
    connect(&m_memory, &PackageRowMemory::changed, this, [this] { Q_EMIT layoutChanged(); });
}

// The reset discards the view's indexes, and pointers from package() die with the old vector. Open
// rows stay open, because the memory goes by id and not by row.
void PackageListModel::setPackages(std::vector<HomebrewPackage> packages)
{
    beginResetModel();
    m_packages = std::move(packages);
    endResetModel();
}

// Returns null for a row out of range, including the -1 of an invalid index. The pointer leads
// into m_packages and is valid until the next setPackages().
const HomebrewPackage* PackageListModel::package(int row) const
{
    return row >= 0 && size_t(row) < m_packages.size() ? &m_packages[size_t(row)] : nullptr;
}

int PackageListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_packages.size()); }

QVariant PackageListModel::data(const QModelIndex& index, int role) const
{
    const HomebrewPackage* p = package(index.row());
    if (!index.isValid() || !p)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // Read out in the order name, kind, version, size, then the number of dependencies if
        // there are some, and last whether the row is open.
        QStringList parts{p->name, kindText(*p), p->version, UiText::bytes(p->sizeBytes)};
        if (!p->dependencies.empty())
            parts << L10n::dependencyCount(qint64(p->dependencies.size()), UiText::locale());
        parts << UiText::t(m_memory.isExpanded(*p) ? "packages.row.open" : "packages.row.closed");
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

// ---- delegate

PackageRowDelegate::Geometry PackageRowDelegate::geometry(const QRect& row, const HomebrewPackage& pkg, const PackageRowMemory& memory,
                                                          int focusedPart)
{
    // Works downwards from the top of the row with y as the running edge. Blocks that do not apply
    // keep their empty rectangle, which paint() and the hit tests take as not there.
    Geometry g;
    const QRect r = row.adjusted(2, 0, -2, 0);
    g.header = QRect(r.left(), r.top(), r.width(), kHeaderHeight);
    // The head is laid out from the trailing end. For a row 600 wide starting at 0, r.right() is
    // 597, so the chevron starts at 597 - 14 - 2 = 581 and the size column ends just before 573.
    g.chevron = QRect(r.right() - kChevronWidth - 2, g.header.center().y() - 7, kChevronWidth, 14);
    const QString size = UiText::bytes(pkg.sizeBytes);
    const int sizeWidth = QFontMetrics(packageSizeFont()).horizontalAdvance(size) + 2;
    g.size = QRect(g.chevron.left() - 8 - sizeWidth, g.header.top(), sizeWidth, kHeaderHeight);
    // The 30 extra points are 20 on the leading side for the symbol, matching the shift paint()
    // gives the text, and 10 to spare.
    const int removeWidth = QFontMetrics(removeFont()).horizontalAdvance(UiText::t("Entfernen…")) + 30;
    // The sizes of one list line up: the button keeps a fixed distance from the chevron for
    // sizes up to "999,9 MB".
    const int sizeColumn = std::max(sizeWidth, QFontMetrics(packageSizeFont()).horizontalAdvance(QStringLiteral("999,9 MB")) + 2);
    g.remove = QRect(g.chevron.left() - 8 - sizeColumn - 10 - removeWidth, g.header.center().y() - 11, removeWidth, 22);
    // A closed row needs no more than the head. Its detail rectangles stay empty, so a click
    // cannot hit a chip that is not drawn.
    if (!memory.isExpanded(pkg))
        return g;

    // Both insets count from r, which is already 2 inside the row. In the row 600 wide the details
    // run from 32 to 597 - 6 = 591, a width of 559.
    const int left = r.left() + kDetailIndent;
    const int right = r.right() - kDetailTrailing;
    const int width = std::max(0, right - left);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1 to get below the
    // head.
    int y = g.header.bottom() + 1;

    // The Cellar line, its reveal and copy chips at the trailing end.
    g.cellarLine = QRect(left, y, width, kLineHeight);
    int pathRight = right;
    if (!pkg.cellarURL.isEmpty()) {
        const QFont cf = PathChip::chipFont();
        const QString path = cellarPath(pkg);
        // A copied path changes the chip's label and also counts as emphasis, so its width is
        // measured with both. paint() passes the same pair to paintChip().
        const bool copied = memory.copiedPath() == path;
        const QSize copySize = PathChip::chipSize(cf, UiText::t(copied ? "path.copied" : "path.copy"),
                                                  copied || focusedPart == copyCellar);
        const QSize revealSize = PathChip::chipSize(cf, UiText::t("path.reveal"), focusedPart == revealCellar);
        // Placed from the trailing edge inwards. With right at 591, a copy chip 60 wide starts at
        // 531, a reveal chip 50 wide at 531 - 4 - 50 = 477, and the path must end by 469.
        g.copy = QRect(right - copySize.width(), y + (kLineHeight - copySize.height()) / 2, copySize.width(), copySize.height());
        g.reveal = QRect(g.copy.left() - 4 - revealSize.width(), y + (kLineHeight - revealSize.height()) / 2, revealSize.width(),
                         revealSize.height());
        pathRight = g.reveal.left() - 8;
    }
    // Leaves 18 for the folder symbol. In the same example the path gets 469 - 32 - 18 = 419; in a
    // very narrow row it shrinks to 0 instead of going negative.
    g.cellarPath = QRect(left + 18, y, std::max(0, pathRight - left - 18), kLineHeight);
    y += kLineHeight;

    // A block adds its leading gap only when it is present, so a missing date leaves no hole
    // between the path and the dependencies.
    if (pkg.installedAt) {
        y += kBlockSpacing;
        g.dateLine = QRect(left, y, width, kLineHeight);
        y += kLineHeight;
    }

    if (!pkg.dependencies.empty()) {
        y += kBlockSpacing;
        const QFontMetrics hfm(headingFont());
        g.dependencyHeading = QRect(left, y, width, hfm.height());
        y += hfm.height() + 4;
        // One chip per name, left to right, a new line where the next would pass the edge.
        const QFontMetrics cfm(packageChipFont());
        const int chipHeight = cfm.height() + 4;
        int x = left;
        for (const QString& name : pkg.dependencies) {
            // 12 is the padding around the name. A name wider than the line is capped to the full
            // width, and paint() elides it.
            const int w = std::min(cfm.horizontalAdvance(name) + 12, width);
            // The test for x > left keeps a full-width chip from wrapping off a line that is still
            // empty. With left 32 and right 591, a chip 40 wide at x = 560 would reach 600, so it
            // moves to 32 on the next line.
            if (x > left && x + w > right) {
                x = left;
                y += chipHeight + 4;
            }
            g.chips.emplace_back(x, y, w, chipHeight);
            x += w + 4;
        }
        // The loop moves y down only when it wraps, so the last line of chips is added here.
        y += chipHeight;
    }

    if (isCask(pkg)) {
        const auto found = memory.footprint(pkg);
        // A cask with neither a search running nor an answer shows no library block at all; that
        // is the state after a search that could not answer.
        if (memory.isSearching(pkg) || found) {
            y += kBlockSpacing;
            g.libraryHeading = QRect(left, y, width, kLineHeight);
            y += kLineHeight;
            if (found && found->empty()) {
                g.libraryNote = QRect(left, y + 4, width, kLineHeight);
                y += 4 + kLineHeight;
            } else if (found) {
                // Each item takes 4 of gap and 16 of line. With three items the whole block adds 8
                // + 18 + 3 * 20 = 86, against 8 + 18 + 4 + 18 = 48 for the note and 26 while
                // searching.
                for (size_t i = 0; i < found->size(); ++i) {
                    g.libraryLines.emplace_back(left, y + 4, width, kLineHeight - 2);
                    y += 4 + kLineHeight - 2;
                }
            }
        }
    }
    // Measured from the top of the row, so the result does not depend on where the row stands. An
    // open formula with neither date nor dependencies is the head plus 18 + 10.
    g.height = y + kDetailBottom - row.top();
    return g;
}

QSize PackageRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PackageListModel*>(index.model());
    const HomebrewPackage* pkg = model ? model->package(index.row()) : nullptr;
    if (!pkg)
        return {300, kHeaderHeight};
    // The height follows the list's width where dependency chips wrap.
    const int width = option.widget ? option.widget->width() : 600;
    const auto* view = qobject_cast<const ActionRowListView*>(option.widget);
    // The focused part is passed on because a focused chip is measured differently, as in paint().
    const int part = view && view->currentIndex().row() == index.row() ? view->focusedPart() : -1;
    // Just the width and top of this rectangle matter; the real height is what geometry() works
    // out. The width has a floor of 200, so chips are not wrapped to nothing before the list has
    // its size.
    return {300, geometry(QRect(0, 0, std::max(width, 200), kHeaderHeight), *pkg, model->memory(), part).height};
}

void PackageRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const PackageListModel*>(index.model());
    const HomebrewPackage* pkgp = model ? model->package(index.row()) : nullptr;
    if (!pkgp)
        return;
    const HomebrewPackage& pkg = *pkgp;
    const PackageRowMemory& memory = model->memory();
    const auto* view = qobject_cast<const ActionRowListView*>(option.widget);
    const auto focused = [&](int part) { return view && view->showsFocusOn(index.row(), part); };
    // geometry() compares this value with the two chip parts alone, so remove and -1 give the same
    // rectangles. Focus on the row as a whole also ends up as -1.
    const int focusedPart = focused(remove) ? int(remove) : focused(revealCellar) ? int(revealCellar) : focused(copyCellar) ? int(copyCellar) : -1;
    const QRect r = option.rect;
    const Geometry g = geometry(r, pkg, memory, focusedPart);
    const bool expanded = memory.isExpanded(pkg);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (focused(ActionRowListView::kRowPart))
        ActionRowListView::paintFocusRing(*p, QRectF(g.header).adjusted(-1, 1, 1, -1), 8);

    // Kind icon, name with the kind badge, version with the number of dependencies.
    const bool cask = isCask(pkg);
    paintSymbol(p, QRectF(g.header.left() + 2, g.header.center().y() - 8, 16, 16), cask ? "app.badge" : "terminal", Design::color(R::accent));
    const int textLeft = g.header.left() + 28;
    // The space for both text lines, ending 12 before the remove button. With textLeft at 30 and
    // the button at 400 it is 400 - 12 - 30 = 358.
    const int room = std::max(0, g.remove.left() - 12 - textLeft);
    const QFontMetrics nameFm(packageNameFont());
    const QString kind = kindText(pkg);
    const QFontMetrics kfm(kindFont());
    const int badgeWidth = kfm.horizontalAdvance(kind) + 10;
    // The badge follows the name directly, so its width and the gap of 6 are taken off first. Of
    // 358, with a badge 60 wide, the name may use 292 before it is elided in the middle.
    const QString name = nameFm.elidedText(pkg.name, Qt::ElideMiddle, std::max(0, room - badgeWidth - 6));
    const int line1 = g.header.top() + 10;
    p->setFont(packageNameFont());
    p->setPen(Design::color(R::text));
    p->drawText(QRect(textLeft, line1, nameFm.horizontalAdvance(name) + 2, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    const QColor tint = Design::color(cask ? R::success : R::signal);
    const QRect badge(textLeft + nameFm.horizontalAdvance(name) + 6, line1 + (nameFm.height() - kfm.height() - 4) / 2, badgeWidth,
                      kfm.height() + 4);
    QColor fill = tint;
    fill.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(QRectF(badge), 4, 4);
    p->setFont(kindFont());
    p->setPen(tint);
    p->drawText(badge, Qt::AlignCenter, kind);
    const QFontMetrics vfm(packageVersionFont());
    const int line2 = g.header.top() + 32;
    p->setFont(packageVersionFont());
    p->setPen(Design::color(R::muted));
    // The version may take half the room at most, so a long one cannot push out the number of
    // dependencies. Of 358 that is 179.
    const QString version = vfm.elidedText(pkg.version, Qt::ElideRight, std::max(0, room / 2));
    const int line2Height = std::max(vfm.height(), QFontMetrics(detailFont()).height());
    p->drawText(QRect(textLeft, line2, vfm.horizontalAdvance(version) + 2, line2Height), Qt::AlignLeft | Qt::AlignVCenter, version);
    if (!pkg.dependencies.empty()) {
        // Starts 8 after the version as drawn, not after its allowed half, so a short version
        // leaves more room for this text.
        const int x = textLeft + vfm.horizontalAdvance(version) + 8;
        const QFontMetrics dfm(detailFont());
        p->setFont(detailFont());
        p->drawText(QRect(x, line2, std::max(0, textLeft + room - x), line2Height), Qt::AlignLeft | Qt::AlignVCenter,
                    dfm.elidedText(L10n::dependencyCount(qint64(pkg.dependencies.size()), UiText::locale()), Qt::ElideRight,
                                   std::max(0, textLeft + room - x)));
    }

    // "Entfernen…", the size and the chevron.
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(R::muted, 0.1));
    p->drawRoundedRect(QRectF(g.remove), 6, 6);
    paintSymbol(p, QRectF(g.remove.left() + 8, g.remove.center().y() - 5, 10, 10), "terminal", Design::color(R::muted));
    p->setFont(removeFont());
    p->setPen(Design::color(R::muted));
    // The shift of 20 clears the symbol, which covers 8 to 18 from the button's leading edge.
    p->drawText(g.remove.adjusted(20, 0, 0, 0), Qt::AlignCenter, UiText::t("Entfernen…"));
    if (focused(remove))
        ActionRowListView::paintFocusRing(*p, QRectF(g.remove).adjusted(-3, -3, 3, 3), 8);
    p->setFont(packageSizeFont());
    p->setPen(Design::color(R::text, 0.8));
    p->drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, UiText::bytes(pkg.sizeBytes));
    paintSymbol(p, QRectF(g.chevron.center().x() - 5, g.chevron.center().y() - 5, 10, 10), expanded ? "chevron.up" : "chevron.down",
                Design::color(R::muted));

    if (expanded) {
        const QColor muted = Design::color(R::muted);
        // Cellar path with its chips.
        paintSymbol(p, QRectF(g.cellarLine.left(), g.cellarLine.center().y() - 6, 12, 12), "folder", muted);
        const QString path = cellarPath(pkg);
        p->setFont(packagePathFont());
        p->setPen(muted);
        p->drawText(g.cellarPath, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(packagePathFont()).elidedText(path, Qt::ElideMiddle, g.cellarPath.width()));
        // Empty when the package has no Cellar URL; geometry() then made neither chip, so one test
        // covers both.
        if (!g.reveal.isEmpty()) {
            const bool copied = memory.copiedPath() == path;
            p->setFont(PathChip::chipFont());
            PathChip::paintChip(*p, QRectF(g.reveal), QStringLiteral("folder"), UiText::t("path.reveal"), Design::color(R::accent),
                                focused(revealCellar));
            // Label and emphasis have to match those used for the chip's size in geometry(), or
            // the text would not fit its rectangle.
            PathChip::paintChip(*p, QRectF(g.copy), copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                UiText::t(copied ? "path.copied" : "path.copy"), Design::color(copied ? R::success : R::accent),
                                copied || focused(copyCellar));
            if (focused(revealCellar))
                ActionRowListView::paintFocusRing(*p, QRectF(g.reveal).adjusted(-3, -3, 3, 3), 7);
            if (focused(copyCellar))
                ActionRowListView::paintFocusRing(*p, QRectF(g.copy).adjusted(-3, -3, 3, 3), 7);
        }
        // Install date.
        if (!g.dateLine.isEmpty()) {
            paintSymbol(p, QRectF(g.dateLine.left(), g.dateLine.center().y() - 6, 12, 12), "calendar", muted);
            p->setFont(detailFont());
            p->setPen(muted);
            p->drawText(g.dateLine.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        L10n::abbreviatedDate(*pkg.installedAt, UiText::locale()));
        }
        // Dependencies as chips.
        if (!g.dependencyHeading.isEmpty()) {
            p->setFont(headingFont());
            p->setPen(muted);
            p->drawText(g.dependencyHeading, Qt::AlignLeft | Qt::AlignVCenter, UiText::t("Abhängigkeiten"));
            const QFontMetrics cfm(packageChipFont());
            p->setFont(packageChipFont());
            // geometry() adds one chip per dependency in the same order, so one index fits both
            // lists.
            for (size_t i = 0; i < g.chips.size() && i < pkg.dependencies.size(); ++i) {
                const QRectF chip = QRectF(g.chips[i]).adjusted(0.5, 0.5, -0.5, -0.5);
                p->setPen(QPen(Design::color(R::divider), 1));
                p->setBrush(Design::color(R::panel));
                p->drawRoundedRect(chip, 4, 4);
                p->setPen(Design::color(R::text, 0.7));
                p->drawText(g.chips[i].adjusted(4, 0, -4, 0), Qt::AlignCenter,
                            cfm.elidedText(pkg.dependencies[i], Qt::ElideMiddle, g.chips[i].width() - 8));
            }
        }
        // A cask's library data.
        if (!g.libraryHeading.isEmpty()) {
            // The heading is there only while a search runs or once an answer is stored, so no
            // answer at this point means still searching.
            const auto found = memory.footprint(pkg);
            if (!found) {
                p->setFont(detailFont());
                p->setPen(muted);
                p->drawText(g.libraryHeading, Qt::AlignLeft | Qt::AlignVCenter, UiText::t("Suche Library-Daten …"));
            } else {
                p->setFont(headingFont());
                p->setPen(muted);
                p->drawText(g.libraryHeading, Qt::AlignLeft | Qt::AlignVCenter, UiText::t("Library-Daten"));
                // The note exists only for an empty answer, and then there are no library lines
                // for the loop below.
                if (!g.libraryNote.isEmpty()) {
                    p->setFont(detailFont());
                    p->drawText(g.libraryNote, Qt::AlignLeft | Qt::AlignVCenter, UiText::t("Keine Daten in ~/Library gefunden"));
                }
                const QFont itemFont = Typography::brandMono(10);
                const QFontMetrics ifm(itemFont);
                p->setFont(itemFont);
                for (size_t i = 0; i < g.libraryLines.size() && i < found->size(); ++i) {
                    const QRect line = g.libraryLines[i];
                    const auto& item = (*found)[i];
                    paintSymbol(p, QRectF(line.left(), line.center().y() - 5, 10, 10), "folder", Design::color(R::muted, 0.6));
                    const QString itemSize = UiText::bytes(item.sizeBytes);
                    const int sizeW = ifm.horizontalAdvance(itemSize) + 2;
                    p->setPen(muted);
                    p->drawText(QRect(line.right() - sizeW, line.top(), sizeW, line.height()), Qt::AlignRight | Qt::AlignVCenter, itemSize);
                    const QRect text(line.left() + 16, line.top(), std::max(0, line.width() - 16 - sizeW - 8), line.height());
                    p->setPen(Design::color(R::text, 0.7));
                    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                                ifm.elidedText(QFileInfo(item.url.toLocalFile()).fileName(), Qt::ElideMiddle, text.width()));
                }
            }
        }
    }

    p->setPen(QPen(Design::color(R::divider), 1));
    // Divides a row from the next one, so the last row has no line.
    if (index.row() + 1 < model->rowCount())
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    // The view paints its rows with one painter, so pen, brush, font and render hint must not leak
    // into the next row. The early return above comes before save() and needs no restore().
    p->restore();
}

// ---- view

PackageListView::PackageListView(PackageRowMemory& memory, QWidget* parent)
    : ActionRowListView(parent), m_model(new PackageListModel(memory, this))
{
    setModel(m_model);
    setItemDelegate(new PackageRowDelegate(this));
    setUpAsPartOfScreen();
    setAccessibleDescription(UiText::t("packages.list.keys"));
    // A new package list can change the total height, so the surrounding layout has to ask
    // sizeHint() again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { relayout(); });
}

// Three steps for three effects: the view asks the delegate for row heights again, the surrounding
// layout asks for the list's height, and the repaint covers changes that leave heights alone, such
// as a copied path.
void PackageListView::relayout()
{
    scheduleDelayedItemsLayout();
    updateGeometry();
    viewport()->update();
}

void PackageListView::resizeEvent(QResizeEvent* event)
{
    ActionRowListView::resizeEvent(event);
    // Open rows wrap their dependency chips to the width.
    relayout();
}

QSize PackageListView::sizeHint() const
{
    // As tall as its rows: the screen scrolls, not the list.
    return {300, rowsHeight()};
}

std::vector<int> PackageListView::partsOf(int row) const
{
    const HomebrewPackage* pkg = m_model->package(row);
    if (!pkg)
        return {};
    std::vector<int> parts{PackageRowDelegate::remove};
    // The same condition under which geometry() places the chips in an open row. If the two
    // drifted apart, focus could land on a part with an empty rectangle.
    if (m_model->memory().isExpanded(*pkg) && !pkg->cellarURL.isEmpty()) {
        parts.push_back(PackageRowDelegate::revealCellar);
        parts.push_back(PackageRowDelegate::copyCellar);
    }
    return parts;
}

QRect PackageListView::partRect(int row, int part) const
{
    const HomebrewPackage* pkg = m_model->package(row);
    if (!pkg)
        return {};
    // The part is passed as the focused one, so a chip's rectangle has the size it takes when it
    // holds the focus.
    const auto g = PackageRowDelegate::geometry(visualRect(m_model->index(row)), *pkg, m_model->memory(), part);
    switch (part) {
    case PackageRowDelegate::remove:
        return g.remove;
    case PackageRowDelegate::revealCellar:
        return g.reveal;
    case PackageRowDelegate::copyCellar:
        return g.copy;
    default:
        return {};
    }
}

// Leads to the same actions as a click on the part, so keyboard and mouse do not differ.
void PackageListView::activatePart(int row, int part)
{
    const HomebrewPackage* pkg = m_model->package(row);
    if (!pkg)
        return;
    switch (part) {
    case PackageRowDelegate::remove:
        Q_EMIT removeRequested(*pkg);
        break;
    case PackageRowDelegate::revealCellar:
        reveal(row);
        break;
    case PackageRowDelegate::copyCellar:
        copy(row);
        break;
    default:
        break;
    }
}

void PackageListView::toggle(int row)
{
    // No repaint is asked for here: setExpanded() emits changed, which comes back through the
    // model's layoutChanged to relayout().
    if (const HomebrewPackage* pkg = m_model->package(row))
        m_model->memory().setExpanded(*pkg, !m_model->memory().isExpanded(*pkg));
}

void PackageListView::reveal(int row)
{
    const HomebrewPackage* pkg = m_model->package(row);
    if (pkg && !pkg->cellarURL.isEmpty())
        PathActions::revealItem(pkg->cellarURL);
}

void PackageListView::copy(int row)
{
    const HomebrewPackage* pkg = m_model->package(row);
    if (!pkg || pkg->cellarURL.isEmpty())
        return;
    const QString path = cellarPath(*pkg);
    // The confirmation appears only if the copy succeeded. It must get this very string, because
    // geometry() and paint() find the row to mark by comparing paths.
    if (PathActions::copyPath(path))
        m_model->memory().confirmCopied(path);
}

void PackageListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const HomebrewPackage* pkg = index.isValid() ? m_model->package(index.row()) : nullptr;
    if (pkg && event->button() == Qt::LeftButton) {
        // Hit tests use the rectangles for the row's current place. In a closed row the chip
        // rectangles are empty and contain no point, so the order of tests works for open and
        // closed rows alike.
        const auto g = PackageRowDelegate::geometry(visualRect(index), *pkg, m_model->memory());
        // The button inside the head does its own thing and does not open the row.
        if (g.remove.contains(pos))
            Q_EMIT removeRequested(*pkg);
        else if (g.reveal.contains(pos))
            reveal(index.row());
        else if (g.copy.contains(pos))
            copy(index.row());
        else if (g.header.adjusted(-2, 0, 2, 0).contains(pos))
            toggle(index.row());
        // A left click on a row is used up here even if it hit nothing, such as the open details,
        // and the base class does not see it. Other buttons and clicks beside the rows go on to
        // it.
        event->accept();
        return;
    }
    ActionRowListView::mouseReleaseEvent(event);
}

void PackageListView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    const int k = event->key();
    // These keys open or close the row only while the row itself has the focus. On one of its
    // parts they go on to the base class.
    if (row >= 0 && focusedPart() == kRowPart && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)) {
        toggle(row);
        event->accept();
        return;
    }
    // Asks for removal whichever part of the current row has the focus; as with a click, this only
    // emits the request.
    if (row >= 0 && k == Qt::Key_Delete) {
        if (const HomebrewPackage* pkg = m_model->package(row))
            Q_EMIT removeRequested(*pkg);
        event->accept();
        return;
    }
    ActionRowListView::keyPressEvent(event);
}

} // namespace drovenkel

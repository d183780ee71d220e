/*
 * Shows one row per application security profile, painted entirely by a delegate instead of built
 * from widgets. The model holds profiles and icons side by side, and the delegate reads them
 * straight from it rather than through data(), so it works only with a CombinedAppModel as the
 * index's direct model. Painting and tooltips both take their rectangles from layoutOf, which
 * keeps what is drawn and what answers the mouse in step. The list asks for the summed height of
 * its rows, so whatever surrounds it has to do the scrolling.
 */
#include "ui/apps/CombinedAppList.h"

#include "l10n/L10n.h"
#include "ui/apps/AppPrivacyModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace drovenkel {

using R = DKColorRole;

// Profiles and icons are matched by index. A shorter icon list is padded with null icons, for
// which the delegate paints a generic symbol, and a longer one is cut. The reset also makes the
// list announce its new height.
void CombinedAppModel::setRows(std::vector<AppSecurityProfile> profiles, std::vector<QIcon> icons, bool showsSandbox)
{
    beginResetModel();
    m_profiles = std::move(profiles);
    m_icons = std::move(icons);
    m_icons.resize(m_profiles.size());
    m_showsSandbox = showsSandbox;
    endResetModel();
}

// Returns a reference into the model, valid until the next setRows; an index out of range gets a
// shared null icon, so the reference never dangles for that case.
const QIcon& CombinedAppModel::icon(int row) const
{
    static const QIcon none;
    return row >= 0 && size_t(row) < m_icons.size() ? m_icons[size_t(row)] : none;
}

int CombinedAppModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows exist only below the invisible root, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_profiles.size());
}

// Serves the name and the text for screen readers. The latter spells out origin and signature
// state, which the delegate otherwise only paints, and puts a dash where there is no bundle id.
QVariant CombinedAppModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_profiles.size())
        return {};
    const AppSecurityProfile& p = m_profiles[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return p.app.name;
    if (role == Qt::AccessibleTextRole)
        return QStringList{p.app.name, UiText::t(labelKey(p.app.origin)), UiText::t(AppPrivacyModel::signatureLook(p.signatureState).key),
                           p.app.bundleID.value_or(QStringLiteral("\u2014"))}
            .join(QStringLiteral(", "));
    return {};
}

namespace {

// The geometry of one row, shared by painting and tooltips.
struct Layout {
    // A rectangle left default-constructed means the part is absent: sandbox when its column is
    // hidden, overflow and privileged when there is nothing to mark. Such a rectangle is null and
    // contains no point, so painting tests isNull() and the tooltip lookup finds no hit.
    QRect app, origin, sandbox, signature, bundle;
    std::vector<QRect> chips;
    QRect overflow, privileged;
};

// Fonts come from functions so that measuring and drawing use the same one; a different font in
// layoutOf and paint would make text overrun its pill.
QFont combinedNameFont() { return Typography::brandBody(12, QFont::Medium); }
QFont combinedBadgeFont() { return Typography::systemFont(10, QFont::Medium); }
QFont monoFont() { return Typography::brandMono(10); }
QFont overflowFont() { return Typography::brandMono(9); }
QFont markFont() { return Typography::systemFont(9, QFont::Medium); }

// Cuts a column off the right end of the line: right moves to the cell's left edge, ready for the
// next call. Cells must therefore be requested from right to left.
QRect fixedCell(int& right, int width, const QRect& line)
{
    right -= width;
    return QRect(right, line.top(), width - 6, line.height()); // as the header keeps 6 points to the next column
}

// Fixed columns are taken from the right and the name gets the rest. For a row 600 wide at x = 0,
// the line runs from 4 to 596, so bundle starts at 406, signature at 326, sandbox at 246 and
// origin at 136, leaving 132 for the application. With the sandbox column hidden, origin starts at
// 216 and the application gets 212.
Layout layoutOf(const AppSecurityProfile& p, bool showsSandbox, const QRect& row)
{
    Layout l;
    const QRect content = row.adjusted(4, 8, -4, -8);
    const QRect line(content.left(), content.top(), content.width(), CombinedAppDelegate::kLineHeight);
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge.
    int right = line.right() + 1;
    l.bundle = fixedCell(right, 190, line);
    l.signature = fixedCell(right, 80, line);
    if (showsSandbox)
        l.sandbox = fixedCell(right, 80, line);
    l.origin = fixedCell(right, 110, line);
    l.app = QRect(line.left(), line.top(), std::max(0, right - line.left()), line.height());

    const AppPrivacyModel::Chips chips = AppPrivacyModel::chips(qint64(p.permissions.size()), p.hasPrivilegedHelpers);
    if (chips.hasSecondLine) {
        const int top = line.bottom() + 1 + 4;
        // Chips start 28 in from the line and are 20 wide with gaps of 4; x then carries on so
        // that the overflow pill and the helper mark follow whatever came before. Chip i stands
        // for permissions[i], which paint and toolTipAt rely on, so shown must not exceed the
        // number of permissions.
        int x = line.left() + 28;
        for (int i = 0; i < chips.shown; ++i) {
            l.chips.emplace_back(x, top, 20, 20);
            x += 24;
        }
        if (chips.overflow > 0) {
            const QString text = L10n::format(UiText::t("+%lld"), {chips.overflow});
            const int w = QFontMetrics(overflowFont()).horizontalAdvance(text) + 10;
            l.overflow = QRect(x, top + 3, w, 14);
            x += w + 4;
        }
        if (p.hasPrivilegedHelpers) {
            // Room for the text, a key symbol and padding. paint puts the symbol at 6 and the text
            // at 18 from the left, so these offsets and this width have to change together.
            const int w = QFontMetrics(markFont()).horizontalAdvance(UiText::t("appsprivacy.combined.privileged")) + 12 + 14;
            l.privileged = QRect(x, top + 3, w, 14);
        }
    }
    return l;
}

// Leaves the painter without a pen, so callers set one again before drawing text.
void capsule(QPainter& p, const QRect& r, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with factor
// 0.12 ends at 0.06, so a faded state also gets a fainter backdrop.
QColor withAlpha(QColor c, qreal factor)
{
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

void paintSymbol(QPainter& p, const QRect& cell, const QString& symbol, const QColor& color, int size)
{
    // center() names a whole pixel; the added half moves to the middle of that pixel.
    const QRectF r(cell.center().x() - size / 2.0 + 0.5, cell.center().y() - size / 2.0 + 0.5, size, size);
    Icons::paint(p, r, IconTable::symbolResourcePathOrQuestionMark(symbol), color);
}

} // namespace

// Must add up to the same vertical steps as layoutOf: 8 + 20 + 8 + 1 = 37 for a plain row, and 4 +
// 20 more, 61, when chips or the helper mark need a second line. sizeHint and the list's own
// height both rest on it.
int CombinedAppDelegate::rowHeight(const AppSecurityProfile& profile)
{
    const bool second = AppPrivacyModel::chips(qint64(profile.permissions.size()), profile.hasPrivilegedHelpers).hasSecondLine;
    return 8 + kLineHeight + (second ? 4 + kLineHeight : 0) + 8 + 1; // the divider below
}

QSize CombinedAppDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CombinedAppModel*>(index.model());
    return model ? QSize(400, rowHeight(model->profiles()[size_t(index.row())])) : QSize();
}

void CombinedAppDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const CombinedAppModel*>(index.model());
    if (!model)
        return;
    const AppSecurityProfile& pr = model->profiles()[size_t(index.row())];
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom pixel belongs to the divider. toolTipAt takes off the same pixel, so both lay out
    // the identical rectangle.
    const QRect row = option.rect.adjusted(0, 0, 0, -1);
    if (option.state & QStyle::State_MouseOver)
        p.fillRect(row, Design::color(R::panel, 0.5));
    p.fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), Design::color(R::divider));
    const Layout l = layoutOf(pr, model->showsSandbox(), row);

    // Application: icon and name.
    const QRect iconRect(l.app.left(), l.app.center().y() - 8, 16, 16);
    if (const QIcon& icon = model->icon(index.row()); !icon.isNull())
        icon.paint(&p, iconRect);
    else
        Icons::paint(p, QRectF(iconRect), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("app.fill")),
                     Design::color(R::muted, 0.3));
    p.setFont(combinedNameFont());
    p.setPen(Design::color(R::text));
    // The icon's 16 plus a gap of 8.
    const QRect nameRect = l.app.adjusted(24, 0, -6, 0);
    p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(combinedNameFont()).elidedText(pr.app.name, Qt::ElideRight, nameRect.width()));

    // Origin badge.
    const auto role = AppPrivacyModel::originRole(pr.app.origin);
    const QColor originColor = role ? Design::color(*role) : Design::orangeAccent();
    const QFontMetrics badgeFm(combinedBadgeFont());
    const QString origin = UiText::t(labelKey(pr.app.origin));
    // The badge hugs its text but never outgrows the cell. In a cell of 104, a text 150 wide would
    // want 162, so the badge stops at 104 and the text is elided to 94.
    const int badgeWidth = std::min(l.origin.width(), badgeFm.horizontalAdvance(origin) + 12);
    const QRect badge(l.origin.left(), l.origin.center().y() - (badgeFm.height() + 4) / 2, badgeWidth, badgeFm.height() + 4);
    capsule(p, badge, withAlpha(originColor, 0.12));
    p.setFont(combinedBadgeFont());
    p.setPen(originColor);
    p.drawText(badge.adjusted(5, 0, -5, 0), Qt::AlignCenter, badgeFm.elidedText(origin, Qt::ElideRight, badge.width() - 10));

    // Sandbox and signature.
    if (!l.sandbox.isNull()) {
        const AppPrivacyModel::Look look = AppPrivacyModel::sandboxLook(pr.sandboxState);
        paintSymbol(p, l.sandbox, look.symbol, Design::color(look.role, look.opacity), 12);
    }
    const AppPrivacyModel::Look signature = AppPrivacyModel::signatureLook(pr.signatureState);
    paintSymbol(p, l.signature, signature.symbol, Design::color(signature.role, signature.opacity), 12);

    // Bundle identifier.
    p.setFont(monoFont());
    p.setPen(Design::color(R::muted));
    // Elided in the middle so that both the start and the end of a long identifier stay readable;
    // the tooltip gives it in full.
    p.drawText(l.bundle, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(monoFont()).elidedText(pr.app.bundleID.value_or(QStringLiteral("\u2014")), Qt::ElideMiddle, l.bundle.width()));

    // Permission chips, the overflow count and the privileged-helper mark.
    for (size_t i = 0; i < l.chips.size(); ++i) {
        const AppPermissionEntry& entry = pr.permissions[i];
        const AppPrivacyModel::Look look = AppPrivacyModel::permissionLook(entry.status);
        const QColor color = Design::color(look.role, look.opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(color, 0.12));
        p.drawEllipse(QRectF(l.chips[i]));
        Icons::paint(p, QRectF(l.chips[i]).adjusted(5, 5, -5, -5), IconTable::symbolResourcePathOrQuestionMark(AppPrivacyModel::categorySymbol(entry.category)),
                     color);
    }
    if (!l.overflow.isNull()) {
        capsule(p, l.overflow, Design::color(R::panel));
        p.setFont(overflowFont());
        p.setPen(Design::color(R::muted));
        p.drawText(l.overflow, Qt::AlignCenter,
                   L10n::format(UiText::t("+%lld"), {AppPrivacyModel::chips(qint64(pr.permissions.size()), false).overflow}));
    }
    if (!l.privileged.isNull()) {
        capsule(p, l.privileged, Design::color(R::danger, 0.1));
        Icons::paint(p, QRectF(l.privileged.left() + 6, l.privileged.center().y() - 4.5, 9, 9),
                     IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("key.fill")), Design::color(R::danger));
        p.setFont(markFont());
        p.setPen(Design::color(R::danger));
        p.drawText(l.privileged.adjusted(18, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, UiText::t("appsprivacy.combined.privileged"));
    }
    p.restore();
}

// Expects the full row rectangle, divider included, and a point in the same coordinates. The name,
// the overflow count and the gaps between cells have no tooltip, and neither does a missing bundle
// id.
QString CombinedAppDelegate::toolTipAt(const AppSecurityProfile& pr, bool showsSandbox, const QRect& row, const QPoint& point)
{
    const Layout l = layoutOf(pr, showsSandbox, row.adjusted(0, 0, 0, -1));
    for (size_t i = 0; i < l.chips.size(); ++i)
        if (l.chips[i].contains(point))
            return UiText::t(AppPrivacyModel::categoryKey(pr.permissions[i].category));
    if (l.privileged.contains(point))
        return UiText::t("appsprivacy.combined.privileged.hint");
    if (!l.sandbox.isNull() && l.sandbox.contains(point))
        return UiText::t(AppPrivacyModel::sandboxLook(pr.sandboxState).key);
    if (l.signature.contains(point))
        return UiText::t(AppPrivacyModel::signatureLook(pr.signatureState).key);
    if (l.origin.contains(point))
        return UiText::t(labelKey(pr.app.origin));
    if (l.bundle.contains(point))
        return pr.app.bundleID.value_or(QString());
    return {};
}

bool CombinedAppDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    const auto* model = qobject_cast<const CombinedAppModel*>(index.model());
    if (!model || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = toolTipAt(model->profiles()[size_t(index.row())], model->showsSandbox(), option.rect, event->pos());
    // Hides a tooltip left over from a neighbouring cell; returning true marks the event as
    // handled.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), UiText::plainToolTip(tip), view);
    return true;
}

CombinedAppList::CombinedAppList(QWidget* parent) : QListView(parent), m_model(new CombinedAppModel(this))
{
    setModel(m_model);
    setItemDelegate(new CombinedAppDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // Scroll bars can stay off because sizeHint covers every row.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Rows highlight under the pointer without a pressed button, so the view needs hover and move
    // events; paint reads the result as State_MouseOver.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The height depends on the rows, so after a reset the surrounding layout has to ask for
    // sizeHint again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize CombinedAppList::sizeHint() const
{
    // As tall as its rows: the screen scrolls, not the table.
    int height = 0;
    // Two plain rows and one with a second line give 37 + 37 + 61 = 135; no rows give 0.
    // minimumSizeHint uses the same height, so a layout is told not to squeeze rows out of sight.
    for (const auto& p : m_model->profiles())
        height += CombinedAppDelegate::rowHeight(p);
    return {600, height};
}

} // namespace drovenkel

/*
 * Supplies shared building parts: tinted icons, hairlines, shortening labels, the drill-down
 * sheet, the question before a deletion, and a button that serves as a whole row. The question
 * goes through a replaceable function kept in one slot for the whole process, and falls back to a
 * blocking message box. The row button takes its measures from the layout of its children and
 * paints only hover, press and focus beneath them.
 */
#include "ui/history/HistoryWidgets.h"

#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/CauseDrillDownSheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>

namespace drovenkel {

using R = DKColorRole;

namespace HistoryWidgets {

IconView* icon(const QString& symbol, int size, DKColorRole role, qreal opacity, QWidget* parent)
{
    auto* v = new IconView(parent);
    v->setSymbol(symbol);
    v->setIconSize(size);
    v->setColor(Design::color(role, opacity));
    // Without this the icon would take the mouse press itself, and a row button around it would
    // miss clicks that land on the symbol.
    v->setAttribute(Qt::WA_TransparentForMouseEvents);
    return v;
}

namespace {

class Hairline : public QWidget {
public:
    Hairline(qreal opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at every paint instead of being stored, so only the opacity
        // belongs to the widget.
        p.fillRect(rect(), Design::color(R::divider, m_opacity));
    }

private:
    qreal m_opacity;
};

} // namespace

QWidget* divider(qreal opacity, QWidget* parent)
{
    return new Hairline(opacity, parent);
}

ElidedLabel* elided(const QString& text, const QFont& font, DKColorRole role, Qt::TextElideMode mode, QWidget* parent)
{
    auto* l = new ElidedLabel(text, mode, Design::color(role), parent);
    l->setFont(font);
    return l;
}

CauseDrillDownSheet* presentDrillDown(const QString& objectID, const QString& displayName, std::optional<qint64> bytes,
                                      const std::vector<ScanObservation>& observations,
                                      const std::vector<KnowledgeResolution>& resolutions, QWidget* from)
{
    auto* sheet = new CauseDrillDownSheet(objectID, displayName, bytes, observations, resolutions, from ? from->window() : nullptr);
    // The sheet deletes itself on closing, so callers must not use the returned pointer after
    // that. open() does not wait for the user, unlike the box in confirmDeletion().
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

namespace {

// Holds the one replacement for the dialog, created empty on first use. It is returned by
// reference so that setConfirmer() can overwrite it.
Confirmer& confirmer()
{
    static Confirmer c;
    return c;
}

} // namespace

void setConfirmer(Confirmer c)
{
    confirmer() = std::move(c);
}

bool confirmDeletion(const QString& titleKey, const QString& messageKey, QWidget* parent)
{
    const QString title = UiText::t(titleKey);
    const QString message = UiText::t(messageKey);
    // An empty std::function tests as false, and calling it would throw. Passing an empty one to
    // setConfirmer() therefore brings the message box back.
    if (confirmer())
        return confirmer()(title, message, parent);
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    // Stops Qt from guessing the format, so characters that look like markup in the title appear
    // as they are.
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    auto* proceed = box.addButton(UiText::t(QStringLiteral("protocol.clear.proceed")), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(UiText::t(QStringLiteral("Abbrechen")), QMessageBox::RejectRole);
    // Enter on the freshly opened box and Escape both land on cancel, so a hasty key press deletes
    // nothing. Just the proceed button makes the result true.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == proceed;
}

} // namespace HistoryWidgets

HistoryRowButton::HistoryRowButton(QWidget* parent, qreal radius) : QAbstractButton(parent), m_radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize HistoryRowButton::sizeHint() const
{
    // The children's layout decides the size, as the button has no text or icon of its own to
    // measure. Without a layout the returned QSize is invalid, which Qt takes as no
    // recommendation.
    return layout() ? layout()->sizeHint() : QSize();
}

QSize HistoryRowButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

bool HistoryRowButton::hasHeightForWidth() const
{
    return layout() && layout()->hasHeightForWidth();
}

int HistoryRowButton::heightForWidth(int w) const
{
    // Passes the width on to the layout so that wrapped labels inside the row get the height they
    // need; -1 is Qt's answer for a height that does not depend on the width.
    return layout() ? layout()->totalHeightForWidth(w) : -1;
}

void HistoryRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 2 px focus pen lies outside its path, so the inset keeps the ring from being cut
    // off at the widget's edge. The tint uses the same shape.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        // Press wins over hover: a held button under the pointer gets 0.07, mere hovering half of
        // that.
        p.setBrush(Design::color(R::text, isDown() ? 0.07 : 0.035));
        p.drawRoundedRect(r, m_radius, m_radius);
    }
    if (hasFocus()) {
        p.setPen(QPen(Design::color(R::accent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, m_radius, m_radius);
    }
}

void HistoryRowButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() runs the normal button path, so listeners of clicked() see no difference from
        // the mouse and a disabled button stays silent. Other keys, Space among them, go to the
        // base class.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HistoryRowButton::enterEvent(QEnterEvent* event)
{
    // The tint depends on underMouse(), so crossing the edge has to trigger a repaint;
    // leaveEvent() does the same to remove it.
    update();
    QAbstractButton::enterEvent(event);
}

void HistoryRowButton::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace drovenkel

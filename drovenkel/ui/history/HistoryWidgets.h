#pragma once

#include "core/DKColorRole.h"
#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "ui/design/Icons.h"

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QString>

class QLabel;

namespace drovenkel {

class CauseDrillDownSheet;
class ElidedLabel;
class IconView;

// Small pieces the history and insight screens share.
namespace HistoryWidgets {

// An icon of the symbol table, tinted with a role; mouse clicks pass through to the row.
IconView* icon(const QString& symbol, int size, DKColorRole role, qreal opacity = 1.0, QWidget* parent = nullptr);
// A hairline in the divider colour at an opacity.
QWidget* divider(qreal opacity = 1.0, QWidget* parent = nullptr);
// A widget that lets clicks through to the row it sits in.
template <typename W>
W* passThrough(W* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}
// One line of plain text in a font and role that shortens where room is short.
ElidedLabel* elided(const QString& text, const QFont& font, DKColorRole role, Qt::TextElideMode mode = Qt::ElideRight,
                    QWidget* parent = nullptr);

// Opens the cause drill-down of an object as a sheet of `from`'s window; it goes away when closed.
CauseDrillDownSheet* presentDrillDown(const QString& objectID, const QString& displayName, std::optional<qint64> bytes,
                                      const std::vector<ScanObservation>& observations,
                                      const std::vector<KnowledgeResolution>& resolutions, QWidget* from);

// Asks before something is deleted: the title and message (texts), the key of the destructive
// button and "Abbrechen"; true for the destructive choice. Tests replace the dialog.
using Confirmer = std::function<bool(const QString& title, const QString& message, QWidget* parent)>;
void setConfirmer(Confirmer confirmer);
bool confirmDeletion(const QString& titleKey, const QString& messageKey, QWidget* parent);

} // namespace HistoryWidgets

// A row that acts as one plain button: its children are its face, the whole row takes the
// click, Enter and Space; hover and press tint it and keyboard focus draws the ring.
class HistoryRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HistoryRowButton(QWidget* parent = nullptr, qreal radius = 6);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    qreal m_radius;
};

} // namespace drovenkel

#pragma once

#include "knowledge/Recommendation.h"
#include "ui/shared/KnowledgeObjectSheet.h"

#include <QAbstractButton>
#include <QPointer>

class QLabel;

namespace drovenkel {


// One recommendation: its object's symbol, name and advice, the size it frees and the risk.
// Pressing it shows the object's explanation; closing that clears the row's detail state.
// The prominent form (the overview's) is tinted by the priority, with a bar on the leading
// edge and the size in the priority's colour.
class RecommendationRow : public QAbstractButton {
    Q_OBJECT
public:
    RecommendationRow(Recommendation recommendation, bool prominent, QWidget* parent = nullptr);

    const Recommendation& recommendation() const { return m_recommendation; }
    bool isProminent() const { return m_prominent; }
    bool showsDetail() const { return m_sheet != nullptr; }
    KnowledgeObjectSheet* detailSheet() const { return m_sheet; }
    QString sizeText() const;
    QColor priorityColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleDetail();

    Recommendation m_recommendation;
    bool m_prominent;
    QLabel* m_size;
    QPointer<KnowledgeObjectSheet> m_sheet;
};

} // namespace drovenkel

#pragma once

#include "knowledge/ExplainPresentation.h"
#include "knowledge/KnowledgeObject.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace drovenkel {

class ExplainBanner;
class ExplainHeader;
class ExplainQuestionRow;

// An explanation laid out: the header, a divider and the questions in a scrolling column,
// the fallback notice first when nobody knows the object.
class ExplainInspectorContent : public QWidget {
    Q_OBJECT
public:
    explicit ExplainInspectorContent(const ExplainPresentation& presentation, QWidget* parent = nullptr);
    ExplainHeader* header() const { return m_header; }
    ExplainBanner* banner() const { return m_banner; }
    QList<ExplainQuestionRow*> rows() const;

Q_SIGNALS:
    void closeRequested();

private:
    ExplainHeader* m_header;
    ExplainBanner* m_banner = nullptr;
};

// The explanation of one knowledge object, as a sheet of fixed size. The bytes and the
// insight travel with the presentation but are not shown.
class KnowledgeObjectSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{460, 540};

    explicit KnowledgeObjectSheet(const KnowledgeObject& object, std::optional<qint64> bytes = std::nullopt,
                                  std::optional<Insight> insight = std::nullopt, QWidget* parent = nullptr);
    const ExplainPresentation& presentation() const { return m_presentation; }
    ExplainInspectorContent* content() const { return m_content; }

    // Opens the sheet over `parent`'s window; `closed` runs when it is gone.
    static KnowledgeObjectSheet* present(const KnowledgeObject& object, QWidget* parent, std::function<void()> closed = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExplainPresentation m_presentation;
    ExplainInspectorContent* m_content;
};

// A scroll area without frame or background, for the sheets' columns.
QScrollArea* makeSheetScrollArea(QWidget* content, QWidget* parent);

} // namespace drovenkel

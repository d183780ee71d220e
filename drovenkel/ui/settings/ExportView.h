#pragma once

#include "export/ExportFormat.h"

#include <QAbstractButton>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
struct ExportResult;

// One report format to choose: its symbol, title and description.
class ExportFormatCard : public QAbstractButton {
    Q_OBJECT
public:
    ExportFormatCard(ExportFormat format, QWidget* parent = nullptr);
    ExportFormat format() const { return m_format; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExportFormat m_format;
    QString m_title, m_description;
};

// The analysis report as Markdown, JSON or CSV where the user chooses; it never leaves this
// computer.
class ExportView : public QWidget {
    Q_OBJECT
public:
    explicit ExportView(AppState& state, QWidget* parent = nullptr);

    ExportFormat selectedFormat() const { return m_format; }
    void selectFormat(ExportFormat format);
    QList<ExportFormatCard*> cards() const { return m_cards; }
    QPushButton* exportButton() const { return m_button; }
    bool isExporting() const { return m_exporting; }
    QString hintText() const;   // empty while hidden
    QString bannerText() const; // empty without a banner
    bool bannerIsFailure() const { return m_failed; }
    QStringList countTexts() const;

    void startExport();

private:
    void refresh();
    void finish(const ExportResult& result);

    AppState& m_state;
    ExportFormat m_format = ExportFormat::markdown;
    bool m_exporting = false;
    bool m_failed = false;
    QList<ExportFormatCard*> m_cards;
    QList<QLabel*> m_counts;
    QPushButton* m_button;
    QLabel* m_hint;
    QWidget* m_banner;
    QLabel* m_bannerTitle;
    QLabel* m_bannerText;
};

} // namespace drovenkel

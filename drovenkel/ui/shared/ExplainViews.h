#pragma once

#include "knowledge/ExplainPresentation.h"
#include "ui/shared/ExplainModel.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;

namespace drovenkel {

class IconView;

// A grade as a tinted capsule: an optional symbol and the label.
class ExplainGradeBadge : public QWidget {
    Q_OBJECT
public:
    explicit ExplainGradeBadge(const ExplainModel::Badge& badge, QWidget* parent = nullptr);
    const ExplainModel::Badge& badge() const { return m_badge; }
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ExplainModel::Badge m_badge;
    QString m_text;
};

// The round close button of the detail sheets.
class SheetCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SheetCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The head of an explanation: its symbol, the title, the three grades and the close button.
class ExplainHeader : public QWidget {
    Q_OBJECT
public:
    ExplainHeader(const ExplainPresentation& presentation, const QString& title, QWidget* parent = nullptr);
    SheetCloseButton* closeButton() const { return m_close; }
    QList<ExplainGradeBadge*> badges() const;
    QColor symbolColor() const;
    QString symbolResource() const;

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetCloseButton* m_close;
    IconView* m_icon;
};

// A quiet notice: a symbol and a looked-up text on a faint panel.
class ExplainBanner : public QWidget {
    Q_OBJECT
public:
    ExplainBanner(const QString& symbol, const QString& textKey, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
};

// One question, looked up, and its answer as given.
class ExplainQuestionRow : public QWidget {
    Q_OBJECT
public:
    ExplainQuestionRow(const QString& questionKey, const QString& answer, QWidget* parent = nullptr);
    QString questionKey() const { return m_key; }
    QString question() const;
    QString answer() const;

private:
    QString m_key;
    QLabel* m_question;
    QLabel* m_answer;
};

// A small upper-case caption over a part of a sheet.
QLabel* makeSheetSectionTitle(const QString& key, QWidget* parent = nullptr);

} // namespace drovenkel

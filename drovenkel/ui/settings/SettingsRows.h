#pragma once

#include "ui/settings/SettingsModel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QWidget>

class QLabel;

namespace drovenkel {

// A row that leads elsewhere: icon, title (looked up) over a subtitle (in words), chevron. The
// whole row is one button.
class SettingsNavRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsNavRow(const QString& icon, const QString& titleKey, const QString& subtitle, QWidget* parent = nullptr);
    QString titleText() const { return m_title; }
    QString subtitleText() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect subtitleRect(int width) const;
    QString m_icon, m_title, m_subtitle;
};

// A label and a value, the value column starting at the same place in every row.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const QString& label, const QString& value, QWidget* parent = nullptr);
    static constexpr int kLabelWidth = 160;
};

// A switch with a title over a hint.
class SettingsSwitch : public QWidget {
    Q_OBJECT
public:
    SettingsSwitch(const QString& titleKey, const QString& hintKey, bool small, QWidget* parent = nullptr);
    QCheckBox* box() const { return m_box; }

private:
    QCheckBox* m_box;
};

// The fixed text of a legal sheet; German in every language.
QString legalText(LegalContent content);

// The sheet with one legal text: title (looked up) and close button over the scrolling text.
class LegalTextView : public QDialog {
    Q_OBJECT
public:
    LegalTextView(LegalContent content, QWidget* parent = nullptr);
    QString titleText() const;
    QString bodyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_body;
};

} // namespace drovenkel

#pragma once

#include "core/DKIcon.h"
#include "core/Grades.h"
#include "state/AppSection.h"

#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace drovenkel {

class IconView;

// An empty state: a large faint icon, a title and a subtitle, centred in all the room given.
// The design icon wins over the symbol name; with neither, the question mark.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(std::optional<QString> symbol, std::optional<DKIcon> dkIcon, const QString& titleKey,
                   const QString& subtitleKey, QWidget* parent = nullptr);
    QString iconResource() const;
    QString titleText() const;
    QString subtitleText() const;
    // A title or subtitle already in words (a filled pattern), shown as given.
    void setTitleText(const QString& text);
    void setSubtitleText(const QString& text);

private:
    IconView* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// The stand-in of a section whose results are not there yet, with the section's icon.
EmptyStateView* makePlaceholderView(AppSection section, bool isLoading, QWidget* parent = nullptr);

// A panel: title (and subtitle) with an optional trailing header, then the content, on the
// panel colour with 14-point corners.
class PanelBox : public QWidget {
    Q_OBJECT
public:
    PanelBox(const QString& titleKey, const std::optional<QString>& subtitleKey, QWidget* content,
             QWidget* trailingHeader = nullptr, QWidget* parent = nullptr);
    // A subtitle already in words (a filled pattern), shown as given.
    void setSubtitleText(const QString& text);
    // A title already in words (a filled pattern), shown as given.
    void setTitleText(const QString& text);
    QString subtitleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_titles;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};

// The two shared button styles (drawn by the style sheet).
QPushButton* makeSecondaryButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makePrimarySmallButton(const QString& text, QWidget* parent = nullptr);
// A plain text button in a colour.
QPushButton* makePlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// An 8-point dot coloured by risk, read out as the risk's word.
class RiskDot : public QWidget {
    Q_OBJECT
public:
    explicit RiskDot(RiskLevel level, QWidget* parent = nullptr);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RiskLevel m_level;
};

// The head of an object's report: icon, title and subtitle as given (never looked up), and the
// path actions when the object has a location.
class DetailReportHeader : public QWidget {
    Q_OBJECT
public:
    DetailReportHeader(const QString& title, const QString& subtitle, DKIcon icon, const std::optional<QUrl>& url,
                       QWidget* parent = nullptr);
    bool hasPathActions() const { return m_hasPathActions; }

private:
    bool m_hasPathActions = false;
};

// A fact of a report: the label looked up, the value shown as given and selectable.
class DetailFactRow : public QWidget {
    Q_OBJECT
public:
    DetailFactRow(const QString& labelKey, const QString& value, QWidget* parent = nullptr);
    QString labelText() const;
    QString valueText() const;

private:
    QLabel* m_label;
    QLabel* m_value;
};

enum class DetailReportState { loading, empty, error };

// The state of a report that has nothing to show: progress, or an icon, with a title, an
// optional subtitle and a button only when both its title and its action are given.
class DetailReportStateView : public QWidget {
    Q_OBJECT
public:
    DetailReportStateView(DetailReportState state, const QString& titleKey, const std::optional<QString>& subtitleKey,
                          const std::optional<QString>& actionTitleKey, std::function<void()> action,
                          QWidget* parent = nullptr);
    QPushButton* actionButton() const { return m_button; }
    QString titleText() const;
    QLabel* subtitleLabel() const { return m_subtitle; }

private:
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace drovenkel

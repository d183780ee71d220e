#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace drovenkel {

class ElidedLabel;

// One chip of the path actions: a symbol, and its title while highlighted.
class PathChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit PathChip(QWidget* parent = nullptr);
    void setLook(const QString& symbol, const QString& title, const QColor& tint);
    bool isHighlighted() const;
    bool isHovered() const { return m_hovered; }
    void setForcedHighlight(bool on);
    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chip's look, for rows that draw their chips themselves (list delegates).
    static QFont chipFont();
    static QSize chipSize(const QFont& font, const QString& title, bool highlighted);
    static void paintChip(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& title,
                          const QColor& tint, bool highlighted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
    QColor m_tint;
    bool m_hovered = false;
    bool m_forced = false;
};

// Reveal in the file manager and copy the path. The copy chip confirms for 1.5 seconds; a
// failed reveal or copy is logged, never confirmed.
class PathActions : public QWidget {
    Q_OBJECT
public:
    PathActions(QString path, std::optional<QUrl> url = std::nullopt, QWidget* parent = nullptr);

    PathChip* revealChip() const { return m_reveal; }
    PathChip* copyChip() const { return m_copy; }
    bool isShowingCopied() const { return m_copied; }

    void reveal();
    void copy();

    // Shows an item in the file manager; false when nothing could show it. Tests replace it.
    using Revealer = std::function<bool(const QUrl& item)>;
    static void setRevealer(Revealer revealer);
    static bool revealInFileManager(const QUrl& item);
    // Reveals through the revealer in force and logs a failure; what the reveal chip does.
    static bool revealItem(const QUrl& item);
    // Puts the path on the clipboard; false (and logged) when the clipboard did not take it.
    static bool copyPath(const QString& path);

private:
    void refresh();

    QString m_path;
    std::optional<QUrl> m_url;
    PathChip* m_reveal;
    PathChip* m_copy;
    bool m_copied = false;
};

// A one-line path, shortened where it does not fit, with its path actions beside it.
class PathLabel : public QWidget {
    Q_OBJECT
public:
    PathLabel(QString path, const QFont& font, Qt::TextElideMode truncation = Qt::ElideMiddle, QWidget* parent = nullptr);
    QString displayedText() const;
    PathActions* actions() const { return m_actions; }

private:
    ElidedLabel* m_text;
    PathActions* m_actions;
};

} // namespace drovenkel

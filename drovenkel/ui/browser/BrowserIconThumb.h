#pragma once

#include <QIcon>
#include <QUrl>
#include <QWidget>
#include <optional>

namespace drovenkel {

// A browser's application icon in a small rounded square; the dimmed globe while there is
// none (no application found, or its icon could not be read).
class BrowserIconThumb : public QWidget {
    Q_OBJECT
public:
    BrowserIconThumb(QString bundleID, std::optional<QUrl> appURL, int size = 24, QWidget* parent = nullptr);
    bool hasIcon() const { return !m_icon.isNull(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_bundleID;
    std::optional<QUrl> m_appURL;
    int m_size;
    QIcon m_icon;
};

} // namespace drovenkel

#pragma once

#include "core/SimilarImageGroup.h"
#include "ui/design/SharedViews.h"
#include "ui/files/SimilarImagesModel.h"

#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;
class SymbolButton;

// A square thumbnail of an image file, decoded off the main thread; the "photo" placeholder
// while it loads and when the file cannot be decoded.
class ImageThumbnailView : public QWidget {
    Q_OBJECT
public:
    ImageThumbnailView(QUrl url, int size, QWidget* parent = nullptr);
    bool hasThumbnail() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    int m_size;
    QImage m_image;
};

// One picture of a group: thumbnail, name, size and date, path, open, show and move to the Trash.
class SimilarImageRow : public QWidget {
    Q_OBJECT
public:
    // With its group, the removal keeps at least one other picture of the group.
    SimilarImageRow(AppState& state, const SimilarImageEntry& entry, QWidget* parent = nullptr,
                    const SimilarImageGroup* group = nullptr);
    ImageThumbnailView* thumbnail() const { return m_thumbnail; }
    QAbstractButton* openButton() const { return m_open; }
    QAbstractButton* infoButton() const { return m_info; }
    CleanupActionButton* cleanupButton() const { return m_cleanup; }
    const SimilarImageEntry& entry() const { return m_entry; }

private:
    SimilarImageEntry m_entry;
    ImageThumbnailView* m_thumbnail;
    QAbstractButton* m_open;
    QAbstractButton* m_info;
    CleanupActionButton* m_cleanup;
};

// A group of similar pictures in a panel that collapses: the count, what it could free, the rows.
class SimilarImageGroupView : public PanelBox {
    Q_OBJECT
public:
    SimilarImageGroupView(AppState& state, const SimilarImageGroup& group, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void toggleExpanded();
    QList<SimilarImageRow*> rows() const;
    SymbolButton* toggleButton() const { return m_toggle; }

private:
    SimilarImageGroupView(AppState& state, const SimilarImageGroup& group, QWidget* content, SymbolButton* toggleButton,
                          QWidget* parent);
    void fill();

    AppState& m_state;
    SimilarImageGroup m_group;
    QWidget* m_content;
    SymbolButton* m_toggle;
    bool m_expanded = true;
};

// Similar pictures in a folder the user picks: the scan belongs to the state, so it outlives
// this screen, and a new screen shows its progress and groups.
class SimilarImagesView : public QWidget {
    Q_OBJECT
public:
    explicit SimilarImagesView(AppState& state, QWidget* parent = nullptr);

    const SimilarImagesModel::Screen& screen() const { return m_screen; }
    QAbstractButton* triggerButton() const { return m_trigger; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QList<SimilarImageGroupView*> groupViews() const;
    QString resultsText() const { return m_resultsText; }

    void chooseFolderAndScan();
    void cancelScan();
    void rebuild();

    // The folder panel; tests and the screenshot program replace it.
    using FolderPanel = std::function<std::optional<QUrl>(QWidget* parent)>;
    static void setFolderPanel(FolderPanel panel);

private:
    AppState& m_state;
    SimilarImagesModel::Screen m_screen;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QAbstractButton* m_trigger = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QString m_resultsText;
    bool m_pending = false;
    bool m_groupsPending = false;
};

} // namespace drovenkel

#pragma once

#include "platform/Date.h"
#include "ui/design/BannerStrip.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class QPushButton;
class QTimer;

namespace drovenkel {

class AppState;
struct SkippedDirectory;

// The results on screen are not fresh: their age (refreshed every minute) and a new scan,
// which cannot be started while a scan runs.
class CacheResultsBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit CacheResultsBanner(AppState& state, QWidget* parent = nullptr);
    QPushButton* rescanButton() const { return m_rescan; }
    void tick(Date now); // what the minute timer does
    // The clock the banner reads; tests pin it.
    static void setClock(std::function<Date()> clock);

private:
    void refresh();
    AppState& m_state;
    Date m_now;
    QPushButton* m_rescan;
    QTimer* m_timer;
};

// The last scan failed: the folder and why, in the window's language, until the next scan starts.
class ScanFailureBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit ScanFailureBanner(AppState& state, QWidget* parent = nullptr);

private:
    void refresh();
    AppState& m_state;
};

// The Trash holds data: how much, and a button that opens it (or says why it cannot).
class TrashInfoBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit TrashInfoBanner(AppState& state, QWidget* parent = nullptr);
    // False when the desktop has no program that shows the Trash or its folder.
    static bool openTrash();

private:
    void explainTrashNotOpened();
};

// Full Disk Access has no meaning on this platform: the banner renders nothing.
class FullDiskAccessBanner : public QWidget {
    Q_OBJECT
public:
    explicit FullDiskAccessBanner(bool showsGranted, QWidget* parent = nullptr);
};

// Folders the last scan could not read: how many, and how many for lack of permission.
class SkippedPathsBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit SkippedPathsBanner(AppState& state, QWidget* parent = nullptr);
    void showDetails();
    QPushButton* detailsButton() const { return m_details; }
    QPushButton* ignoreButton() const { return m_ignore; }

private:
    AppState& m_state;
    QPushButton* m_details;
    QPushButton* m_ignore;
};

// The explanation of the skipped folders, with the whole list on request (a list view: a scan
// of a large tree may skip thousands).
class SkippedPathsSheet : public QDialog {
    Q_OBJECT
public:
    SkippedPathsSheet(std::vector<SkippedDirectory> issues, QWidget* parent = nullptr);
    ~SkippedPathsSheet() override;
    bool showsDetails() const;
    QPushButton* detailsButton() const { return m_toggle; }
    QStringList lines() const; // the texts of the summary section, top to bottom
    class IssuesModel;
    IssuesModel* model() const { return m_model; }

private:
    std::vector<SkippedDirectory> m_issues;
    QPushButton* m_toggle;
    QWidget* m_details;
    QWidget* m_summary;
    IssuesModel* m_model;
};

// What the program could not keep of its own files (a file set aside, a file that cannot be
// written, a scan not saved in the history): every notice in one line, until dismissed.
class StorageNoticeBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit StorageNoticeBanner(AppState& state, QWidget* parent = nullptr);
    void refresh();

private:
    AppState& m_state;
};

} // namespace drovenkel

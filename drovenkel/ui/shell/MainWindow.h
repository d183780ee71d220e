#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QSplitter;
class QDialog;

namespace drovenkel {

class AppState;
class AppearanceController;
class DetailView;
class SidebarView;

// The main window: sidebar and detail pane side by side, back, forward and help in the
// toolbar, the scheduled-scan banner over the top edge, the first-run flow and the help as
// sheets. Both columns are built anew when the appearance or the language changes; the
// toolbar and open sheets stay.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr QSize kDefaultSize{1100, 700};
    static constexpr QSize kMinimumSize{960, 640};
    static constexpr int kSidebarMinimum = 230;
    static constexpr int kSidebarIdeal = 270;
    static constexpr int kSidebarMaximum = 320;

    SidebarView* sidebar() const { return m_sidebar; }
    DetailView* detail() const { return m_detail; }
    QAction* backAction() const { return m_back; }
    QAction* forwardAction() const { return m_forward; }
    QAction* helpAction() const { return m_help; }
    QWidget* scheduledScanBanner() const { return m_banner; }
    // The notices about the program's own files; null while there are none.
    QWidget* storageNoticeBanner() const { return m_noticeBanner; }
    QDialog* helpSheet() const { return m_helpSheet; }
    // The first-run flow's sheet while it is open; it opens once this window is shown.
    QDialog* onboardingSheet() const { return m_onboarding; }
    AppearanceController& appearance() const { return *m_appearance; }
    int columnsBuilt() const { return m_builds; }

    // Rebuilds both columns now (what an appearance or language change does).
    void rebuildColumns();

    // Before the window is first shown: puts it where it was left (maximised again if it was),
    // kept whole on a screen that is there now, else fits it to the screen it opens on. From then
    // on its placement is saved whenever it closes and when it goes away with the program.
    void restorePlacement();
    void savePlacement();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame the window manager draws around the window; a guess until it is known.
    QMargins frameOutline() const;
    // No minimum larger than the window's screen can hold.
    void fitMinimumToScreen();
    // Once the window manager has framed the window for the first time, the guessed frame gives
    // way to the real one: the window is kept whole on its screen.
    void fitFrameToScreen();
    void refreshToolbar();
    void refreshBanner();
    void refreshNoticeBanner();
    void refreshHelp();
    void refreshOnboarding();

    AppState& m_state;
    AppearanceController* m_appearance;
    QSplitter* m_split;
    SidebarView* m_sidebar = nullptr;
    DetailView* m_detail = nullptr;
    QAction* m_back;
    QAction* m_forward;
    QAction* m_help;
    QPointer<QWidget> m_banner;
    QPointer<QWidget> m_noticeBanner;
    QPointer<QDialog> m_helpSheet;
    QPointer<QDialog> m_onboarding;
    int m_builds = 0;
    bool m_placed = false;
    bool m_framePending = false;
    int m_noticeSubscription = 0;
};

} // namespace drovenkel

#include "ui/shell/MainWindow.h"

#include "platform/StorageNotices.h"
#include "state/AppState.h"
#include "ui/design/Banners.h"
#include "ui/design/Design.h"
#include "ui/design/Emblem.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/shell/AppearanceController.h"
#include "ui/shell/QtTranslations.h"
#include "ui/shell/DetailView.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/SidebarView.h"
#include "ui/shell/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTransform>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {

// A sheet over the window. One that may not be dismissed ignores Esc and the close button:
// only its own completion closes it.
class Sheet : public QDialog {
public:
    Sheet(QWidget* parent, bool dismissable) : QDialog(parent), m_dismissable(dismissable)
    {
        setWindowModality(Qt::WindowModal);
        if (!dismissable) {
            setWindowFlag(Qt::WindowCloseButtonHint, false);
            QCoreApplication::instance()->installEventFilter(this);
        }
        // It stays centred over the window while the window settles (a window manager that
        // maximises it after it was mapped) or is moved.
        parent->window()->installEventFilter(this);
    }
    void finish() { QDialog::done(Accepted); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        settle();
    }
    // Its size can settle only after it was shown (layout, the window manager's frame), and a
    // window manager may place it by a rule of its own when it maps it: while the sheet and its
    // window settle, it goes back over the window's centre.
    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        if (isVisible())
            centre();
    }
    void moveEvent(QMoveEvent* event) override
    {
        QDialog::moveEvent(event);
        // Bounded, so that a window manager insisting on its own place wins.
        if (isVisible() && m_settling.isValid() && m_settling.elapsed() < kSettleMs && m_recentres < kMaxRecentres
            && centre())
            ++m_recentres;
    }
    void reject() override
    {
        if (m_dismissable)
            QDialog::reject();
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Only the user's own close is refused; the application closing its windows to quit
        // must not be held up by a sheet that cannot be dismissed.
        if (m_dismissable)
            QDialog::closeEvent(e);
        else if (m_quitting)
            QDialog::done(Rejected); // not through reject(), which this sheet refuses
        else
            e->ignore();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            m_quitting = true;
        else if (parentWidget() && watched == parentWidget()->window() && isVisible()
                 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            settle();
        return QDialog::eventFilter(watched, event);
    }

private:
    // Moves it over the window's centre; false when it was there already.
    bool centre()
    {
        const QWidget* over = parentWidget()->window();
        QRect frame = outline(this);
        frame.moveCenter(outline(over).center());
        if (const QScreen* screen = over->screen()) {
            // Whole on the screen, its title bar first.
            const QRect room = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
            frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
        }
        if (frame.topLeft() == frameGeometry().topLeft())
            return false;
        move(frame.topLeft());
        return true;
    }
    // The frame as the window manager draws it; while it reparents a window, X reports a frame of
    // 1 × 1, and a sheet centred by that size would hang off to the lower right.
    static QRect outline(const QWidget* window)
    {
        const QRect frame = window->frameGeometry();
        return QRect(frame.topLeft(), frame.size().expandedTo(window->size()));
    }
    void settle()
    {
        m_settling.start();
        m_recentres = 0;
        centre();
    }

    static constexpr qint64 kSettleMs = 5000;
    static constexpr int kMaxRecentres = 4;
    bool m_dismissable;
    bool m_quitting = false;
    QElapsedTimer m_settling;
    int m_recentres = 0;
};

// Before the window manager has framed the window: about a title bar and thin borders.
constexpr QMargins kFrameGuess{4, 40, 4, 4};

// Platforms without a window manager (offscreen, minimal) frame nothing, and take no new size
// limits once the window exists.
bool framedByWindowManager()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QIcon toolbarIcon(DKIcon icon, qreal rotation)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0})
        for (const auto& [mode, color] : {std::pair{QIcon::Normal, Design::color(R::text)},
                                          std::pair{QIcon::Disabled, Design::color(R::muted, 0.45)}}) {
            QPixmap pm = Icons::pixmap(IconTable::resourcePath(icon), QSize(18, 18), color, dpr);
            if (rotation != 0) {
                pm = pm.transformed(QTransform().rotate(rotation), Qt::SmoothTransformation);
                pm.setDevicePixelRatio(dpr);
            }
            result.addPixmap(pm, mode);
        }
    return result;
}

} // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), m_state(state)
{
    ScreenRegistry::registerBuiltScreens();
    m_appearance = new AppearanceController(state, this);
    new QtTranslations(state, this);
    setWindowTitle(QStringLiteral("Drovenkel"));
    setWindowIcon(QIcon(QPixmap::fromImage(Emblem::appIcon(256, Design::color(R::signal), Design::color(R::signalDeep)))));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    setUnifiedTitleAndToolBarOnMac(true);

    auto* toolbar = new QToolBar(this);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(18, 18));
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolbar);
    m_back = toolbar->addAction(QString());
    m_forward = toolbar->addAction(QString());
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    m_help = toolbar->addAction(QString());
    // Reached with Tab like every other control (a click leaves the focus where it was).
    for (QAction* action : {m_back, m_forward, m_help})
        if (QWidget* button = toolbar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    m_back->setShortcuts({QKeySequence::Back, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)});
    m_forward->setShortcuts({QKeySequence::Forward, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)});
    m_help->setShortcuts({QKeySequence::HelpContents, QKeySequence(Qt::CTRL | Qt::Key_Question)});
    connect(m_back, &QAction::triggered, this, [this] { m_state.goBack(); });
    connect(m_forward, &QAction::triggered, this, [this] { m_state.goForward(); });
    connect(m_help, &QAction::triggered, this, [this] {
        m_state.setHelpQuery(std::nullopt);
        m_state.setIsHelpPresented(true);
    });

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, central);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    column->addWidget(m_split);
    setCentralWidget(central);

    rebuildColumns();
    m_split->setSizes({kSidebarIdeal, kDefaultSize.width() - kSidebarIdeal});

    const auto& nav = state.navigation();
    connect(&nav, &NavigationCoordinator::backStackChanged, this, &MainWindow::refreshToolbar);
    connect(&nav, &NavigationCoordinator::forwardStackChanged, this, &MainWindow::refreshToolbar);
    connect(m_appearance, &AppearanceController::applied, this, [this] {
        refreshToolbar();
        rebuildColumns();
    });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::pendingBackgroundScan || f == F::scanPhase || f == F::activeScanRunID)
            refreshBanner();
        else if (f == F::isHelpPresented)
            refreshHelp();
        else if (f == F::hasCompletedOnboarding)
            refreshOnboarding();
        else if (f == F::storageNotices)
            refreshNoticeBanner();
    });
    // The stores post from their own threads; each notice is taken in on this one.
    m_noticeSubscription = StorageNotices::subscribe([this] {
        QMetaObject::invokeMethod(this, [this] { m_state.collectStorageNotices(); }, Qt::QueuedConnection);
    });
    m_state.collectStorageNotices();
    refreshNoticeBanner();
    refreshToolbar();
    refreshBanner();
    refreshHelp();
    // The first-run flow waits for showEvent: a sheet opened before this window exists is
    // no child of it for the window manager and can end up behind it.
}

MainWindow::~MainWindow()
{
    StorageNotices::unsubscribe(m_noticeSubscription);
    savePlacement(); // the program ends: the window's last placement is kept
}

QMargins MainWindow::frameOutline() const
{
    // Known once the window manager has mapped and framed the window.
    if (!isVisible() || !windowHandle() || !windowHandle()->isExposed() || !frameGeometry().contains(geometry()))
        return kFrameGuess;
    const QRect frame = frameGeometry(), inside = geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

void MainWindow::fitMinimumToScreen()
{
    if (const QScreen* on = screen()) {
        const QSize minimum = WindowPlacement::minimumOn(on->availableGeometry(), frameOutline(), kMinimumSize);
        if (minimumSize() != minimum)
            setMinimumSize(minimum);
    }
}

void MainWindow::fitFrameToScreen()
{
    if (!m_framePending || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        || frameGeometry() == geometry() || !frameGeometry().contains(geometry()))
        return; // not framed yet (while the window manager takes it in, X reports a frame of 1 × 1)
    m_framePending = false;
    fitMinimumToScreen();
    const QScreen* on = screen();
    if (!on)
        return;
    const auto placement = WindowPlacement::choose(WindowPlacement::Placement{geometry(), false}, {on->availableGeometry()}, 0,
                                                   frameOutline(), {kDefaultSize, kMinimumSize});
    if (placement.geometry != geometry())
        setGeometry(placement.geometry);
}

void MainWindow::restorePlacement()
{
    if (m_placed)
        return;
    m_placed = true;
    m_framePending = framedByWindowManager();
    std::vector<QRect> screens;
    size_t openOn = 0;
    const QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s == current)
            openOn = screens.size();
        screens.push_back(s->availableGeometry());
    }
    if (screens.empty())
        return;
    const QMargins frame = frameOutline();
    const auto placement = WindowPlacement::choose(WindowPlacement::load(m_state.defaults()), screens, openOn, frame,
                                                   {kDefaultSize, kMinimumSize});
    QRect on = screens[openOn];
    for (const QRect& area : screens)
        if (area.contains(placement.geometry.center()))
            on = area;
    setMinimumSize(WindowPlacement::minimumOn(on, frame, kMinimumSize));
    setGeometry(placement.geometry);
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::savePlacement()
{
    if (!m_placed)
        return;
    const bool maximized = isMaximized();
    const QRect normal = maximized ? normalGeometry() : geometry();
    if (normal.isValid())
        WindowPlacement::save(m_state.defaults(), {normal, maximized});
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    savePlacement();
    QMainWindow::closeEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The frame is known now, or the window went to another screen.
    if (m_placed && framedByWindowManager()) {
        fitMinimumToScreen();
        fitFrameToScreen();
    }
}

bool MainWindow::event(QEvent* event)
{
    // The window manager frames the window around its mapping, which moves nothing: the first
    // paint and the activation come after it.
    if (m_framePending && (event->type() == QEvent::Paint || event->type() == QEvent::WindowActivate))
        QMetaObject::invokeMethod(this, &MainWindow::fitFrameToScreen, Qt::QueuedConnection);
    return QMainWindow::event(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (m_placed)
        fitFrameToScreen();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Queued, so the window is mapped before its sheet asks to be placed over it.
    QMetaObject::invokeMethod(this, &MainWindow::refreshOnboarding, Qt::QueuedConnection);
}

void MainWindow::rebuildColumns()
{
    // New widgets for both columns: every colour, font and text is looked up again.
    const QList<int> sizes = m_split->sizes();
    if (m_sidebar)
        m_sidebar->deleteLater();
    if (m_detail)
        m_detail->deleteLater();
    m_sidebar = new SidebarView(m_state);
    m_sidebar->setMinimumWidth(kSidebarMinimum);
    m_sidebar->setMaximumWidth(kSidebarMaximum);
    m_detail = new DetailView(m_state);
    m_split->insertWidget(0, m_sidebar);
    m_split->insertWidget(1, m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    if (sizes.size() >= 2 && sizes[0] > 0)
        m_split->setSizes({sizes[0], sizes[1]});
    ++m_builds;
}

void MainWindow::refreshToolbar()
{
    m_back->setIcon(toolbarIcon(DKIcon::chevronRight, 180));
    m_forward->setIcon(toolbarIcon(DKIcon::chevronRight, 0));
    m_help->setIcon(toolbarIcon(DKIcon::info, 0));
    m_back->setText(UiText::t("navigation.back"));
    m_back->setToolTip(UiText::t("navigation.back.help"));
    m_forward->setText(UiText::t("navigation.forward"));
    m_forward->setToolTip(UiText::t("navigation.forward.help"));
    m_help->setText(UiText::t("help.open"));
    m_help->setToolTip(UiText::t("help.open"));
    m_back->setEnabled(m_state.navigation().canGoBack());
    m_forward->setEnabled(m_state.navigation().canGoForward());
}

void MainWindow::refreshBanner()
{
    const bool show = m_state.pendingBackgroundScan() && !m_state.isScanning();
    const auto* factory = ScreenRegistry::scheduledScanBanner();
    if (!show || !factory) {
        if (m_banner)
            m_banner->deleteLater();
        m_banner = nullptr;
        return;
    }
    if (m_banner)
        return;
    // Above the columns rather than over them, so it never hides the header's title or the
    // sidebar's top.
    m_banner = (*factory)(m_state, centralWidget());
    m_banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(0, m_banner);
    if (!Design::reduceMotion()) {
        // Opens downwards from the top edge.
        auto* slide = new QPropertyAnimation(m_banner, "maximumHeight", m_banner);
        slide->setDuration(300);
        slide->setStartValue(0);
        slide->setEndValue(m_banner->sizeHint().height());
        slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(slide, &QAbstractAnimation::finished, m_banner, [banner = m_banner] { banner->setMaximumHeight(QWIDGETSIZE_MAX); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void MainWindow::refreshNoticeBanner()
{
    if (m_state.storageNotices().empty()) {
        if (m_noticeBanner)
            m_noticeBanner->deleteLater();
        m_noticeBanner = nullptr;
        return;
    }
    if (m_noticeBanner) {
        static_cast<StorageNoticeBanner*>(m_noticeBanner.data())->refresh();
        return;
    }
    m_noticeBanner = new StorageNoticeBanner(m_state, centralWidget());
    m_noticeBanner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(0, m_noticeBanner);
}

void MainWindow::refreshHelp()
{
    if (!m_state.isHelpPresented()) {
        if (m_helpSheet)
            m_helpSheet->close();
        return;
    }
    if (m_helpSheet)
        return; // already open: stays open
    auto* sheet = new Sheet(this, true);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(UiText::t("help.title"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    // The help brings its own header with the close button.
    sheet->resize(680, 600);
    if (const auto* factory = ScreenRegistry::help())
        column->addWidget((*factory)(m_state, sheet), 1);
    // Closing the sheet in any way clears the flag.
    connect(sheet, &QDialog::finished, this, [this] { m_state.setIsHelpPresented(false); });
    m_helpSheet = sheet;
    // The size limits reach the dialog before its window exists, not through the platform after.
    column->activate();
    sheet->open();
}

void MainWindow::refreshOnboarding()
{
    const auto* factory = ScreenRegistry::onboarding();
    if (m_state.hasCompletedOnboarding()) {
        if (m_onboarding)
            static_cast<Sheet*>(m_onboarding.data())->finish();
        return;
    }
    if (!factory || m_onboarding || !isVisible())
        return; // not built yet, already open, or waiting for this window to be shown
    auto* sheet = new Sheet(this, false);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget((*factory)(m_state, [this] { m_state.setHasCompletedOnboarding(true); }, sheet));
    m_onboarding = sheet;
    column->activate();
    sheet->open();
    sheet->activateWindow();
}

} // namespace drovenkel

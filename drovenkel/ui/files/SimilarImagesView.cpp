/*
 * Draws the similar-images screen: a folder choice that starts a scan, its progress, and the
 * groups found with an action for each picture. SimilarImagesView listens to AppState, gathers
 * changes into one rebuild per event loop pass, and takes a Screen from SimilarImagesModel to
 * decide what to show. While a scan merely advances, it updates the existing bar and text;
 * otherwise it replaces the whole content widget. Each group becomes a SimilarImageGroupView,
 * which creates a SimilarImageRow per picture when open, and each row holds an ImageThumbnailView
 * and a clean-up button.
 */
#include "ui/files/SimilarImagesView.h"

#include "l10n/L10n.h"
#include "platform/DefaultApplication.h"
#include "platform/ThumbnailLoader.h"
#include "state/AppState.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SymbolButton.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FileScreenParts.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using UiText::t;

namespace {

// Holds the replaceable folder chooser. It is returned by reference so that setFolderPanel can
// assign to it, and it is created on first use, which avoids any dependence on static
// initialisation order.
SimilarImagesView::FolderPanel& folderPanel()
{
    static SimilarImagesView::FolderPanel p;
    return p;
}

// Asks the replacement chooser if one is set, otherwise shows a dialog that starts in the home
// folder. exec() keeps a nested event loop running until the dialog closes, so state changes can
// still arrive meanwhile. Cancelling and an empty selection both give nullopt.
std::optional<QUrl> askForFolder(QWidget* parent)
{
    if (folderPanel())
        return folderPanel()(parent);
    QFileDialog dialog(parent, t("similarimages.panel.message"), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, t("similarimages.panel.prompt"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().front();
}

// The place a moved picture is recorded under in the clean-up protocol.
const QString kSimilarImagesID = QStringLiteral("similarImages");

} // namespace

// ---------------------------------------------------------------- thumbnail

ImageThumbnailView::ImageThumbnailView(QUrl url, int size, QWidget* parent) : QWidget(parent), m_url(std::move(url)), m_size(size)
{
    setFixedSize(size, size);
    // Decoded at twice the shown size by the shared loader (four decodes at most, cached); a
    // view that goes away cancels its request.
    ThumbnailLoader::shared().request(m_url.toLocalFile(), QSize(size * 2, size * 2), this, [this](const QImage& image) {
        // A null image leaves m_image as it was, so the placeholder icon stays in view.
        if (image.isNull())
            return;
        m_image = image;
        update();
    });
}

// Paints the picture, or a panel with a faint icon as long as there is none. The rounded clip is
// set first because it has to cut both.
void ImageThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    p.setClipPath(clip);
    if (!m_image.isNull()) {
        // Scaled to fill the square, centred.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // A 144 by 96 picture in a 72 square is scaled to 108 by 72, which puts the target's left
        // edge at (72 - 108) / 2 = -18. The clip then takes 18 off either side and the picture is
        // not distorted.
        const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, m_image);
        return;
    }
    p.fillRect(rect(), Design::color(R::panel));
    // The icon takes 30 percent of the side: 21.6 in a 72 square, with a margin of 25.2 all round.
    const double icon = m_size * 0.3;
    Icons::paint(p, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), IconTable::resourcePath(DKIcon::photo),
                 Design::color(R::muted, 0.4));
}

// ---------------------------------------------------------------- row

SimilarImageRow::SimilarImageRow(AppState& state, const SimilarImageEntry& entry, QWidget* parent,
                                 const SimilarImageGroup* group)
    : QWidget(parent), m_entry(entry)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    m_thumbnail = new ImageThumbnailView(entry.url, 72, this);
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    const QString name = entry.url.fileName();
    auto* nameLabel = new ElidedLabel(name, Qt::ElideMiddle, Design::color(R::text), this);
    nameLabel->setFont(Typography::brandBody(12, QFont::Medium));
    column->addWidget(nameLabel);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(8);
    const QString size = UiText::bytes(entry.fileSize);
    facts->addWidget(UiText::label(size, Typography::brandBody(11), R::muted, 1.0, this));
    facts->addWidget(UiText::label(L10n::abbreviatedDate(entry.contentModificationDate, UiText::locale()), Typography::brandBody(11),
                                   R::muted, 1.0, this));
    facts->addStretch(1);
    column->addLayout(facts);
    const QString path = entry.url.toLocalFile();
    auto* pathLabel = new ElidedLabel(path, Qt::ElideMiddle, Design::color(R::muted), this);
    pathLabel->setFont(Typography::brandMono(10));
    column->addSpacing(2);
    column->addWidget(pathLabel);
    column->addSpacing(2);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    actions->addWidget(new PathActions(path, entry.url, this));
    auto* openButton = makeSecondaryButton(t("similarimages.action.open"), this);
    openButton->setFont(Typography::brandBody(10));
    m_open = openButton;
    actions->addWidget(openButton);
    m_info = makePlainButton(t("similarimages.action.info"), Typography::brandBody(10), Design::color(R::muted), this);
    actions->addWidget(m_info);
    actions->addStretch(1);
    column->addLayout(actions);
    row->addLayout(column, 1);
    // With a group, the item carries the other pictures as copies that must still be there. A row
    // built without one gets a plain item with the same URL, size, purpose and identity. The group
    // is read here and not kept, so it need not outlive the constructor.
    const CleanupItem item = group ? SimilarImagesModel::cleanupItem(*group, entry)
                                   : CleanupItem(entry.url, entry.fileSize, PathGuard::Purpose::general, entry.identity);
    m_cleanup = new CleanupActionButton(state, {t("In Papierkorb"), {item}, kSimilarImagesID, kSimilarImagesID, name, std::nullopt, false}, this);
    row->addWidget(m_cleanup, 0, Qt::AlignTop);
    // What the move did goes under the file's lines, not beside the button, where it took
    // their room.
    m_cleanup->placeOutcomeIn(column);
    setAccessibleName(name + QStringLiteral(", ") + size);

    // The click handlers get their own copy of the URL, since entry is a reference that may be
    // gone by the time a button is pressed.
    const QUrl url = entry.url;
    connect(m_open, &QAbstractButton::clicked, this, [url] { openWithDefaultApplication(url); });
    connect(m_info, &QAbstractButton::clicked, this, [this, url] {
        PathActions::revealItem(url);
        // The file is revealed first and opened 300 ms later. The timer is bound to this row, so
        // if the row is destroyed in between, the file is not opened.
        QTimer::singleShot(300, this, [url] { openWithDefaultApplication(url); });
    });
}

// ---------------------------------------------------------------- group

SimilarImageGroupView::SimilarImageGroupView(AppState& state, const SimilarImageGroup& group, QWidget* parent)
    : SimilarImageGroupView(state, group, new QWidget,
                            new SymbolButton(QStringLiteral("chevron.up"), 11, Design::color(R::muted), QString()), parent)
{
}

// The public constructor creates the content widget and the toggle and delegates here. That way
// both exist before the PanelBox base is built, which needs them as arguments, and the same
// pointers can be kept as members.
SimilarImageGroupView::SimilarImageGroupView(AppState& state, const SimilarImageGroup& group, QWidget* content,
                                             SymbolButton* toggleButton, QWidget* parent)
    : PanelBox(QString(), std::nullopt, content, toggleButton, parent), m_state(state), m_group(group), m_content(content),
      m_toggle(toggleButton)
{
    setTitleText(L10n::text(QStringLiteral("similarimages.group.members"), L10n::bundle(UiText::locale()),
                            {L10nArg(qint64(group.members().size()))}));
    setSubtitleText(L10n::text(QStringLiteral("similarimages.group.savings"), L10n::bundle(UiText::locale()),
                               {L10nArg(UiText::bytes(group.potentialSavingsBytes()))}));
    m_toggle->setFixedSize(24, 24);
    connect(m_toggle, &QAbstractButton::clicked, this, &SimilarImageGroupView::toggleExpanded);
    // This layout has to be installed before fill() runs, because fill() fetches it from m_content
    // and casts it to QVBoxLayout.
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    fill();
}

// Flips the state and lets fill() bring the symbol, the accessible name and the rows into line
// with it.
void SimilarImageGroupView::toggleExpanded()
{
    m_expanded = !m_expanded;
    fill();
}

// Finds the rows by searching the content widget, so a collapsed group gives an empty list.
QList<SimilarImageRow*> SimilarImageGroupView::rows() const { return m_content->findChildren<SimilarImageRow*>(); }

// Rebuilds the group for its current state. The old rows and dividers go in either case, and new
// ones are created only when it is open, so a closed group holds no thumbnails and opening it
// requests them again.
void SimilarImageGroupView::fill()
{
    m_toggle->setSymbol(QString::fromLatin1(m_expanded ? "chevron.up" : "chevron.down"));
    m_toggle->setAccessibleName(t(m_expanded ? "Zuklappen" : "Aufklappen"));
    m_toggle->setToolTip(m_toggle->accessibleName());
    // The cast relies on the constructor having given m_content a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    // Only the toggle calls this, never a row: the rows can go at once.
    while (QLayoutItem* item = column->takeAt(0)) {
        // takeAt hands over the layout item but not the widget in it, so both are deleted, the
        // widget first while the item can still name it.
        delete item->widget();
        delete item;
    }
    m_content->setVisible(m_expanded);
    if (!m_expanded)
        return;
    const auto& members = m_group.members();
    for (size_t i = 0; i < members.size(); ++i) {
        column->addWidget(new SimilarImageRow(m_state, members[i], m_content, &m_group));
        // A divider follows every row but the last: three pictures give three rows and two lines.
        // Writing i + 1 < size() rather than i < size() - 1 avoids an unsigned wrap at zero.
        if (i + 1 < members.size()) {
            auto* line = new TintedPanel(R::divider, 1.0, 0, m_content);
            line->setFixedHeight(1);
            column->addWidget(line);
        }
    }
}

// ---------------------------------------------------------------- screen

void SimilarImagesView::setFolderPanel(FolderPanel panel) { folderPanel() = std::move(panel); }

SimilarImagesView::SimilarImagesView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // Other fields of the state do not concern this screen and must not cost a rebuild.
        if (f != F::similarImageGroups && f != F::similarImagesHasRun && f != F::similarImagesProgress
            && f != F::isScanningSimilarImages)
            return;
        if (m_pending)
            return;
        // A scan can change several fields in a row. The first change sets the flag and queues a
        // zero timer, later ones return early, and the rebuild then sees all of them together,
        // after the state's signal has returned.
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            // If a rebuild has cleared the flag before the timer fires, there is nothing left to
            // do.
            if (m_pending)
                rebuild();
        });
    });
    rebuild();
}

// Searches the current content alone, so group views of a replaced content that still await
// deletion are not returned.
QList<SimilarImageGroupView*> SimilarImagesView::groupViews() const
{
    return m_content ? m_content->findChildren<SimilarImageGroupView*>() : QList<SimilarImageGroupView*>{};
}

// Starts a scan for a chosen local folder. Cancelling the dialog, or a URL that is not a local
// file, leaves the state and the results shown as they are.
void SimilarImagesView::chooseFolderAndScan()
{
    const std::optional<QUrl> folder = askForFolder(window());
    if (folder && folder->isLocalFile())
        m_state.startSimilarImagesScan(*folder);
}

// Passes the request on and changes nothing here; the screen follows once the state reports its
// fields as changed.
void SimilarImagesView::cancelScan() { m_state.cancelSimilarImagesScan(); }

// Brings the screen in line with the state, either by moving the progress display or by building
// new content. New content also means new group views, so which groups were open or closed is not
// carried over.
void SimilarImagesView::rebuild()
{
    // Cleared first, so that a change arriving from here on queues a rebuild of its own.
    m_pending = false;
    const SimilarImagesModel::Screen next = SimilarImagesModel::make(m_state);
    // Progress alone moves the bar; the rest of the screen, and the groups' open or closed
    // state, stay as they are.
    if (m_content && next.isScanning && m_screen.isScanning && next.hasProgress == m_screen.hasProgress
        && next.results == m_screen.results) {
        // hasProgress has to match for this short way: the bar of the walking stage has the range
        // 0 to 0, and setting a value would not end its busy display. The switch to real progress
        // therefore goes through a full build.
        m_screen = next;
        if (auto* bar = m_content->findChild<QProgressBar*>(QStringLiteral("similarProgress")))
            bar->setValue(int(next.fraction * 1000));
        if (auto* text = m_content->findChild<QLabel*>(QStringLiteral("similarProgressText")))
            text->setText(next.progressText);
        return;
    }
    m_screen = next;
    // The old content is hidden and taken out of the layout at once, but deleted later from the
    // event loop, so events still under way in its widgets can finish.
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    // Both pointers lead into the old content. One of them is set again below, depending on
    // whether a scan runs, and the other stays null.
    m_trigger = m_cancel = nullptr;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* notice = new TintedPanel(R::success, 0.08, 8, content);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->setSpacing(8);
    noticeRow->addWidget(new IconView(DKIcon::shield, 14, Design::color(R::success), notice), 0, Qt::AlignTop);
    noticeRow->addWidget(wrappedLabel(t("similarimages.privacy.notice"), Typography::brandBody(11), R::muted, 1.0, 3, notice), 1);
    column->addWidget(notice);

    auto* trigger = new QWidget;
    auto* triggerColumn = new QVBoxLayout(trigger);
    triggerColumn->setContentsMargins(0, 0, 0, 0);
    triggerColumn->setSpacing(10);
    // The choose button and the progress display with its cancel button exclude each other, so no
    // second scan can be started from here while one runs.
    if (!m_screen.isScanning) {
        auto* button = makePrimarySmallButton(t("similarimages.trigger.button"), trigger);
        connect(button, &QPushButton::clicked, this, &SimilarImagesView::chooseFolderAndScan);
        m_trigger = button;
        triggerColumn->addWidget(button, 0, Qt::AlignLeft);
    } else {
        auto* bar = new QProgressBar(trigger);
        // The short way at the top finds the bar and its text by these object names. If a name
        // changes in one place only, the display stops moving during a scan.
        bar->setObjectName(QStringLiteral("similarProgress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        if (m_screen.hasProgress) {
            // The bar counts in thousandths, and the conversion to int cuts off the rest: a
            // fraction of 0.4257 shows as 425. The update at the top must use the same scale.
            bar->setRange(0, 1000);
            bar->setValue(int(m_screen.fraction * 1000));
        } else {
            bar->setRange(0, 0); // still walking the folder
        }
        triggerColumn->addWidget(bar);
        auto* text = UiText::label(m_screen.hasProgress ? m_screen.progressText : t("similarimages.progress.walking"),
                                   Typography::brandBody(11), R::muted, 1.0, trigger);
        text->setObjectName(QStringLiteral("similarProgressText"));
        triggerColumn->addWidget(text);
        m_cancel = makePlainButton(t("similarimages.cancel"), Typography::brandBody(11), Design::color(R::warning), trigger);
        connect(m_cancel, &QAbstractButton::clicked, this, &SimilarImagesView::cancelScan);
        triggerColumn->addWidget(m_cancel, 0, Qt::AlignLeft);
    }
    // The hint about choosing a folder is left out while a scan runs, as the button it belongs to
    // is not there then.
    column->addWidget(new PanelBox(QStringLiteral("similarimages.trigger.title"),
                                   m_screen.isScanning ? std::nullopt : std::optional<QString>(QStringLiteral("similarimages.trigger.hint")),
                                   trigger, nullptr, content));

    // Builds the box shared by the states without groups; they differ in title, detail and title
    // colour. The caller still has to add the returned panel to the column.
    const auto card = [content](const QString& title, const QString& detail, R titleRole) {
        auto* panel = new TintedPanel(R::panel, 1.0, 14, content);
        auto* c = new QVBoxLayout(panel);
        c->setContentsMargins(18, 18, 18, 18);
        c->setSpacing(6);
        c->addWidget(UiText::label(title, Typography::brandBody(13, QFont::DemiBold), titleRole, 1.0, panel));
        c->addWidget(wrappedLabel(detail, Typography::brandBody(11), R::muted, 1.0, 4, panel));
        return panel;
    };
    using Res = SimilarImagesModel::Results;
    // Emptied first because the state before any scan sets no text, and the previous one would
    // otherwise remain.
    m_resultsText.clear();
    switch (m_screen.results) {
    case Res::none: break;
    case Res::scanning:
        m_resultsText = t("similarimages.results.running");
        column->addWidget(card(m_resultsText, t("similarimages.results.running.hint"), R::text));
        break;
    case Res::noGroups:
        m_resultsText = t("similarimages.results.empty");
        column->addWidget(card(m_resultsText, t("similarimages.results.empty.hint"), R::text));
        break;
    case Res::cancelled:
        m_resultsText = t("similarimages.results.cancelled");
        column->addWidget(card(m_resultsText, t("similarimages.results.cancelled.hint"), R::text));
        break;
    case Res::failed:
        m_resultsText = t("similarimages.results.failed");
        // The detail is the failure's own message from the model, where the other states have a
        // fixed hint.
        column->addWidget(card(m_resultsText, m_screen.failure, R::danger));
        break;
    case Res::groups: {
        auto* hint = new TintedPanel(R::accent, 0.06, 8, content);
        auto* hintRow = new QHBoxLayout(hint);
        hintRow->setContentsMargins(10, 10, 10, 10);
        hintRow->setSpacing(8);
        hintRow->addWidget(new IconView(DKIcon::info, 12, Design::color(R::accent), hint), 0, Qt::AlignTop);
        m_resultsText = t("similarimages.results.duplicates.hint");
        hintRow->addWidget(wrappedLabel(m_resultsText, Typography::brandBody(11), R::muted, 1.0, 3, hint), 1);
        column->addWidget(hint);
        auto* groups = new QVBoxLayout;
        groups->setSpacing(12);
        // Views are created in the order in which the state lists its groups, each with content as
        // parent, so they go when the content is replaced.
        for (const auto& g : m_state.similarImageGroups())
            groups->addWidget(new SimilarImageGroupView(m_state, g, content));
        column->addLayout(groups);
        break;
    }
    }
    // The model fills notes only for a scan that ended as done, so they stand below the groups or
    // below the card for no groups, not beside a failed or cancelled result.
    for (const QString& note : m_screen.notes)
        column->addWidget(wrappedLabel(note, Typography::brandBody(11), R::warning, 1.0, 3, content));
    // The stretch takes up spare height, so short content stays at the top.
    column->addStretch(1);
    // Set only once the content is complete; from here on groupViews() and the short way for
    // progress search the new widget.
    m_content = content;
    m_column->addWidget(content);
}

} // namespace drovenkel

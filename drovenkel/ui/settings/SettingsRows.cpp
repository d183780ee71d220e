/*
 * Provides the building blocks of the settings screens: a clickable navigation row, a label with
 * its value, a check box with a hint, and a dialog for the legal texts. The navigation row paints
 * itself, so its measuring and painting code must agree on the same distances, while the others
 * are composed of standard widgets in layouts. The legal texts are assembled once, partly from
 * embedded licence resources, and then handed to each dialog that asks for them.
 */
#include "ui/settings/SettingsRows.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// ---------------------------------------------------------------- SettingsNavRow

namespace {
// Pixel sizes shared by measuring and painting. Text starts at 22 + 12 = 34 and ends 12 + 12 = 24
// before the right edge; a change to one of them moves both calculations together.
constexpr int kIconBox = 22;
constexpr int kGap = 12;
constexpr int kChevron = 12;
constexpr int kInset = 4;
} // namespace

SettingsNavRow::SettingsNavRow(const QString& icon, const QString& titleKey, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_title(UiText::t(titleKey)), m_subtitle(subtitle)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row paints its text by hand, so assistive tools learn it only from this name.
    setAccessibleName(m_title + QStringLiteral(", ") + m_subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The subtitle is expected in finished words, while the title was translated once in the
// constructor and stays.
void SettingsNavRow::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    setAccessibleName(m_title + QStringLiteral(", ") + m_subtitle);
    // The new text may wrap to a different number of lines, so the layout has to ask for the
    // height again; update() alone would only repaint in the old space.
    updateGeometry();
    update();
}

QRect SettingsNavRow::subtitleRect(int width) const
{
    const int left = kIconBox + kGap;
    // A width of 360 leaves 360 - 34 - 24 = 302 for text. The floor of 40 keeps the wrapping
    // meaningful when a layout asks about a very small width.
    const int textWidth = std::max(40, width - left - kGap - kChevron);
    const QFontMetrics sub(Typography::brandBody(11));
    // The height of 10000 is just generous room for wrapping; the returned rectangle covers only
    // what the text needs.
    return sub.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_subtitle);
}

int SettingsNavRow::heightForWidth(int width) const
{
    const QFontMetrics title(Typography::brandBody(13, QFont::Medium));
    // One title line, a gap of 2 and the wrapped subtitle, with 4 above and below. With a title of
    // 16 and a subtitle of 28 that makes 54.
    return kInset + title.height() + 2 + subtitleRect(width).height() + kInset;
}

QSize SettingsNavRow::sizeHint() const
{
    // The height is worked out for the very width that is suggested, since a narrower row may need
    // more subtitle lines.
    return {360, heightForWidth(360)};
}

QSize SettingsNavRow::minimumSizeHint() const
{
    // At the narrower width the subtitle can wrap more often, so this height may exceed that of
    // sizeHint().
    return {200, heightForWidth(200)};
}

void SettingsNavRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        p.fillRect(rect(), Design::color(R::divider, 0.25));
    const QFont titleFont = Typography::brandBody(13, QFont::Medium);
    const QFont subFont = Typography::brandBody(11);
    const int titleH = QFontMetrics(titleFont).height();
    // The same measurement as in heightForWidth(), so the subtitle fits the height the layout was
    // told.
    const QRect sub = subtitleRect(width());
    const int blockH = titleH + 2 + sub.height();
    // Title and subtitle are centred as one block: in a row 54 high, a block of 46 starts at 4.
    // Extra height is shared equally above and below.
    const int top = (height() - blockH) / 2;
    Icons::paint(p, QRectF(0, (height() - 16) / 2.0, kIconBox, 16), IconTable::symbolResourcePathOrQuestionMark(m_icon),
                 Design::color(R::accent));
    const int left = kIconBox + kGap;
    // From the minimum width of 200 upwards this equals the width used in subtitleRect(): 200 - 34
    // - 24 = 142. If the two differed, the text would wrap differently from how it was measured.
    const int textWidth = width() - left - kGap - kChevron;
    p.setFont(titleFont);
    p.setPen(Design::color(R::text));
    // The title is shortened with an ellipsis instead of wrapped, because only one line was
    // reserved for it.
    p.drawText(QRect(left, top, textWidth, titleH), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m_title, Qt::ElideRight, textWidth));
    p.setFont(subFont);
    p.setPen(Design::color(R::muted));
    p.drawText(QRect(left, top + titleH + 2, textWidth, sub.height()), Qt::TextWordWrap | Qt::AlignLeft, m_subtitle);
    Icons::paint(p, QRectF(width() - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron),
                 IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("chevron.right")), Design::color(R::muted));
    // Keyboard users need to see where they are. The frame is drawn 1 pixel inside the edge, so
    // that the pen, 2 pixels wide, is not clipped in half.
    if (hasFocus()) {
        p.setPen(QPen(Design::color(R::accent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

// ---------------------------------------------------------------- SettingsRow

SettingsRow::SettingsRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* l = UiText::label(label, Typography::brandBody(13), R::muted, 1.0, this);
    l->setWordWrap(true);
    // A common label width lines up the values of rows that stand below each other; a longer label
    // wraps.
    l->setFixedWidth(kLabelWidth);
    auto* v = UiText::label(value, Typography::brandMono(12), R::text, 1.0, this);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label stays beside the first line when the value wraps over several.
    row->addWidget(l, 0, Qt::AlignTop);
    row->addWidget(v, 1);
    setAccessibleName(label + QStringLiteral(": ") + value);
}

// ---------------------------------------------------------------- SettingsSwitch

SettingsSwitch::SettingsSwitch(const QString& titleKey, const QString& hintKey, bool small, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(small ? 2 : 3);
    // The check box and its title are one widget, so a click on the title switches it too; the
    // hint below is a separate label and does not react.
    m_box = new QCheckBox(UiText::t(titleKey), this);
    m_box->setFont(Typography::brandBody(small ? 12 : 13, small ? QFont::Normal : QFont::Medium));
    column->addWidget(m_box);
    auto* hint = UiText::label(UiText::t(hintKey), Typography::brandBody(small ? 10 : 11), R::muted, 1.0, this);
    hint->setWordWrap(true);
    // The indent moves the hint to the right of the check mark, towards the start of the title.
    hint->setContentsMargins(24, 0, 0, 0);
    // A separate label is not tied to the check box for assistive tools, so its words are repeated
    // as the description.
    m_box->setAccessibleDescription(hint->text());
    column->addWidget(hint);
}

// ---------------------------------------------------------------- legal texts

namespace {

QString resourceText(const QString& path)
{
    QFile f(path);
    // A resource that cannot be opened gives an empty string, just like an empty one;
    // licenceSheet() relies on this to choose its substitute line.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

QString licenceSheet()
{
    // The text is fixed German and is not looked up for translation. Neighbouring literals join
    // into one string, so the line breaks in the sheet come from each "\n".
    QString text = QStringLiteral(
        "LIZENZ DES PROGRAMMS\n"
        "Drovenkel ist freie Software: Du darfst es unter den Bedingungen der GNU General Public\n"
        "License, wie von der Free Software Foundation veröffentlicht, weitergeben und/oder ändern,\n"
        "entweder gemäß Version 3 der Lizenz oder (nach deiner Wahl) jeder späteren Version\n"
        "(SPDX: GPL-3.0-or-later).\n\n"
        "Drovenkel wird in der Hoffnung verbreitet, dass es nützlich ist, aber OHNE JEDE GEWÄHRLEISTUNG,\n"
        "sogar ohne die implizite Gewährleistung der MARKTREIFE oder der EIGNUNG FÜR EINEN BESTIMMTEN\n"
        "ZWECK. Den vollständigen Lizenztext findest du in der Datei LICENSE, die dem Programm beiliegt,\n"
        "oder unter https://www.gnu.org/licenses/gpl-3.0.html.\n\n"
        "NUTZUNGSBEDINGUNGEN\n"
        "Es gibt keine weiteren Nutzungsbedingungen. Das Programm verschiebt Dateien nur auf deine\n"
        "Anweisung in den Papierkorb; prüfe vor jeder Bereinigung, was du entfernst.\n");
    struct Part {
        const char* heading;
        const char* path;
    };
    // A further bundled font or icon set needs its heading and licence path here to appear in the
    // sheet, in this order.
    const Part parts[] = {{"SCHRIFT ARCHIVO (SIL Open Font License 1.1)", ":/fonts/Archivo/OFL.txt"},
                          {"SCHRIFT SPACE GROTESK (SIL Open Font License 1.1)", ":/fonts/SpaceGrotesk/OFL.txt"},
                          {"SCHRIFT SPACE MONO (SIL Open Font License 1.1)", ":/fonts/SpaceMono/OFL.txt"},
                          {"SYMBOLE: TABLER ICONS (MIT-Lizenz)", ":/icons/tabler/LICENSE"}};
    for (const Part& part : parts) {
        const QString body = resourceText(QString::fromLatin1(part.path));
        // The heading is printed even when the licence cannot be read, with a note in place of the
        // text, so no component drops out of the list.
        text += QStringLiteral("\n") + QString::fromUtf8(part.heading) + QStringLiteral("\n")
                + (body.isEmpty() ? QStringLiteral("(Lizenztext liegt den Quellen bei.)") : body) + QStringLiteral("\n");
    }
    return text;
}

QString privacyStatement()
{
    // These words describe what other code does: storage places, what is sent, and a fixed span of
    // 7 days for the diagnostic log. None of it is computed, so a change in that behaviour has to
    // be repeated here by hand.
    return QStringLiteral(
        "GRUNDSATZ\n"
        "Drovenkel arbeitet ausschließlich auf diesem Rechner. Es gibt kein Konto, keine Anmeldung,\n"
        "keine Telemetrie, keine Analyse des Nutzungsverhaltens und keine Synchronisation mit einem\n"
        "Cloud-Dienst.\n\n"
        "WAS LOKAL GESPEICHERT WIRD\n"
        "- Einstellungen: in $XDG_CONFIG_HOME/Drovenkel/settings.json (Sprache, Darstellung, Profil,\n"
        "  Zeitplan, Schutzliste, zuletzt gewählter Ordner).\n"
        "- Scan-Cache, Hash-Cache und Suchindex: in $XDG_DATA_HOME/Drovenkel (meist ~/.local/share).\n"
        "  Sie enthalten die Pfade aller gescannten Dateien und Ordner, damit Ergebnisse nach einem\n"
        "  Neustart wieder angezeigt und Dateien gesucht werden können. Sie lassen sich in den\n"
        "  Einstellungen unter „Analyse“ löschen; der Suchindex lässt sich dort auch abschalten.\n"
        "- Speicher-Snapshots (ebenda): Größensummen je Quelle, ohne Pfade und ohne Inhalte.\n"
        "- Bereinigungsprotokoll: Kategorie, Zeitpunkt und Größe jeder Bereinigung.\n"
        "- Diagnose-Protokoll: Ereignisse der letzten 7 Tage, ohne Dateinamen und ohne Pfade im\n"
        "  Home-Ordner; es lässt sich jederzeit leeren.\n"
        "- Exportierte Berichte: nur dort, wo du sie speicherst.\n\n"
        "WAS ÜBERTRAGEN WIRD\n"
        "Nur wenn du auf dem Bildschirm „App-Updates“ eine Prüfung startest und zustimmst, werden die\n"
        "Bundle-IDs der gewählten Apps an den App Store gesendet bzw. die Update-Feeds der Apps\n"
        "abgefragt. Sonst baut Drovenkel keine Netzwerkverbindung auf.\n\n"
        "LÖSCHEN\n"
        "Drovenkel löscht nie endgültig: Entfernte Dateien werden in den Papierkorb verschoben, nachdem\n"
        "jeder Pfad gegen die Schutzliste und die Systemordner geprüft wurde.\n");
}

} // namespace

QString legalText(LegalContent content)
{
    // Both texts are built on the first call, whichever one is asked for, and kept until the
    // program ends. Later calls read no resources and share the stored string.
    static const QString licence = licenceSheet();
    static const QString privacy = privacyStatement();
    return content == LegalContent::eula ? licence : privacy;
}

// ---------------------------------------------------------------- LegalTextView

LegalTextView::LegalTextView(LegalContent content, QWidget* parent) : QDialog(parent)
{
    // Only the parent's window is blocked while the text is open, not the whole application.
    setWindowModality(Qt::WindowModal);
    setMinimumSize(560, 400);
    resize(620, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 20, 28, 20);
    // The raw value of the enumeration serves as the title's key, and the translated title is used
    // for the window as well.
    m_title = UiText::label(UiText::t(rawValue(content)), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1.0, this);
    setWindowTitle(m_title->text());
    header->addWidget(m_title, 1);
    auto* close = new QPushButton(this);
    close->setFlat(true);
    // The icon is rendered for the pixel ratio at the time of construction, 40 x 40 device pixels
    // at a ratio of 2, which keeps it sharp.
    close->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("xmark.circle.fill")),
                                       QSize(20, 20), Design::color(R::muted), devicePixelRatioF())));
    // The button shows no text, so without this name assistive tools would have nothing to read
    // out.
    close->setAccessibleName(UiText::t("Schließen"));
    // The button ends the dialog in the same way as Escape does.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // The colour is written with its alpha part, so a translucent divider stays translucent; the
    // usual short form of name() would drop it.
    divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(Design::color(R::divider).name(QColor::HexArgb)));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    // The holder takes on the width of the view, so the body wraps to the window and is scrolled
    // only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always present keeps the text width independent of the length of the text.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(28, 28, 28, 28);
    m_body = UiText::label(legalText(content), Typography::brandMono(12), R::text, 0.85, holder);
    m_body->setWordWrap(true);
    // Text can be marked and copied with the mouse, but not edited.
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(m_body);
    // A text shorter than the window stays at the top, as the stretch takes up the rest.
    inner->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
}

QString LegalTextView::titleText() const
{
    // The title as translated at construction, not its key.
    return m_title->text();
}

QString LegalTextView::bodyText() const
{
    return m_body->text();
}

void LegalTextView::paintEvent(QPaintEvent*)
{
    // Qt paints a parent before its children, so this fill lies behind the header, the divider and
    // the text.
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base));
}

} // namespace drovenkel

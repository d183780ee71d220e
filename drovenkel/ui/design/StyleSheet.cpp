/*
 * Turns a theme and its light or dark variant into the application's look: a QPalette, a style
 * sheet, and the call that applies both. Both builders resolve colour roles through Design for the
 * theme they are given; neither asks for the current one. apply() reads the current theme once,
 * sets style, palette, font and sheet in that order, and then installs the focus and wheel
 * helpers. Buttons opt into a look by their dkStyle property, whose values must match the
 * selectors here.
 */
#include "ui/design/StyleSheet.h"

#include "ui/design/Design.h"
#include "ui/design/FocusKeeper.h"
#include "ui/design/FocusReturn.h"
#include "ui/design/FocusRing.h"
#include "ui/design/Typography.h"
#include "ui/design/WheelGuard.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace drovenkel::StyleSheet {

namespace {

using R = DKColorRole;

// Writes a colour in a form that style sheets read. An opaque one becomes a plain hex value; a
// transparent one becomes, for example, rgba(10, 20, 30, 0.350), because the hex form used here
// would drop the alpha.
QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// Works on its own copy, so the caller's colour keeps its alpha. The value replaces the existing
// alpha and does not multiply it.
QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(static_cast<float>(a));
    return c;
}

} // namespace

QPalette palette(DKThemeID theme, bool dark)
{
    // The theme is passed on explicitly, so a palette can be built for a theme that is not the
    // current one.
    const auto c = [&](R role) { return Design::color(role, theme, dark); };
    QPalette p;
    p.setColor(QPalette::Window, c(R::base));
    p.setColor(QPalette::WindowText, c(R::text));
    p.setColor(QPalette::Base, c(R::panel));
    p.setColor(QPalette::AlternateBase, c(R::content));
    p.setColor(QPalette::Text, c(R::text));
    p.setColor(QPalette::PlaceholderText, c(R::muted));
    p.setColor(QPalette::Button, c(R::panel));
    p.setColor(QPalette::ButtonText, c(R::text));
    p.setColor(QPalette::BrightText, c(R::danger));
    p.setColor(QPalette::Highlight, c(R::signal));
    // Text on the highlight is derived from the fill colour itself, so it follows the signal
    // colour of each theme.
    p.setColor(QPalette::HighlightedText, Design::onFill(c(R::signal)));
    p.setColor(QPalette::Link, c(R::accent));
    p.setColor(QPalette::LinkVisited, c(R::accentHover));
    p.setColor(QPalette::ToolTipBase, c(R::panel));
    p.setColor(QPalette::ToolTipText, c(R::text));
    p.setColor(QPalette::Light, dark ? c(R::cardHover) : c(R::panel));
    p.setColor(QPalette::Midlight, c(R::cardHover));
    p.setColor(QPalette::Mid, c(R::divider));
    // A factor below 100 makes darker() brighten. In dark mode the divider's brightness is divided
    // by 0.8, so 60 becomes 75; in light mode it is divided by 1.2, so 60 becomes 50.
    p.setColor(QPalette::Dark, c(R::divider).darker(dark ? 80 : 120));
    p.setColor(QPalette::Shadow, withAlpha(c(R::ink), 0.35));
    // Setting a colour without a group writes it to all groups, the disabled one included. These
    // disabled colours must therefore come after the general ones, or they would be overwritten.
    const QColor disabledText = withAlpha(c(R::muted), 0.6);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(R::divider));
    return p;
}

QString styleSheet(DKThemeID theme, bool dark)
{
    // Two shorthands for the rules below: c gives a role's colour as text, ca the same with the
    // given alpha.
    const auto c = [&](R role) { return css(Design::color(role, theme, dark)); };
    const auto ca = [&](R role, double a) { return css(withAlpha(Design::color(role, theme, dark), a)); };
    // Kept as a QColor because Design::onFill works on the colour, not on its text form.
    const QColor accent = Design::color(R::accent, theme, dark);
    QString s;
    // Each block numbers its placeholders from %1 and fills them in a single arg() call, so the
    // order of the arguments has to match the numbers. A new placeholder needs its argument at the
    // same position.
    s += QStringLiteral(
             "QToolTip { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 4px 8px; }\n")
             .arg(c(R::text), c(R::panel), c(R::divider));
    // Thin, quiet scroll bars that darken under the pointer.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
             "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
             "QScrollBar::handle:vertical { min-height: 28px; margin: 0 1px; }\n"
             "QScrollBar::handle:horizontal { min-width: 28px; margin: 1px 0; }\n"
             "QScrollBar::handle:hover { background: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(ca(R::muted, 0.35), ca(R::muted, 0.6));
    // The second selector reaches the widget inside the viewport, two levels below the scroll
    // area. Without it that widget could paint its own background over what lies behind the area.
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                        "QScrollArea > QWidget > QWidget { background: transparent; }\n");
    s += QStringLiteral("QSplitter::handle { background: %1; }\n").arg(c(R::divider));
    // The general border is cleared first and the bottom line set after it; in the other order the
    // clearing would remove the line as well.
    s += QStringLiteral("QToolBar { background: %1; border: none; border-bottom: 1px solid %2; spacing: 4px; padding: 4px 8px; }\n"
                        "QToolBar QToolButton { background: transparent; border: none; border-radius: 6px; padding: 4px; }\n"
                        "QToolBar QToolButton:hover { background: %3; }\n"
                        "QToolBar QToolButton:pressed { background: %4; }\n")
             .arg(c(R::base), c(R::divider), ca(R::muted, 0.12), ca(R::muted, 0.2));
    // The selected entry uses the signal colour and its matching text colour, the same pair the
    // palette uses for highlights.
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }\n"
                        "QMenu::item { padding: 5px 18px; border-radius: 5px; }\n"
                        "QMenu::item:selected { background: %4; color: %5; }\n")
             .arg(c(R::panel), c(R::text), c(R::divider), c(R::signal), css(Design::onFill(Design::color(R::signal, theme, dark))));
    // The two shared button styles; the pressed look dims the whole button.
    s += QStringLiteral(
             "QPushButton[dkStyle=\"secondary\"] { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 7px 14px; }\n"
             "QPushButton[dkStyle=\"secondary\"]:pressed { color: %4; background: %5; }\n"
             "QPushButton[dkStyle=\"secondary\"]:disabled { color: %6; }\n")
             .arg(c(R::text), c(R::panel), c(R::divider), ca(R::text, 0.7), ca(R::panel, 0.7), ca(R::muted, 0.6));
    // The text colour is derived from the accent fill, so it suits each theme's accent. The
    // disabled look replaces the fill with the divider colour instead of fading it.
    s += QStringLiteral(
             "QPushButton[dkStyle=\"primarySmall\"] { color: %1; background: %2; border: none; border-radius: 8px; padding: 7px 16px; font-weight: 600; }\n"
             "QPushButton[dkStyle=\"primarySmall\"]:pressed { background: %3; }\n"
             "QPushButton[dkStyle=\"primarySmall\"]:disabled { background: %4; color: %5; }\n")
             .arg(css(Design::onFill(accent)), c(R::accent), ca(R::accent, 0.8), c(R::divider), c(R::muted));
    // Plain buttons: text only, coloured by their own palette.
    s += QStringLiteral("QPushButton[dkStyle=\"plain\"] { background: transparent; border: none; padding: 0; }\n"
                        "QPushButton[dkStyle=\"plain\"]:pressed { color: %1; }\n")
             .arg(ca(R::text, 0.6));
    // Unlike the secondary style, pressing changes only the background here; text and border keep
    // their colours.
    s += QStringLiteral("QPushButton[dkStyle=\"bordered\"] { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 5px 12px; }\n"
                        "QPushButton[dkStyle=\"bordered\"]:pressed { background: %4; }\n")
             .arg(c(R::text), c(R::panel), c(R::divider), c(R::cardHover));
    s += QStringLiteral("QPushButton[dkStyle=\"borderedProminent\"] { color: %1; background: %2; border: none; border-radius: 6px; padding: 6px 14px; font-weight: 600; }\n"
                        "QPushButton[dkStyle=\"borderedProminent\"]:pressed { background: %3; }\n")
             .arg(css(Design::onFill(accent)), c(R::accent), c(R::accentHover));
    // One set of colours serves the combo box, its popup list and the text field, so several
    // placeholders appear more than once. The signal colour marks both the selection and the
    // border of a focused field.
    s += QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 4px 10px; }\n"
                        "QComboBox QAbstractItemView { background: %2; color: %1; selection-background-color: %4; selection-color: %5; border: 1px solid %3; }\n"
                        "QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 5px 8px; selection-background-color: %4; }\n"
                        "QLineEdit:focus { border-color: %4; }\n")
             .arg(c(R::text), c(R::panel), c(R::divider), c(R::signal), css(Design::onFill(Design::color(R::signal, theme, dark))));
    s += QStringLiteral("QListView { background: transparent; border: none; }\n");
    return s;
}

void apply(QApplication& app)
{
    // The fonts are registered before the root font is set below, so its family can be found.
    Typography::registerFonts();
    // Read once and passed to both builders, so palette and style sheet cannot end up on different
    // themes.
    const DKThemeID theme = Design::currentThemeID();
    const bool dark = Design::isDark();
    // The sheet and palette are laid over Fusion, so another style is replaced first. The name is
    // compared without regard to case. The application takes ownership of the new style.
    if (!app.style() || app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Has to follow the style change, since switching styles can reset the palette to its
    // defaults.
    app.setPalette(palette(theme, dark));
    app.setFont(Typography::rootBody());
    app.setStyleSheet(styleSheet(theme, dark));
    FocusRing::install(app);
    WheelGuard::install(app);
    FocusReturn::install(app);
    FocusKeeper::install(app);
}

} // namespace drovenkel::StyleSheet

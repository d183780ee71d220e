/*
 * Resolves colours and reduced motion from a few process-wide values. color(role) reads the theme
 * from the settings store on each call, joins it with the dark flag and looks both up in
 * ThemePalettes. The setters only store their value, so widgets already painted need their own
 * update(). onFill() builds on contrastRatio().
 */
#include "ui/design/Design.h"

#include "platform/SettingsStore.h"
#include "ui/design/ThemePalettes.h"

#include <QtGlobal>
#include <cmath>

namespace drovenkel::Design {

namespace {

// Not owned: it must outlive its use here, or be reset to null, which brings back the standard
// store.
SettingsStore* g_settings = nullptr;
bool g_dark = false;
bool g_reduceMotion = false;

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

void setSettings(SettingsStore* settings)
{
    g_settings = settings;
}

SettingsStore& settings()
{
    return g_settings ? *g_settings : SettingsStore::standard();
}

DKThemeID themeFromRaw(const std::optional<QString>& raw)
{
    return raw ? enumFromRaw<DKThemeID>(*raw).value_or(DKThemeID::standard) : DKThemeID::standard;
}

DKThemeID currentThemeID()
{
    return themeFromRaw(settings().stringValue(QStringLiteral("drovenkel.visualTheme")));
}

bool isDark()
{
    return g_dark;
}

void setDark(bool dark)
{
    g_dark = dark;
}

QColor color(DKColorRole role, DKThemeID theme, bool dark)
{
    // A role without a palette entry shows as magenta.
    const quint32 rgb = ThemePalettes::rgb(role, theme, dark).value_or(0xFF00FF);
    return QColor::fromRgb(rgb);
}

QColor color(DKColorRole role)
{
    return color(role, currentThemeID(), g_dark);
}

QColor color(DKColorRole role, qreal opacity)
{
    QColor c = color(role);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor orangeAccent()
{
    static const QColor orange = QColor::fromRgbF(0.95f, 0.6f, 0.1f);
    return orange;
}

// The lighter colour goes on top, so argument order does not matter. White on black gives 1.05 /
// 0.05 = 21, equal colours give 1.
double contrastRatio(const QColor& a, const QColor& b)
{
    double la = luminance(a);
    double lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QColor onFill(const QColor& fill)
{
    const QColor white(Qt::white);
    // On orangeAccent() white reaches only about 2.2, so ink is returned.
    if (contrastRatio(white, fill) >= 4.5)
        return white;
    return color(DKColorRole::ink);
}

bool reduceMotion()
{
    const QByteArray env = qgetenv("DROVENKEL_REDUCE_MOTION");
    if (env == "1")
        return true;
    if (env == "0")
        return false;
    return g_reduceMotion;
}

void setReduceMotion(bool reduce)
{
    g_reduceMotion = reduce;
}

} // namespace drovenkel::Design

/*
 * Turns a role, a size and a weight, together with the two stored user choices, into a QFont. spec
 * and rootBodySpec first decide family and size from their arguments alone, then font(FontSpec)
 * builds the QFont and adds the platform's fallback family. The settings are read again at each
 * call, so a font built earlier does not follow a later change. The brand families can match the
 * bundled files once registerFonts has run.
 */
#include "ui/design/Typography.h"

#include "platform/SettingsStore.h"
#include "ui/design/Design.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

namespace drovenkel::Typography {

namespace {

QString systemFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString monospaceFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

QStringList registerFonts()
{
    static QStringList families;
    static bool done = false;
    if (done)
        return families;
    // Set before the loading, so a run in which no file could be registered is not repeated; later
    // calls then get the same empty list.
    done = true;
    for (const char* folder : {"SpaceGrotesk", "Archivo", "SpaceMono"}) {
        const QDir dir(QStringLiteral(":/fonts/%1").arg(QLatin1String(folder)));
        for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
            if (id < 0)
                continue; // shown in the fallback font
            // Several files can belong to one family, so a name is added at its first appearance
            // and skipped after that.
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(family))
                    families << family;
        }
    }
    return families;
}

double textSizeFactor(const std::optional<QString>& raw)
{
    // An empty optional compares unequal to any string, so a missing setting falls through to 1.0.
    if (raw == QStringLiteral("large"))
        return 1.15;
    if (raw == QStringLiteral("extraLarge"))
        return 1.3;
    return 1.0;
}

DKFontFamily fontFamily(const std::optional<QString>& raw)
{
    if (raw == QStringLiteral("system"))
        return DKFontFamily::system;
    if (raw == QStringLiteral("rounded"))
        return DKFontFamily::rounded;
    return DKFontFamily::brand;
}

double currentTextSizeFactor()
{
    return textSizeFactor(Design::settings().stringValue(QStringLiteral("drovenkel.textSize")));
}

DKFontFamily currentFontFamily()
{
    return fontFamily(Design::settings().stringValue(QStringLiteral("drovenkel.fontFamily")));
}

double minimumSize(Role role)
{
    switch (role) {
    case Role::display: return 15;
    case Role::body: return 13;
    case Role::caption: return 11;
    case Role::mono: return 12;
    }
    return 13;
}

QString brandTypeface(Role role)
{
    switch (role) {
    case Role::display: return QStringLiteral("Space Grotesk");
    case Role::body:
    case Role::caption: return QStringLiteral("Archivo");
    case Role::mono: return QStringLiteral("Space Mono");
    }
    return {};
}

FontSpec spec(Role role, double size, int weight, DKFontFamily family, double factor)
{
    const double minimum = minimumSize(role);
    // NaN is tested first because std::max(NaN, minimum) would return NaN. The minimum applies
    // before the factor: a caption of 9 at factor 1.3 becomes 11 * 1.3 = 14.3, which font rounds
    // to 14 pixels.
    const double effective = (std::isnan(size) ? minimum : std::max(size, minimum)) * factor;
    FontSpec s;
    s.pixelSize = effective;
    s.weight = weight;
    if (role == Role::mono) {
        s.monospace = true;
        // For the other families the name stays empty, and font picks the system's fixed-width
        // family by the monospace flag.
        if (family == DKFontFamily::brand)
            s.family = brandTypeface(role);
        return s;
    }
    // There is no rounded system design here: both choices take the system font.
    if (family == DKFontFamily::brand)
        s.family = brandTypeface(role);
    return s;
}

FontSpec rootBodySpec(DKFontFamily family, double factor)
{
    FontSpec s;
    s.pixelSize = 13 * factor;
    if (family == DKFontFamily::brand)
        s.family = brandTypeface(Role::body);
    return s;
}

QFont font(const FontSpec& s)
{
    QFont f;
    // Qt tries the names in order, so a brand family that is not available gives way to a system
    // font of the same kind, fixed-width for mono.
    if (!s.family.isEmpty())
        f.setFamilies({s.family, s.monospace ? monospaceFamily() : systemFamily()});
    else
        f.setFamily(s.monospace ? monospaceFamily() : systemFamily());
    if (s.monospace)
        f.setStyleHint(QFont::Monospace);
    // Qt takes whole pixel sizes above zero, hence the rounding and the floor of 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(s.pixelSize))));
    f.setWeight(static_cast<QFont::Weight>(s.weight));
    return f;
}

QFont font(Role role, double size, int weight)
{
    return font(spec(role, size, weight, currentFontFamily(), currentTextSizeFactor()));
}

QFont rootBody()
{
    return font(rootBodySpec(currentFontFamily(), currentTextSizeFactor()));
}

QFont systemFont(double size, int weight)
{
    FontSpec s;
    s.pixelSize = size;
    s.weight = weight;
    return font(s);
}

QFont scaledSystemFont(double size, int weight)
{
    return systemFont(size * currentTextSizeFactor(), weight);
}

QFont systemMonospaced(double size, int weight)
{
    FontSpec s;
    s.pixelSize = size;
    s.weight = weight;
    s.monospace = true;
    return font(s);
}

} // namespace drovenkel::Typography

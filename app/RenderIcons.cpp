// drovenkel-render-icons DIR SIZE…: draws the application icon into
// DIR/<size>x<size>/apps/app.drovenkel.Drovenkel.png, in the standard theme's light colours.

#include "ui/design/Design.h"
#include "ui/design/Emblem.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

using namespace drovenkel;

// Exit code 2 stands for wrong arguments, 1 for a picture that could not be written. Sizes are
// handled in order, so with "out 16 abc 32" the 16 pixel picture exists when "abc" stops the
// program, and 32 is not drawn.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: drovenkel-render-icons DIR SIZE…\n");
        return 2;
    }
    const QColor top = Design::color(DKColorRole::signal, DKThemeID::standard, false);
    const QColor bottom = Design::color(DKColorRole::signalDeep, DKThemeID::standard, false);
    for (const QString& arg : args.mid(1)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(arg));
            return 2;
        }
        // Both %2 markers take the size: "out" and 48 give out/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.first()).arg(size);
        const QString file = folder + QStringLiteral("/app.drovenkel.Drovenkel.png");
        // mkpath also succeeds for an existing folder, so a repeated run replaces the pictures.
        if (!QDir().mkpath(folder) || !Emblem::appIcon(size, top, bottom).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

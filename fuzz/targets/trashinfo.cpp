// The info files of a trash folder, which every program using the trash writes.
#include "FuzzTarget.h"
#include "platform/trash/FreedesktopTrash.h"

#include <QFile>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(trashinfo)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::writeFile(folder, QStringLiteral("Trash/info/item.trashinfo"), input);
    fuzz::writeFile(folder, QStringLiteral("Trash/files/item"), QByteArray("x"));
    (void)FreedesktopTrash::entries(QFile::encodeName(folder + QStringLiteral("/Trash")));
    (void)FreedesktopTrash::decodePath(input);
    return 0;
}

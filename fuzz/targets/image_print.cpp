// Picture files through the decoding for the perceptual print: headers, dimensions,
// orientation and pixels of every format we decode.
#include "FuzzTarget.h"
#include "platform/ImageDecoding.h"
#include "platform/ImagePrint.h"

#include <QFile>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(image_print)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    (void)ImageDecoding::sniff(input.left(64));
    const QString path = fuzz::writeFile(folder, QStringLiteral("picture"), input);
    const auto print = ImagePrint::ofFile(QFile::encodeName(path));
    if (print)
        (void)ImagePrint::fromBytes(print->toBytes());
    return 0;
}

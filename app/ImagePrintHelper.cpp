// drovenkel-imageprint: decodes pictures for the similar-images scan in a process of its own,
// so that a decoder that crashes or hangs on a hostile file takes only this helper down.
// Reads requests on standard input and answers each on standard output (ImagePrintProtocol).

#include "platform/FileDescriptor.h"
#include "platform/ImagePrintProtocol.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace drovenkel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // finds the image plugins
    QByteArray buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        buffer.append(chunk, n);
        for (;;) {
            const ImagePrintProtocol::ParsedRequest request = ImagePrintProtocol::parseRequest(buffer);
            if (!request.valid)
                return 1;
            if (!request.complete)
                break;
            buffer.remove(0, request.length);
            if (!writeAll(STDOUT_FILENO, ImagePrintProtocol::reply(ImagePrint::ofFile(request.path))))
                return 1;
        }
    }
}

#pragma once

#include "platform/ImagePrint.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace drovenkel {

// Makes prints of picture files for the similar-images scan, one worker per thread.
class ImagePrinter {
public:
    // The printer as a whole cannot work (its helper program cannot be started): unlike a
    // bad picture, this ends the scan.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    class Worker {
    public:
        virtual ~Worker() = default;
        // The print of the picture at `path` (file-system bytes); nothing for a picture that
        // cannot be read or decoded. Throws Unavailable only when no picture could be printed.
        virtual std::optional<ImagePrint> print(const QByteArray& path) = 0;
    };

    virtual ~ImagePrinter() = default;
    // A worker for the calling thread.
    virtual std::unique_ptr<Worker> makeWorker() const = 0;

    // Decodes in this process.
    static std::shared_ptr<const ImagePrinter> inProcess();
    // Decodes in helper processes (`program`), one per worker, each picture within
    // `timeoutMs`: a decoder that crashes or hangs costs that picture its print, not the scan.
    static std::shared_ptr<const ImagePrinter> helpers(QString program, int timeoutMs);
    // What the program uses: the helper next to the running program when it is there.
    static std::shared_ptr<const ImagePrinter> standard();
};

} // namespace drovenkel

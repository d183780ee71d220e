#include "app/CommandLine.h"

#include <QDir>
#include <QUrl>

namespace drovenkel {

namespace {

const QByteArray kOpen = QByteArrayLiteral("open");
const QByteArray kStay = QByteArrayLiteral("stay");

} // namespace

LaunchOptions parseCommandLine(const QStringList& arguments, const QString& workingDirectory)
{
    LaunchOptions options;
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (!optionsEnded && arg == QLatin1String("--autostart")) {
            options.autostart = true;
        } else if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            options.usageError = true;
        } else if (options.folder || arg.isEmpty()) {
            options.usageError = true;
        } else {
            options.folder = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(arg));
        }
    }
    if (options.headless && options.autostart)
        options.usageError = true;
    return options;
}

ActivationRequest activationFor(const LaunchOptions& options)
{
    // A login item that finds the program running leaves it as it is.
    return {!options.autostart, options.folder};
}

QByteArray encodeActivation(const ActivationRequest& request)
{
    QByteArray line = request.showWindow ? kOpen : kStay;
    if (request.folder)
        line += ' ' + QUrl::fromLocalFile(*request.folder).toEncoded();
    return line;
}

std::optional<ActivationRequest> decodeActivation(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.isEmpty() || parts.size() > 2 || (parts[0] != kOpen && parts[0] != kStay))
        return std::nullopt;
    ActivationRequest request{parts[0] == kOpen, std::nullopt};
    if (parts.size() == 2) {
        const QUrl url = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            return std::nullopt;
        request.folder = url.toLocalFile();
    }
    return request;
}

} // namespace drovenkel

/*
 * Reads the program's arguments into launch options, words the messages for those it cannot
 * follow, and passes a start on to the running copy as one line. Folder names stay the file
 * system's bytes on the way from the arguments to that line, because they need not be valid UTF-8;
 * text is made of them for comparing options and for messages. The encoder and decoder at the end
 * have to agree on the line's form: one word, then optionally a space and a file URL.
 */
#include "app/CommandLine.h"

#include "l10n/L10n.h"
#include "platform/PathNormalization.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace drovenkel {

namespace {

const QByteArray kOpen = QByteArrayLiteral("open");
const QByteArray kStay = QByteArrayLiteral("stay");

QString text(const char* key, const std::vector<L10nArg>& args = {})
{
    return L10n::text(QString::fromLatin1(key), L10n::bundle(QLocale()), args);
}

} // namespace

LaunchOptions parseCommandLine(const QList<QByteArray>& arguments, const QByteArray& workingDirectory)
{
    LaunchOptions options;
    bool optionsEnded = false;
    // The first mistake wins: `--foo a b` is reported as the unknown option `--foo`, not as two
    // folders.
    const auto mistake = [&options](LaunchOptions::Mistake m, const QString& argument = {}) {
        if (options.mistake == LaunchOptions::Mistake::none) {
            options.mistake = m;
            options.offendingArgument = argument;
        }
    };
    for (const QByteArray& native : arguments) {
        const QString arg = QFile::decodeName(native);
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("-h") || arg == QLatin1String("--help"))) {
            options.help = true;
        } else if (!optionsEnded && arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (!optionsEnded && arg == QLatin1String("--autostart")) {
            options.autostart = true;
        } else if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A lone `-` is too short to match and is taken as a folder name, as is `-x` after
            // `--`.
            mistake(LaunchOptions::Mistake::unknownOption, arg);
        } else if (native.isEmpty()) {
            mistake(LaunchOptions::Mistake::emptyFolder);
        } else if (options.folder) {
            mistake(LaunchOptions::Mistake::twoFolders);
        } else {
            options.folder = absoluteNativePath(native, workingDirectory);
        }
    }
    // Tested after the loop, so the order of the two options does not matter and a mistake found
    // earlier keeps its place.
    if (options.headless && options.autostart)
        mistake(LaunchOptions::Mistake::headlessAndAutostart);
    return options;
}

LaunchOptions parseCommandLine(const QStringList& arguments, const QString& workingDirectory)
{
    QList<QByteArray> native;
    for (const QString& arg : arguments)
        native << QFile::encodeName(arg);
    return parseCommandLine(native, QFile::encodeName(workingDirectory));
}

QList<QByteArray> nativeArguments(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

QString usageErrorText(const LaunchOptions& options)
{
    const QString usage = text("headless.usage");
    switch (options.mistake) {
    case LaunchOptions::Mistake::none: break;
    case LaunchOptions::Mistake::unknownOption:
        return text("headless.error.option", {options.offendingArgument}) + QLatin1Char('\n') + usage;
    case LaunchOptions::Mistake::emptyFolder: return text("headless.error.empty");
    case LaunchOptions::Mistake::twoFolders: return text("headless.error.tooMany") + QLatin1Char('\n') + usage;
    case LaunchOptions::Mistake::headlessAndAutostart:
        return text("headless.error.headlessAndAutostart") + QLatin1Char('\n') + usage;
    }
    return usage;
}

std::optional<QString> folderProblem(const QByteArray& nativeFolder)
{
    // Named as our own files name paths: one that is not UTF-8 as its file URL, which still
    // leads to it.
    const QString folder = storedPath(nativeFolder);
    struct stat st {};
    // `stat` follows symbolic links, so a link to a folder passes as a folder.
    if (::stat(nativeFolder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(text("headless.error.notAFolder", {folder}));
    // Saved at once, since the calls that build the message may overwrite `errno`.
    const int error = errno;
    // ENOTDIR means that a parent in the path is a file, as in `/a/file.txt/b`; the folder is then
    // just as missing.
    if (error == ENOENT || error == ENOTDIR)
        return text("headless.error.missing", {folder});
    if (error == EACCES || error == EPERM)
        return text("headless.error.accessDenied", {folder});
    return text("headless.error.unreadable", {folder, QString::fromLocal8Bit(std::strerror(error))});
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
        line += ' ' + fileUrlFromNativePath(*request.folder).toEncoded();
    return line;
}

std::optional<ActivationRequest> decodeActivation(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    // A third part or an unknown first word makes the whole line invalid. `open ` with a trailing
    // space splits into two parts and fails below on its empty URL.
    if (parts.isEmpty() || parts.size() > 2 || (parts[0] != kOpen && parts[0] != kStay))
        return std::nullopt;
    ActivationRequest request{parts[0] == kOpen, std::nullopt};
    if (parts.size() == 2) {
        const QUrl url = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
        // Only an absolute local path is accepted, because the receiver has no working directory
        // of the sender to resolve a relative one against.
        if (!url.isValid() || !url.isLocalFile() || !QDir::isAbsolutePath(url.toLocalFile()))
            return std::nullopt;
        request.folder = nativePathFromFileUrl(url);
    }
    return request;
}

} // namespace drovenkel

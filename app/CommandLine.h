#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

// What the program was started for:
//   drovenkel [--autostart] [FOLDER]   the window (scanning FOLDER when given)
//   drovenkel --headless [FOLDER]      one scan and a printed summary, without a display
struct LaunchOptions {
    // A command line the program cannot follow, and why.
    enum class Mistake { none, unknownOption, emptyFolder, twoFolders, headlessAndAutostart };

    bool headless = false;
    bool autostart = false; // started by the login item: may start in the tray
    bool help = false;      // -h or --help: the usage text and nothing else
    std::optional<QByteArray> folder; // absolute, the file system's bytes (names need not be UTF-8)
    Mistake mistake = Mistake::none;
    QString offendingArgument; // the unknown option

    bool usageError() const { return mistake != Mistake::none; }

    bool operator==(const LaunchOptions&) const = default;
};

// `arguments` without the program name, as the system passed them; a relative folder is taken
// from `workingDirectory`.
LaunchOptions parseCommandLine(const QList<QByteArray>& arguments, const QByteArray& workingDirectory);
// The same for arguments that are text.
LaunchOptions parseCommandLine(const QStringList& arguments, const QString& workingDirectory);
// The arguments of `main`, without the program name, byte for byte.
QList<QByteArray> nativeArguments(int argc, char** argv);

// What to print for a command line with a mistake, in the default locale's language: the
// reason, then the usage text where it helps.
QString usageErrorText(const LaunchOptions& options);
// Why `folder` cannot be scanned (missing, not a folder, closed to us), in the default locale's
// language; nothing when it is a folder.
std::optional<QString> folderProblem(const QByteArray& folder);

// What a later start asks of the running copy: show the window, and scan a folder.
struct ActivationRequest {
    bool showWindow = true;
    std::optional<QByteArray> folder; // the file system's bytes

    bool operator==(const ActivationRequest&) const = default;
};

ActivationRequest activationFor(const LaunchOptions& options);
// One line for the single-instance socket.
QByteArray encodeActivation(const ActivationRequest& request);
// None for a line that is not a request of ours.
std::optional<ActivationRequest> decodeActivation(const QByteArray& line);

} // namespace drovenkel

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
    bool headless = false;
    bool autostart = false; // started by the login item: may start in the tray
    std::optional<QString> folder; // absolute
    bool usageError = false;

    bool operator==(const LaunchOptions&) const = default;
};

// `arguments` without the program name; a relative folder is taken from `workingDirectory`.
LaunchOptions parseCommandLine(const QStringList& arguments, const QString& workingDirectory);

// What a later start asks of the running copy: show the window, and scan a folder.
struct ActivationRequest {
    bool showWindow = true;
    std::optional<QString> folder;

    bool operator==(const ActivationRequest&) const = default;
};

ActivationRequest activationFor(const LaunchOptions& options);
// One line for the single-instance socket.
QByteArray encodeActivation(const ActivationRequest& request);
// None for a line that is not a request of ours.
std::optional<ActivationRequest> decodeActivation(const QByteArray& line);

} // namespace drovenkel

#pragma once

#include <QByteArray>
#include <QString>

namespace drovenkel {

// The processor an application's executable is built for. Never persisted.
enum class AppArchitecture { arm64, x86_64, universal, unknown };

// Reads the architecture from the first bytes of an application bundle's executable. Only
// regular files are opened, never through a link and never blocking (a FIFO in the bundle
// cannot hang the caller); every failure gives `unknown`. Safe on any thread.
namespace ArchitectureReader {

// From the first bytes of an executable: a 64-bit Mach-O header (arm64 or x86_64 by CPU
// type) or a fat header whose architecture count is plausible (so that a Java class file,
// which shares the fat magic, is not taken for one); 4 to 7 bytes with the fat magic are a
// fat header too.
AppArchitecture fromHeader(const QByteArray& head);

// The file at `path`, when it is a regular file itself (not a link).
AppArchitecture readExecutable(const QString& path);

// The bundle's executable: the one its information property list names
// ("CFBundleExecutable") in "Contents/MacOS", else the first regular file there by name.
AppArchitecture detect(const QString& bundlePath);

} // namespace ArchitectureReader
} // namespace drovenkel

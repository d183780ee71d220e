#pragma once

// One fuzz target per reader of outside data. A target is a source file in fuzz/targets/
// that includes this header and writes
//
//     DROVENKEL_FUZZ_TARGET(name)
//     {
//         ... feed `data` / `size` to the reader ...
//         return 0;
//     }
//
// The target registers itself by name. The clang build under fuzz/ links every target into one
// libFuzzer program, which runs the target its name says (fuzz_<name>, a link to it); the
// replay driver of the normal build runs the seed corpus and the saved crash inputs through a
// target as an ordinary test.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace drovenkel::fuzz {

using TargetFunction = int (*)(const uint8_t* data, size_t size);

// The table of targets, filled before main by DROVENKEL_FUZZ_TARGET.
void registerTarget(const char* name, TargetFunction function);
// The target of that name, or null.
TargetFunction target(const char* name);
// Every target's name, separated by spaces, for a usage message.
QByteArray targetNames();

// The input as bytes (a deep copy: readers may keep it).
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A private folder for the process, made once, with the XDG folders and the diagnostic log
// pointed inside it so that no reader touches the user's own files. Every target calls it
// first.
const QString& scratchFolder();

// A fresh, empty folder inside the scratch folder for one input; emptied again by the next call.
QString freshFolder();

// Writes `bytes` to `relativePath` inside `folder` (creating the folders on the way) and
// returns the absolute path.
QString writeFile(const QString& folder, const QString& relativePath, const QByteArray& bytes);

} // namespace drovenkel::fuzz

#define DROVENKEL_FUZZ_CONCAT_(a, b) a##b
#define DROVENKEL_FUZZ_CONCAT(a, b) DROVENKEL_FUZZ_CONCAT_(a, b)

#define DROVENKEL_FUZZ_TARGET(name)                                                                       \
    static int DROVENKEL_FUZZ_CONCAT(drovenkelFuzz_, name)(const uint8_t* data, size_t size);             \
    [[maybe_unused]] static const bool DROVENKEL_FUZZ_CONCAT(drovenkelFuzzRegistered_, name) =            \
        (drovenkel::fuzz::registerTarget(#name, DROVENKEL_FUZZ_CONCAT(drovenkelFuzz_, name)), true);     \
    static int DROVENKEL_FUZZ_CONCAT(drovenkelFuzz_, name)(const uint8_t* data, size_t size)

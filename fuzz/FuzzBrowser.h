#pragma once

// A browser scanner on a fixture home inside the fuzz folder, for the browser targets.
#include "FuzzTarget.h"
#include "analysis/cleanup/BrowserScanner.h"

#include <utility>

namespace drovenkel::fuzz {

// The input split at its first zero byte into two files' contents; without one, both get all.
inline std::pair<QByteArray, QByteArray> splitAtZero(const QByteArray& input)
{
    const qsizetype at = input.indexOf('\0');
    if (at < 0)
        return {input, input};
    return {input.left(at), input.mid(at + 1)};
}

inline const BrowserScanner::BrowserDef& browserRow(const char* name)
{
    for (const BrowserScanner::BrowserDef& row : BrowserScanner::browserTable())
        if (row.name == QLatin1String(name))
            return row;
    return BrowserScanner::browserTable().front();
}

// Application places below `folder` and the home folder at `folder`/home: nothing of the
// machine's own is read.
inline BrowserScanner fixtureScanner(const QString& folder)
{
    BrowserScanner::Environment env;
    env.root = folder;
    env.home = folder + QStringLiteral("/home");
    env.defaultBrowserBundleID = [] { return std::optional<QString>(); };
    env.isRunning = [](const BrowserEntry&) { return false; };
    return BrowserScanner(std::move(env));
}

} // namespace drovenkel::fuzz

/*
 * Derives a package's id and uninstall command and defines its JSON form. The templates encode and
 * decode find to_json and from_json by argument-dependent lookup, so a new field must be added to
 * both under the same key.
 */
#include "core/HomebrewPackage.h"
#include "core/JsonCoding.h"

namespace drovenkel {

QString HomebrewPackage::id() const
{
    return name + QLatin1Char('/') + rawValue(type);
}

QString HomebrewPackage::uninstallCommand() const
{
    QString quoted = name;
    // Inside single quotes a POSIX shell has no escape, so each quote closes the text, adds an
    // escaped quote and reopens it: a'b becomes 'a'\''b' in the finished command.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    const QLatin1String prefix = type == HomebrewPackageType::cask ? QLatin1String("brew uninstall --cask '")
                                                                    : QLatin1String("brew uninstall '");
    return prefix + quoted + QLatin1Char('\'');
}

void to_json(Json& j, const HomebrewPackage& p)
{
    j = Json::object();
    j["name"] = encode(p.name);
    j["version"] = encode(p.version);
    j["type"] = encode(p.type);
    j["cellarURL"] = encode(p.cellarURL);
    j["sizeBytes"] = p.sizeBytes;
    j["dependencies"] = encode(p.dependencies);
    // Dates follow the thread's current date coding, so reading needs the same coding as writing.
    putOptional(j, "installedAt", p.installedAt);
    j["bundleIdentifiers"] = encode(p.bundleIdentifiers);
}

void from_json(const Json& j, HomebrewPackage& p)
{
    // A throw midway leaves p partly filled; decode avoids exposing that by reading into a local
    // value.
    p.name = required<QString>(j, "name");
    p.version = required<QString>(j, "version");
    p.type = required<HomebrewPackageType>(j, "type");
    p.cellarURL = required<QUrl>(j, "cellarURL");
    p.sizeBytes = required<qint64>(j, "sizeBytes");
    p.dependencies = required<std::vector<QString>>(j, "dependencies");
    p.installedAt = optional<Date>(j, "installedAt");
    p.bundleIdentifiers = required<std::vector<QString>>(j, "bundleIdentifiers");
}

} // namespace drovenkel

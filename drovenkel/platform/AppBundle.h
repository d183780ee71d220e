#pragma once

#include "platform/PropertyListReader.h"
#include "platform/PropertyListValue.h"

#include <QString>
#include <optional>

namespace drovenkel {

// A bundle folder (an application, plug-in or framework) and its information property list:
// "Contents/Info.plist" in the application layout, else "Resources/Info.plist" (frameworks),
// else "Info.plist" at the top (the flat layout of device applications). Only the first of
// these that exists is read, with the reader's caps.
class AppBundle {
public:
    // Any folder opens as a bundle (the link given as `path` is followed); anything else,
    // or nothing at the path, gives none.
    static std::optional<AppBundle> open(const QString& path,
                                         const PropertyListReader::Limits& limits = PropertyListReader::Limits{});

    const QString& path() const { return m_path; }
    // Absent when the bundle has no information list, it cannot be read or parsed, or its
    // top level is no dictionary; `infoError` then tells which (nothing for a missing list).
    const std::optional<PropertyListValue>& infoDictionary() const { return m_info; }
    const std::optional<PropertyListReader::Error>& infoError() const { return m_infoError; }
    // Where the information list was looked for last (the one read, or the flat form).
    const QString& infoPlistPath() const { return m_infoPath; }

    // "CFBundleIdentifier" when it is a string.
    std::optional<QString> bundleIdentifier() const;
    // A string value of the information list.
    std::optional<QString> infoString(const QString& key) const;
    bool infoContains(const QString& key) const;

private:
    QString m_path;
    QString m_infoPath;
    std::optional<PropertyListValue> m_info;
    std::optional<PropertyListReader::Error> m_infoError;
};

} // namespace drovenkel

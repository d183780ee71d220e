#pragma once

#include <QString>
#include <QStringView>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// The non-empty lines of a configuration text, cut at every line-break character (LF, VT,
// FF, CR, NEL, LS, PS; CR LF counts once).
std::vector<QStringView> configurationLines(QStringView text);

// The settings of a VMware configuration text: lower-cased keys, values trimmed and with one
// pair of surrounding double quotes removed; a later line wins. Never fails.
using VMXKeyValues = std::map<QString, QString>;
VMXKeyValues parseVMXKeyValues(QStringView text);

// The numbered families of keys "<prefix><number>.<field>", by number ascending.
using VMXIndexedGroup = std::pair<qint64, std::map<QString, QString>>;
std::vector<VMXIndexedGroup> vmxIndexedGroups(const QString& prefix, const VMXKeyValues& values);

} // namespace drovenkel

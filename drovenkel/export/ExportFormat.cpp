/*
 * Maps an export format to its file extension, its symbol name and the translation key of its
 * description. The switches have no default, and their trailing returns serve only values outside
 * the enum.
 */
#include "export/ExportFormat.h"

namespace drovenkel {

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown: return QStringLiteral("md");
    case ExportFormat::json: return QStringLiteral("json");
    case ExportFormat::csv: return QStringLiteral("csv");
    case ExportFormat::brewfile: return QStringLiteral("txt");
    }
    return {};
}

QString sfSymbol(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown: return QStringLiteral("doc.text");
    case ExportFormat::json: return QStringLiteral("curlybraces");
    case ExportFormat::csv: return QStringLiteral("tablecells");
    case ExportFormat::brewfile: return QStringLiteral("shippingbox");
    }
    return {};
}

QString descriptionKey(ExportFormat format)
{
    // The key is built from the raw value, so "CSV" gives "export.format.csv.description", and
    // renaming a raw value also changes the key looked up here.
    return QStringLiteral("export.format.%1.description").arg(rawValue(format).toLower());
}

} // namespace drovenkel

#pragma once

#include "core/PrivacyReport.h"

#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// The application's own privacy statement as panels of rows.
namespace PrivacyReportModel {

struct Row {
    enum class Kind { statement, storage, detail } kind;
    QString icon;
    QString title;  // a key (statement, storage title, detail label)
    QString detail; // in words: the explanation, or the value as shown
};

struct Panel {
    QString titleKey;
    std::optional<QString> subtitleKey;
    std::vector<Row> rows;
};

struct LastScan {
    std::optional<Date> date;
    std::optional<QUrl> root;
    qint64 sources = 0;
    qint64 categories = 0;
};

// Five panels, and "Letzter Scan" third while a scan date is known. Local storage names every
// store that holds data of the scans, the caches with every scanned path among them.
std::vector<Panel> panels(const PrivacyReport& report, const LastScan& scan, const QLocale& locale);
// The count line of the protection panel.
QString protectedPathsText(qint64 count);

} // namespace PrivacyReportModel
} // namespace drovenkel

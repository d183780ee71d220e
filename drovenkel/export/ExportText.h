#pragma once

#include "core/AppUsageInfo.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "export/ExportReport.h"
#include "export/ExportContext.h"

#include <QString>
#include <QTimeZone>
#include <QStringList>
#include <functional>

namespace drovenkel::ExportText {

// Texts shared by the writers of the export engine.

// Stands for a value that is not known.
inline const QString kDash = QStringLiteral("—");

// Line feeds, carriage returns, other control characters and the Unicode line and paragraph
// separators as spaces, so a value stays on its line.
QString oneLine(const QString& text);
// A Markdown code span holding `text` literally: the fence is one backtick longer than the
// longest run inside, padded with spaces where the text starts or ends with a backtick.
QString codeSpan(const QString& text);

// Fields joined by commas, ended by a line feed.
QString csvLine(const QStringList& fields);
// "| a | b |".
QString tableRow(const QStringList& cells);

QString byteText(qint64 bytes, const ExportContext& context);
QString dateText(Date date, const ExportContext& context);
QString dateTimeText(Date date, const ExportContext& context);
// "prefix" + the UTC calendar date of `now` + "." + extension.
QString datedFileName(const QString& prefix, Date now, const QString& extension);

// Pretty-printed with sorted keys, dates in ISO 8601 UTC; invalid UTF-8 becomes U+FFFD.
QByteArray jsonText(const Json& value);

// A JSON array laid out as jsonText lays it out at nesting `depth`, made one element at a
// time so that a long list never stands as one tree.
QByteArray jsonArrayText(size_t count, const std::function<Json(size_t)>& element, int depth = 0);

// The record of an application in the report and the application list.
AppSnapshot appSnapshot(const AppUsageInfo& app, Date now, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace drovenkel::ExportText

#pragma once

#include "analysis/files/FileSearchError.h"
#include "analysis/files/FileSearchQuery.h"
#include "core/FSNode.h"
#include "export/ExportFormat.h"

#include <QLocale>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// The file search screen's own state and decisions, without widgets.
namespace SearchModel {

// The search card as the user edits it; it starts afresh with each screen.
struct Form {
    QString text;
    std::vector<FileSearchRule> rules;
    FileSearchCombination combination = FileSearchCombination::all;
    bool caseSensitive = false;
    ExportFormat exportFormat = ExportFormat::markdown;
    // The outcome of the last export: the saved file's name, or why it failed.
    std::optional<QString> exportMessage;
    bool exportFailed = false;

    Form();
};

FileSearchRule defaultRule();
void addRule(Form& form);
// The builder keeps at least one rule.
void removeRule(Form& form, const QUuid& id);
bool canRemoveRule(const Form& form);
// Back to one empty rule, `all` and case-insensitive; the export choice and message stay.
void reset(Form& form);

FileSearchQuery query(const Form& form);
bool canRun(const Form& form);
// The query as regular expressions; empty (no preview) for an empty query.
QString preview(const Form& form);

// `prompt`: no search has run yet, so no hits is no answer yet.
enum class ResultArea { noScan, running, error, prompt, empty, results };
ResultArea resultArea(bool hasScan, bool isComputing, bool hasError, size_t resultCount, bool hasSearched);
QString errorMessage(const FileSearchError& error, bool indexEnabled, const QLocale& locale);

// The folder that holds a hit, as a plain path ("/" for a file at the root).
QString folderPath(const FSNode& node);

// The formats the export offers, in order.
std::vector<ExportFormat> exportFormats();

} // namespace SearchModel
} // namespace drovenkel

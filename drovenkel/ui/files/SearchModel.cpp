/*
 * Turns the search form into a query and the state of a search into what the screen shows, as
 * plain functions that keep nothing between calls. The functions that edit rules leave at least
 * one in place, and canRun() and preview() both go through query(), so they judge the same input.
 */
#include "ui/files/SearchModel.h"

#include "analysis/files/FileSearchEngine.h"
#include "l10n/L10n.h"
#include "platform/UuidText.h"

#include <algorithm>

namespace drovenkel::SearchModel {

Form::Form() : rules{defaultRule()} {}

FileSearchRule defaultRule()
{
    FileSearchRule rule;
    rule.id = newUuid();
    return rule;
}

void addRule(Form& form) { form.rules.push_back(defaultRule()); }

bool canRemoveRule(const Form& form) { return form.rules.size() > 1; }

// The last rule stays whatever the id, and an id that matches no rule changes nothing.
void removeRule(Form& form, const QUuid& id)
{
    if (!canRemoveRule(form))
        return;
    form.rules.erase(std::remove_if(form.rules.begin(), form.rules.end(), [&](const FileSearchRule& r) { return r.id == id; }),
                     form.rules.end());
}

void reset(Form& form)
{
    form.text.clear();
    form.rules = {defaultRule()};
    form.combination = FileSearchCombination::all;
    form.caseSensitive = false;
}

FileSearchQuery query(const Form& form) { return {form.text, form.rules, form.combination, form.caseSensitive}; }

bool canRun(const Form& form) { return !query(form).isEmpty(); }

QString preview(const Form& form) { return FileSearchEngine::regexDescription(query(form)); }

// The order of the tests is the precedence: a running search hides an earlier error, and an error
// hides hits that are still there.
ResultArea resultArea(bool hasScan, bool isComputing, bool hasError, size_t resultCount, bool hasSearched)
{
    if (!hasScan)
        return ResultArea::noScan;
    if (isComputing)
        return ResultArea::running;
    if (hasError)
        return ResultArea::error;
    if (resultCount > 0)
        return ResultArea::results;
    return hasSearched ? ResultArea::empty : ResultArea::prompt;
}

QString errorMessage(const FileSearchError& error, bool indexEnabled, const QLocale& locale)
{
    if (error.kind == FileSearchError::Kind::invalidRegularExpression)
        return L10n::searchInvalidRegex(error.pattern, locale);
    return L10n::text(indexEnabled ? QStringLiteral("search.index.unavailable") : QStringLiteral("search.index.disabled"),
                      L10n::bundle(locale));
}

QString folderPath(const FSNode& node)
{
    const QString path = node.path();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b.txt" has its last slash at 2 and gives "/a"; "/b.txt" has it at 0, and a path without
    // a slash gives -1, so both give "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

std::vector<ExportFormat> exportFormats() { return {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}; }

} // namespace drovenkel::SearchModel

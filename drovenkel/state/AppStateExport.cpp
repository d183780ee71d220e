/*
 * Writes exports to disk in the background and reports the outcome to a callback. A report is
 * first gathered from the state into a fixed value, then turned into bytes and written by a
 * worker. An exception from either step comes back as the outcome's error, which becomes a
 * sentence in the chosen language, is logged and is handed to the caller.
 */
#include "state/AppState.h"

#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "state/ReportInputsBuilder.h"

namespace drovenkel {

namespace {
// The sentence for a failed export, in the chosen language.
QString failureText(const std::exception_ptr& error, const QLocale& locale)
{
    // Rethrowing is the way to reach the type behind an exception_ptr; the catch order matters if
    // ExportError derives from std::exception.
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& e) {
        return e.localizedDescription(locale);
    } catch (const std::exception& e) {
        // Anything else counts as a failed write, even if it was thrown while the content was
        // being built.
        return ExportError(ExportError::Kind::writeFailed, QString::fromLocal8Bit(e.what())).localizedDescription(locale);
    } catch (...) {
        return ExportError(ExportError::Kind::writeFailed, QStringLiteral("?")).localizedDescription(locale);
    }
}
} // namespace

void AppState::exportFile(QString path, std::function<QByteArray()> makeContent,
                          std::function<void(const ExportResult&)> done)
{
    auto write = m_services.writeExportFile;
    if (!write)
        write = &ExportEngine::writeFile;
    runInBackground(
        this,
        [path, makeContent = std::move(makeContent), write] {
            // The content is complete before the writer is called, so a throw from makeContent
            // leaves the path untouched.
            write(path, makeContent());
            return true;
        },
        [this, path, done = std::move(done)](Outcome<bool> out) {
            ExportResult result{path, std::nullopt};
            if (!out.ok()) {
                // The language is read on completion, so a switch during the export already
                // applies.
                result.failure = failureText(out.error, localeForLanguage(m_languageCode));
                logInfo(QStringLiteral("Export fehlgeschlagen"), {{QStringLiteral("reason"), *result.failure}});
            }
            if (done)
                done(result);
        });
}

void AppState::exportReport(ExportFormat format, QString path, std::function<void(const ExportResult&)> done)
{
    ExportContext context = ExportContext::current();
    // The report is a plain value made here, where the nodes it reads are not being changed;
    // only the text and the write go off the main thread.
    auto report = std::make_shared<const ExportReport>(
        ExportEngine::makeReport(ReportInputsBuilder::fromState(*this), context));
    exportFile(
        std::move(path),
        [report, format, context]() -> QByteArray {
            switch (format) {
            case ExportFormat::markdown: return ExportEngine::markdownReport(*report, context).toUtf8();
            case ExportFormat::json: return ExportEngine::jsonReport(*report);
            case ExportFormat::csv: return ExportEngine::csvReport(*report, context).toUtf8();
            // Leaves the switch for the throw below, so a brewfile request ends as a failed result
            // with nothing written.
            case ExportFormat::brewfile: break;
            }
            throw ExportError(ExportError::Kind::unsupportedFormat);
        },
        std::move(done));
}

} // namespace drovenkel

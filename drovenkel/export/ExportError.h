#pragma once

#include "platform/AtomicFile.h"

#include <QLocale>
#include <QString>
#include <stdexcept>

namespace drovenkel {

// Why an export produced no file: a format the export has no form for (the Brewfile format
// outside the Homebrew list), or a failed write with the system's reason, or a file the export
// refused to write over (told in the user's language).
class ExportError : public std::runtime_error {
public:
    enum class Kind { unsupportedFormat, writeFailed };

    ExportError(Kind kind, QString detail = {}, AtomicFile::ChosenFileRefusal refusal = AtomicFile::ChosenFileRefusal::none);

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    AtomicFile::ChosenFileRefusal refusal() const { return m_refusal; }
    // The sentence the export screen shows.
    QString localizedDescription(const QLocale& locale) const;

private:
    Kind m_kind;
    QString m_detail;
    AtomicFile::ChosenFileRefusal m_refusal;
};

} // namespace drovenkel

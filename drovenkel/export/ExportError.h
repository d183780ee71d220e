#pragma once

#include <QLocale>
#include <QString>
#include <stdexcept>

namespace drovenkel {

// Why an export produced no file: a format the export has no form for (the Brewfile format
// outside the Homebrew list), or a failed write with the system's reason.
class ExportError : public std::runtime_error {
public:
    enum class Kind { unsupportedFormat, writeFailed };

    ExportError(Kind kind, QString detail = {});

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    // The sentence the export screen shows.
    QString localizedDescription(const QLocale& locale) const;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace drovenkel

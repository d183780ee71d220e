/*
 * Turns a failed export into an exception with two texts. what() gets a fixed English text with
 * the write detail appended, while localizedDescription looks up the sentence for the given
 * locale. That sentence is chosen in order: unsupported format, then refusal, then detail.
 */
#include "export/ExportError.h"

#include "l10n/L10n.h"

namespace drovenkel {

namespace {

// An empty key means there was no refusal, and localizedDescription then falls back to the detail.
QString refusalKey(AtomicFile::ChosenFileRefusal refusal)
{
    using R = AtomicFile::ChosenFileRefusal;
    switch (refusal) {
    case R::notRegularFile: return QStringLiteral("export.error.notRegularFile");
    case R::readOnly: return QStringLiteral("export.error.readOnly");
    case R::readOnlyDrive: return QStringLiteral("export.error.readOnlyDrive");
    case R::otherHardLinks: return QStringLiteral("export.error.otherHardLinks");
    case R::ownerNotKept: return QStringLiteral("export.error.ownerNotKept");
    case R::none: break;
    }
    return {};
}

} // namespace

// The base class is initialised before the members, so detail is still intact in the message when
// m_detail moves from it.
ExportError::ExportError(Kind kind, QString detail, AtomicFile::ChosenFileRefusal refusal)
    : std::runtime_error(kind == Kind::unsupportedFormat ? "export format not available"
                                                         : "export write failed: " + detail.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
    , m_refusal(refusal)
{
}

QString ExportError::localizedDescription(const QLocale& locale) const
{
    const L10nBundle table = L10n::bundle(locale);
    if (m_kind == Kind::unsupportedFormat)
        return L10n::string(QStringLiteral("export.error.unsupportedFormat"), table);
    // A refusal wins over m_detail, which then appears only in what().
    if (const QString key = refusalKey(m_refusal); !key.isEmpty())
        return L10n::text(QStringLiteral("export.error.writeFailed"), table, {L10n::string(key, table)});
    return L10n::text(QStringLiteral("export.error.writeFailed"), table, {m_detail});
}

} // namespace drovenkel

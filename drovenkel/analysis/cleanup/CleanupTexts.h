#pragma once

#include "l10n/L10n.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

// The words a clean-up gives for what stays, shared by the engine and the rule of the kept copies.
namespace drovenkel::CleanupTexts {

// A text of the clean-up in the language the program shows.
QString text(const QString& key, const std::vector<L10nArg>& args = {});
// What the drive could not do, in plain words, where the error is one a drive gives for a move, a
// read or a write; none for another.
std::optional<QString> driveError(int error);
// What differs from what the analysis saw, in plain words; empty for none.
QString difference(ExpectedFile::Difference difference, ExpectedFile::Type expected);
// `head`, with what differs where it says more.
QString withDifference(const QString& head, ExpectedFile::Difference difference, ExpectedFile::Type expected);
// A path as it is shown in a reason: the file's whole path, or the URL where it names none.
QString path(const QUrl& url);

} // namespace drovenkel::CleanupTexts

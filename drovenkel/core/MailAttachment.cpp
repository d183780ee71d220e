/*
 * Builds an attachment's id and name.
 */
#include "core/MailAttachment.h"

#include "core/PathExtension.h"
#include "platform/UuidText.h"

namespace drovenkel {

MailAttachment::MailAttachment(QUrl url_, qint64 size_, std::optional<Date> lastModified_)
    : id(newUuid()), url(std::move(url_)), size(size_), lastModified(lastModified_)
{
    // Decoding makes "a%20b.pdf" read "a b.pdf"; toString copies the name before the temporary
    // path is gone.
    name = lastPathComponentOf(url.path(QUrl::FullyDecoded)).toString();
}

} // namespace drovenkel

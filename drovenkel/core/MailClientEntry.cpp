/*
 * Adds up the listed attachments' sizes; totalSize is not consulted, so the two can differ.
 */
#include "core/MailClientEntry.h"

#include "core/SaturatingMath.h"

namespace drovenkel {

qint64 MailClientEntry::attachmentsSize() const
{
    qint64 sum = 0;
    for (const MailAttachment& a : granularity.attachments())
        sum = saturatingAdd(sum, a.size);
    return sum;
}

} // namespace drovenkel

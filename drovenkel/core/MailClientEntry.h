#pragma once

#include "core/MailAttachment.h"

#include <QString>
#include <QUrl>
#include <vector>

namespace drovenkel {

// One mail client's data, with its attachments listed one by one where the client allows.
struct MailClientEntry {
    // Either the attachments one by one, or only the client's total.
    class AttachmentGranularity {
    public:
        static AttachmentGranularity individual(std::vector<MailAttachment> attachments)
        {
            AttachmentGranularity g;
            g.m_individual = true;
            g.m_attachments = std::move(attachments);
            return g;
        }
        static AttachmentGranularity aggregate() { return {}; }

        bool isIndividual() const { return m_individual; }
        // Empty for the aggregate granularity.
        const std::vector<MailAttachment>& attachments() const { return m_attachments; }

    private:
        bool m_individual = false;
        std::vector<MailAttachment> m_attachments;
    };

    QString id; // the client's fixed identifier, e.g. "apple-mail"
    QString name;
    QUrl dataPath;
    qint64 totalSize = 0;
    AttachmentGranularity granularity;

    // Sum of the listed attachments (saturating); 0 when only the total is known.
    qint64 attachmentsSize() const;
};

} // namespace drovenkel

#pragma once

#include "ui/mail/MailScreenModel.h"

#include <QSet>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;

// The mail attachments screen: an analysis the user starts, then one card per mail client
// with its data folder and, when the client keeps them as files, its largest attachments.
// Leaving the screen cancels a running analysis.
class MailAttachmentsView : public QWidget {
    Q_OBJECT
public:
    explicit MailAttachmentsView(AppState& state, QWidget* parent = nullptr);
    ~MailAttachmentsView() override;

    MailScreenModel::Content content() const { return m_content; }
    QAbstractButton* startButton() const { return m_start; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QWidget* errorBanner() const { return m_banner; }
    QAbstractButton* attachmentToggle(const QString& clientID) const;
    // Attachment rows shown for a client (0 while closed).
    int visibleAttachmentRows(const QString& clientID) const;

    void rebuild();

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeCard(const MailClientEntry& entry, QWidget* parent);

    AppState& m_state;
    MailScreenModel::Content m_content = MailScreenModel::Content::neverAnalyzed;
    QSet<QString> m_openCards;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QAbstractButton* m_start = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QWidget* m_banner = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel

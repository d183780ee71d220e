#pragma once

#include "analysis/cleanup/MailScanResult.h"
#include "core/MailAttachment.h"

#include <QString>
#include <QStringList>
#include <stop_token>
#include <vector>

namespace drovenkel {

class DirectoryAccess;

// Measures the data that known mail clients keep in the user's library and, for the client
// whose layout is known, lists its attachment files. Reads the file system only. A new
// scanner for every analysis.
class MailScanner {
public:
    struct ClientDef {
        QString id;
        QString name;
        QStringList appPaths;
        QStringList dataPaths; // relative to the home folder, in order of preference
        bool supportsAttachmentListing = false;
        // Where the same program keeps its profiles here (a folder with "profiles.ini"),
        // relative to the home folder: the user's own, then its flatpak's and its snap's.
        // Looked at when no data path exists.
        QStringList profileStores = {};
    };

    explicit MailScanner(QString homeDirectory, DirectoryAccess* access = nullptr);

    static const std::vector<ClientDef>& clients();

    // Throws CancellationError once `stop` is requested, and OnDemandAnalysisError
    // (accessDenied) when a data folder cannot be listed.
    MailScanResult scan(std::stop_token stop = {}) const;
    // Allocated bytes of the files below `folder`, package contents left out, a hard-linked
    // file once.
    qint64 dataFolderSize(const QString& folder, std::stop_token stop = {}) const;
    // A profile store's bytes: the folder, and the profiles its "profiles.ini" names outside it.
    qint64 profileStoreSize(const QString& folder, std::stop_token stop = {}) const;
    // The files of at least one byte with a folder named "Attachments" on their path below
    // `folder`, largest first.
    std::vector<MailAttachment> listAttachments(const QString& folder, std::stop_token stop = {}) const;

private:
    DirectoryAccess& access() const;

    QString m_home;
    DirectoryAccess* m_access;
};

} // namespace drovenkel

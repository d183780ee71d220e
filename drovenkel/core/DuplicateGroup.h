#pragma once

#include "core/FSNode.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// Files with the same size and the same content digest. A group is only ever made with two
// or more members; the member list can be replaced later (and may then be shorter).
class DuplicateGroup {
public:
    // Gives nothing for fewer than two members: a builder drops such a candidate.
    static std::optional<DuplicateGroup> make(QUuid id, qint64 fileSize, std::vector<FSNodePtr> members,
                                              QString contentHash);

    const QUuid& id() const { return m_id; }
    // The size every member has.
    qint64 fileSize() const { return m_fileSize; }
    const std::vector<FSNodePtr>& members() const { return m_members; }
    void setMembers(std::vector<FSNodePtr> members) { m_members = std::move(members); }
    // Lower-case hexadecimal SHA-256 of the shared content.
    const QString& contentHash() const { return m_contentHash; }

    // The space all copies but one take (saturating).
    qint64 wastedBytes() const;
    // The member with the newest modification date; ties go to the earlier member, and a
    // missing date counts as the earliest. Null when there are no members.
    FSNodePtr keeper() const;
    bool hasProtectedMember() const;

    // Whether a path lies where duplicate files belong to the system or an app's own store
    // (system folders, caches, containers, the Trash); compared case-sensitively.
    static bool isProtectedPath(const QString& path);

private:
    DuplicateGroup(QUuid id, qint64 fileSize, std::vector<FSNodePtr> members, QString contentHash);

    QUuid m_id;
    qint64 m_fileSize = 0;
    std::vector<FSNodePtr> m_members;
    QString m_contentHash;
};

} // namespace drovenkel

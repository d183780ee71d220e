#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "platform/VolumeProbe.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace drovenkel {

// The rule of the copies that stay: the copies of a group go only while a copy the group keeps is
// still there as the analysis saw it, as its own file. A kept copy counts by its entry, not its
// path: the same file reached another way (another mount, a folder link, a bind mount), or lying
// inside a folder that goes, is no copy that stays. Where inode numbers tell entries that is the
// device and inode; elsewhere (FUSE, an overlay) the place on the drive, and on one FUSE mount the
// number the drive gives both places. A drive may show one file at two places that nothing before
// a move tells apart (it follows links itself, or one remote folder is mounted twice): the kept
// copies are opened and read right before each copy's move and again right after it, and a kept
// copy that was there before and is gone after it was the copy that moved, under its other name.
class KeptCopies {
public:
    // Whether the item at an index of the request goes (still).
    using Goes = std::function<bool(size_t)>;
    // An item that stays because of the copies its group keeps, and why.
    struct Refusal {
        size_t item;
        QString why;
    };

    // `seen`: what each item of `items` is now, its place with the links above it resolved (empty
    // where nothing is there). `mounts`: what each mount shows of its drive (DrivePlace).
    KeptCopies(const std::vector<CleanupItem>& items, const std::vector<ExpectedFile>& seen,
               std::vector<VolumeProbe::Mount> mounts);
    ~KeptCopies();
    KeptCopies(const KeptCopies&) = delete;
    KeptCopies& operator=(const KeptCopies&) = delete;

    // Before the first move, the groups of the items that go: an item that is a copy its group keeps
    // (another name of it) stays alone, and the others of its group go while that copy stays; where
    // no kept copy stays otherwise (gone, edited, inside a folder that goes, not to be told apart),
    // nothing of the group goes. Kept copies with a digest are read whole.
    std::vector<Refusal> checkBeforeMoves(const Goes& goes);

    // Right before a copy of `group` moves (`goes`: what still goes, or went): why it stays, where no
    // kept copy is there any more, by its entry and by opening and reading it.
    std::optional<QString> whyNotNow(const CleanupKeep& group, const Goes& goes);
    // Right after a copy of `group` moved: the kept copy (its index in `group`) that was read before
    // the move and is gone, or reads otherwise, now; none while every one is as it was.
    std::optional<size_t> takenByMove(const CleanupKeep& group);
    // Once the copy that took kept copy `taken` went back: whether that copy reads as before again
    // (it was the same file), and why it stays. The kept copies are read anew at the next move.
    QString whyTakenBack(const CleanupKeep& group, size_t taken, const QUrl& copy);
    // The same where the copy could not go back and lies in the Trash folder `trash` as `name`.
    QString whyNotBack(const CleanupKeep& group, size_t taken, const QUrl& copy, const QString& cause,
                       const QString& trash, const QString& name);

    // The steps in which a copy is read for its digest (they do not change the digest).
    static constexpr qint64 digestChunk = 1024 * 1024;

private:
    class Index;
    struct Look;
    struct NotKept;
    // `look`, where given, gets what the whole read of the content found first.
    std::optional<NotKept> whyNotKept(const KeptCopy& copy, const Goes& goes, bool readContent,
                                      std::optional<Look>* look = nullptr) const;
    std::optional<QString> whyNoCopyStays(const CleanupKeep& group, const Goes& goes) const;

    const std::vector<CleanupItem>& m_items;
    const std::vector<ExpectedFile>& m_seen;
    std::unique_ptr<Index> m_index;
    // What the last open and read of each kept copy of a group found (none: not read yet).
    std::unordered_map<const CleanupKeep*, std::vector<std::optional<Look>>> m_looks;
};

} // namespace drovenkel

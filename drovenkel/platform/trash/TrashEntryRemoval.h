#pragma once

#include <QByteArray>
#include <functional>

// Every entry the Trash takes away, in files/, in info/, beside them or at the user's place, is
// removed here and nowhere else, and never by its name alone: between a look at a name and an
// unlink by that name another program can put something else there. A name taken away is first
// renamed aside under a name its record of claims derives (which no one else makes, and a recovery
// finds again after a kill; see TrashClaimRecord::asideName), judged there, and then removed or
// given back. Only a name that is the program's alone (the file a batch's stand-ins link to) is
// removed where it lies, once judged its own right then.

namespace drovenkel::TrashEntryRemoval {

// What a look at an entry tells.
enum class Verdict {
    ours,    // the very entry we made, as we made it
    notOurs, // absent, or anything else
    unknown  // it could not be looked at: nothing can be told
};

enum class Outcome {
    removed,  // it was ours, and it is gone (or, for `putBack`, the item holds its place again)
    left,     // it is not ours, or the item's place is another's: everything stays where it was
    unsettled // it could not be judged or not removed (a read-only drive), or something still lies
              // aside: for later
};

using Judge = std::function<Verdict(int dirFd, const QByteArray& name)>;

// Removes the entry `name` of the folder `dirFd` only as the very entry `judge` accepts, set aside
// under `aside` first and judged there; given back its name where it proves to be another. Without
// an aside name nothing is removed. `meanwhile` (tests) runs between the first look and the rename.
Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile = {});

// Removes the entry `name` of `dirFd`, a name the program's alone, where `judge` accepts it right
// then.
Outcome removeOwn(int dirFd, const QByteArray& name, const Judge& judge);

// A file in the Trash goes back to its place by a link, which never replaces what took the place
// meanwhile: its name there, `from` of `fromDir`, is set aside under `fromAside` once `isItem`
// accepts it, the link is made from there to `to` of `toDir`, and the aside goes only where the two
// are one file (see `sameFile`); else it gets its name back. `error`: why no link was made (EEXIST:
// the place was taken; a drive that makes no links says so too). `linked` (tests) runs once the link
// is made. A kill at any instant leaves the item under the aside name, at its place, or both, which
// the next start settles.
struct LinkBack {
    Outcome outcome = Outcome::left; // `removed` once the item is back and its name in the Trash gone
    int error = 0;
    bool placed = false; // the item holds its place (its aside may still be left, `unsettled`)
};
LinkBack linkBack(int fromDir, const QByteArray& from, const QByteArray& fromAside, const Judge& isItem, int toDir,
                  const QByteArray& to, const std::function<void()>& linked = {});

// Puts the item `from` of `fromDir` back at its place, the entry `name` of `dirFd`, which holds the
// stand-in that `judge` accepts (empty, and carrying its mark). Never over anything else: a file goes
// back by `linkBack` once its stand-in lies aside under `aside` (and judged there); a folder is
// exchanged with its judged stand-in where the drive can exchange two entries, and what came out
// in the Trash must be that stand-in, or the two are exchanged back; elsewhere it is renamed over
// the stand-in, which replaces nothing but an empty folder. `removed` once the item holds its place
// and its name in the Trash is gone; `left` where the place holds another's entry (or the drive
// makes no links): the item stays in the Trash. `meanwhile` (tests) runs right before the item
// takes its place.
Outcome putBack(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from, const QByteArray& fromAside, const std::function<void()>& meanwhile = {});

// Exchanges the folders `a` of `aDir` and `b` of `bDir`, where the drive can: 0, else the error
// (EINVAL: the drive cannot).
int exchange(int aDir, const QByteArray& a, int bDir, const QByteArray& b);

// Settles what a removal killed half-way left under the name `aside`: removed where `judge` finds
// it ours, else given back its name `name` where that is free. `unsettled` while it still lies
// aside (its name taken again meanwhile); `left` also where nothing lies aside.
Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge);

// Whether the entry `name` of `dirFd` is a folder with nothing in it.
bool isEmptyFolder(int dirFd, const QByteArray& name);

// Whether the entries `a` of `aDir` and `b` of `bDir` are one file under two names: regular files
// with the same inode, or, on a drive that numbers each name of a file on its own, with the same
// size, modification time and bytes.
bool sameFile(int aDir, const QByteArray& a, int bDir, const QByteArray& b);

} // namespace drovenkel::TrashEntryRemoval

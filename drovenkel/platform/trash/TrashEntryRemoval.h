#pragma once

#include <QByteArray>
#include <functional>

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

// Removes the entry `name` of the folder `dirFd` only as the very entry `judge` accepts. Between a
// look at a name and an unlink by that name another program can put something else there, so the
// entry is first renamed aside under `aside` (a name its record of claims derives, which no one
// else makes and a recovery finds again after a kill; see TrashClaimRecord::asideName), judged
// there and removed, or given back its name where it proves to be another. Without an aside name
// nothing is removed. `meanwhile` (tests) runs between the first look and the rename.
Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside,
               const std::function<void()>& meanwhile = {});

// Puts the item `from` of `fromDir` back at its place, the entry `name` of `dirFd`, which holds the
// stand-in that `judge` accepts (empty, and carrying its mark). Never over anything else: a file
// goes back by a link, which never replaces an entry, once its stand-in lies aside (and judged
// there); a folder by a rename over its judged stand-in, which replaces nothing but an empty
// folder. `removed` once the item holds its place and its name in the Trash is gone; `left` where
// the place holds another's entry (or the drive makes no links): the item stays in the Trash.
// `meanwhile` (tests) runs right before the item takes its place.
Outcome putBack(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from, const std::function<void()>& meanwhile = {});

// Settles what a removal killed half-way left under the name `aside`: removed where `judge` finds
// it ours, else given back its name `name` where that is free. `unsettled` while it still lies
// aside (its name taken again meanwhile); `left` also where nothing lies aside.
Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge);

// Whether the entries `a` of `aDir` and `b` of `bDir` are one file under two names (a link).
bool sameFile(int aDir, const QByteArray& a, int bDir, const QByteArray& b);

} // namespace drovenkel::TrashEntryRemoval

#pragma once

#include <QByteArray>
#include <functional>

// Every entry the Trash takes away, in files/, in info/, beside them or at the user's place, is
// removed here and nowhere else, and never by its name alone: between a look at a name and an
// unlink by that name another program can put something else there. A name taken away is first
// renamed aside under a name its record of claims derives (which no one else makes, and a recovery
// finds again after a kill; see TrashClaimRecord::asideName), judged there, and then removed or
// given back. Only a name that is the program's alone (the file an earlier version's stand-ins
// were links to) is removed where it lies, once judged its own right then.

namespace drovenkel::TrashEntryRemoval {

// What a look at an entry tells.
enum class Verdict {
    ours,    // the very entry we made, as we made it
    notOurs, // absent, or anything else
    unknown  // it could not be looked at: nothing can be told
};

enum class Outcome {
    removed,  // it was ours, and it is gone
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
// then; a `folder` only while it is empty.
Outcome removeOwn(int dirFd, const QByteArray& name, const Judge& judge, bool folder = false);

// Settles what a removal killed half-way left under the name `aside`: removed where `judge` finds
// it ours, else given back its name `name` where that is free. `unsettled` while it still lies
// aside (its name taken again meanwhile); `left` also where nothing lies aside.
Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge);

// Whether the entry `name` of `dirFd` is a folder with nothing in it.
bool isEmptyFolder(int dirFd, const QByteArray& name);

} // namespace drovenkel::TrashEntryRemoval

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
    removed,  // it was ours, and it is gone
    left,     // it is not ours: it stays where it was
    unsettled // it could not be judged or not removed (a read-only drive): for later
};

using Judge = std::function<Verdict(int dirFd, const QByteArray& name)>;

// Removes the entry `name` of the folder `dirFd` only as the very entry `judge` accepts. Between a
// look at a name and an unlink by that name another program can put something else there, so the
// entry is first renamed aside under a name of our own (which no Trash viewer lists), judged there
// and removed, or put back where it proves to be another. `aside` is that name: one a record of
// claims can find again after a kill (see TrashClaimRecord::asideName), else a random one.
// `meanwhile` (tests) runs between the first look and the rename.
Outcome remove(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside = {},
               const std::function<void()>& meanwhile = {});

// Puts the entry `from` of `fromDir` in the place of the entry `name` of `dirFd`, which goes only
// as the very entry `judge` accepts: it is set aside under `aside` first, judged there, and given
// its name back where the move cannot be made. Never replaces anything else. `removed` once the
// entry made room.
Outcome replace(int dirFd, const QByteArray& name, bool folder, const Judge& judge, const QByteArray& aside, int fromDir,
                const QByteArray& from);

// Settles what a removal killed half-way left under the name `aside`: removed where `judge` finds
// it ours, else given back its name `name` where that is free (else it stays aside). `left` also
// where nothing lies aside.
Outcome settleAside(int dirFd, const QByteArray& name, const QByteArray& aside, const Judge& judge);

} // namespace drovenkel::TrashEntryRemoval

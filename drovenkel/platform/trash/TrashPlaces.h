#pragma once

#include <QByteArray>
#include <QString>

namespace drovenkel::TrashPlaces {

// Where the Trash is, for every rule that treats the user's Trash apart. Trash folders are the
// home trash ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash), a ".Trash" folder (a
// drive's shared trash with its per-user folders, or the Trash of a Mac home) and a drive's
// ".Trash-<uid>" folder. By the path alone (absolute, standardised), so it is cheap enough for
// every row of a list.

// Whether `path` is a trash folder or lies inside one.
bool isTrashPath(const QByteArray& path, const QByteArray& homeTrash);
// Whether `path` lies inside a trash folder (the folder itself does not).
bool isInTrash(const QByteArray& path, const QByteArray& homeTrash);

// The same with the current user's home trash where XDG_DATA_HOME puts it (the default
// ~/.local/share/Trash of every home counts anyway).
bool isTrashPath(const QString& path);
bool isInTrash(const QString& path);
bool isInTrash(const QByteArray& path);

// Whether `path` is `folder` or lies below it (raw paths, compared by their components).
bool isWithin(const QByteArray& path, const QByteArray& folder);

// Whether what is moved out of `folder` goes into the current user's home trash: the folder
// lies on the home trash's file system (other drives have trash folders of their own).
bool movesIntoHomeTrash(const QString& folder);

} // namespace drovenkel::TrashPlaces

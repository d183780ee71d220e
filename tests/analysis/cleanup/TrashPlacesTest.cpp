#include "ScopedVariable.h"
#include "analysis/cleanup/ProjectScanner.h"
#include "analysis/vm/VMTreeFixture.h"
#include "core/DuplicateGroup.h"
#include "core/FuzzyDuplicateGroup.h"
#include "core/SkippedDirectory.h"
#include "platform/trash/TrashPlaces.h"
#include "platform/SystemError.h"
#include "scan/PathGuard.h"

#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::ScopedVariable;

namespace {

bool isProjectMarker(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const auto tree = vmtest::root(path.constData());
    vmtest::file(tree.get(), "package.json", 10);
    vmtest::file(vmtest::dir(tree.get(), "node_modules"), "lib.js", 300);
    vmtest::sumSizes(tree.get());
    return !ProjectScanner().scan(tree, std::nullopt, 10).empty();
}

} // namespace

// Every rule that knows the user's Trash knows every freedesktop Trash: the home trash where
// XDG_DATA_HOME puts it (and its default place), a drive's ".Trash-<uid>" and ".Trash/<uid>",
// and a home's ".Trash". A folder of the table holds a file, a skipped folder or a project.
TEST(TrashPlaces, EveryRuleThatNamesTheTrashKnowsEveryTrash)
{
    const ScopedVariable home("HOME", "/home/ann");
    const ScopedVariable data("XDG_DATA_HOME", "/data/ann-xdg");
    const struct {
        const char* folder;
        bool inTrash;
    } cases[] = {
        {"/data/ann-xdg/Trash/files", true},
        {"/home/ann/.local/share/Trash/files", true},
        {"/media/usb/.Trash-1000/files", true},
        {"/media/usb/.Trash/1000/files", true},
        {"/home/ann/.Trash/old", true},
        {"/home/ann/Pictures", false},
        {"/home/ann/.local/share/Trashcan", false},
        {"/data/ann-xdg/Trashcan/files", false},
        {"/media/usb/.Trash-abc", false},
        {"/media/usb/Trash-1000/files", false},
    };
    const PathGuard::Environment guard{QStringLiteral("/home/ann"), nullptr, nullptr, true};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = QString::fromUtf8(c.folder);
        const QString member = folder + QStringLiteral("/photo.jpg");
        EXPECT_EQ(TrashPlaces::isInTrash(member), c.inTrash);
        EXPECT_EQ(DuplicateGroup::isProtectedPath(member), c.inTrash);
        EXPECT_EQ(FuzzyDuplicateGroup::isProtectedPath(member), c.inTrash);
        // A closed folder in a Trash is expected, as the Trash's own.
        EXPECT_EQ(classifySkippedDirectory(QUrl::fromLocalFile(folder), SystemError::posix(EACCES), QStringLiteral("/home/ann"))
                      == SkipReason::cloudProvider,
                  c.inTrash);
        EXPECT_EQ(isProjectMarker(folder), !c.inTrash);
        const auto denied = PathGuard::check(QUrl::fromLocalFile(member), PathGuard::Purpose::general, guard).denyReason();
        if (c.inTrash)
            EXPECT_EQ(denied, PathGuard::DenyReason::protectedUserFolder);
        else
            EXPECT_NE(denied, PathGuard::DenyReason::protectedUserFolder);
    }

    // A trash folder itself is no item inside a Trash: refused by the guard, but a closed one
    // is the user's to hear of.
    for (const char* folder : {"/data/ann-xdg/Trash", "/media/usb/.Trash-1000", "/home/ann/.Trash"}) {
        SCOPED_TRACE(folder);
        const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(folder));
        EXPECT_FALSE(TrashPlaces::isInTrash(url.toLocalFile()));
        EXPECT_TRUE(TrashPlaces::isTrashPath(url.toLocalFile()));
        EXPECT_EQ(classifySkippedDirectory(url, SystemError::posix(EACCES), QStringLiteral("/home/ann")), SkipReason::permissionDenied);
        EXPECT_EQ(PathGuard::check(url, PathGuard::Purpose::general, guard).denyReason(), PathGuard::DenyReason::protectedUserFolder);
    }
}

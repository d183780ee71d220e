/*
 * Sorts files into categories by extension and names the symbol for each category. Lookups go
 * through one hash that is built on first use and shared by later calls, while the symbols come
 * from a plain switch. A new category needs a case in that switch, its extensions in the table and
 * an entry in the header's EnumTable.
 */
#include "core/Grades.h"

#include <QHash>

namespace drovenkel {

QString systemImage(FileCategory category)
{
    // There is no default label, so a compiler can warn when a category has no case; the return
    // after the switch catches values outside the enumeration.
    switch (category) {
    case FileCategory::photo: return QStringLiteral("photo");
    case FileCategory::video: return QStringLiteral("film");
    case FileCategory::audio: return QStringLiteral("music.note");
    case FileCategory::archive: return QStringLiteral("archivebox");
    case FileCategory::document: return QStringLiteral("doc");
    case FileCategory::app: return QStringLiteral("app.badge");
    case FileCategory::development: return QStringLiteral("hammer");
    case FileCategory::backup: return QStringLiteral("externaldrive");
    case FileCategory::virtualMachine: return QStringLiteral("internaldrive");
    case FileCategory::other: return QStringLiteral("questionmark.folder");
    }
    return QStringLiteral("questionmark.folder");
}

namespace {

const QHash<QString, FileCategory>& extensionTable()
{
    // The lambda runs once, on the first call. C++ guards the initialization of a local static
    // against concurrent callers, and the table is const afterwards, so lookups need no lock of
    // their own.
    static const QHash<QString, FileCategory> table = [] {
        QHash<QString, FileCategory> t;
        const auto add = [&t](FileCategory c, std::initializer_list<const char*> exts) {
            // Inserting an existing key replaces its value, so an extension listed under two
            // categories would end up in the one added last.
            for (const char* e : exts)
                t.insert(QString::fromLatin1(e), c);
        };
        add(FileCategory::photo, {"jpg", "jpeg", "png", "gif", "heic", "heif", "raw", "cr2", "cr3", "nef", "arw",
                                  "dng", "tiff", "tif", "bmp", "webp", "avif", "svg"});
        add(FileCategory::video, {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "flv", "webm", "mpg", "mpeg", "m2ts",
                                  "mts", "vob", "3gp"});
        add(FileCategory::audio, {"mp3", "aac", "flac", "wav", "aiff", "m4a", "ogg", "opus", "wma", "alac", "ape",
                                  "mid", "midi"});
        add(FileCategory::archive, {"zip", "gz", "bz2", "xz", "tar", "rar", "7z", "pkg", "dmg", "iso", "tgz", "tbz2",
                                    "zst", "lz4"});
        add(FileCategory::document, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "key", "numbers", "pages",
                                     "txt", "rtf", "md", "csv", "epub", "odt", "ods", "odp"});
        add(FileCategory::app, {"app", "ipa", "apk"});
        // Some entries, such as "xcodeproj" and "framework", name macOS folder bundles instead of
        // plain files.
        add(FileCategory::development, {"swift", "py", "js", "ts", "rb", "go", "rs", "java", "kt", "cpp", "c", "h",
                                        "cs", "php", "html", "css", "json", "yaml", "yml", "toml", "xcodeproj",
                                        "xcworkspace", "pbxproj", "xcframework", "framework", "dylib", "a", "o"});
        add(FileCategory::backup, {"bak", "backup", "sparsebundle", "sparseimage", "mbx"});
        add(FileCategory::virtualMachine, {"pvm", "utm", "vmwarevm", "hdd", "vmdk", "vdi", "vhd", "vhdx", "qcow2"});
        return t;
    }();
    return table;
}

} // namespace

FileCategory fileCategoryForExtension(const QString& extension)
{
    // The whole text must match one entry: "gz" gives archive, but "tar.gz" and "GZ" give other.
    return extensionTable().value(extension, FileCategory::other);
}

} // namespace drovenkel

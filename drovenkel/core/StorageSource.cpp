#include "core/StorageSource.h"

#include "core/SaturatingMath.h"

#include <algorithm>

namespace drovenkel {

qint64 StorageSource::totalSize() const
{
    qint64 total = 0;
    for (const auto& c : categories)
        total = saturatingAdd(total, c.size());
    return total;
}

const std::vector<QString>& developerSourceIDs()
{
    static const std::vector<QString> ids = [] {
        std::vector<QString> v;
        for (const char* id : {"xcode", "docker", "npm", "pnpm", "yarn", "homebrew", "python-venvs", "gradle", "maven",
                               "rust", "golang", "swift-pm", "cocoapods", "bazel", "android-sdk", "kubernetes",
                               "podman", "cursor", "vscode", "terraform"})
            v.push_back(QString::fromLatin1(id));
        return v;
    }();
    return ids;
}

bool isDeveloperSourceID(const QString& id)
{
    const auto& ids = developerSourceIDs();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace drovenkel

#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// A folder of read-only resources: the application's compiled-in resources (":/") or, in
// tests and tools, a folder on disk laid out the same way.
class ResourceBundle {
public:
    explicit ResourceBundle(QString rootPath);

    // The resources compiled into the program.
    static ResourceBundle application();

    // The bundle's own path (no trailing slash except for ":/" and "/").
    const QString& path() const { return m_root; }

    // The path of the named item directly inside the bundle, or none when nothing exists there.
    std::optional<QString> resourcePath(const QString& name) const;

private:
    QString m_root;
};

} // namespace drovenkel

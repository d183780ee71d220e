#pragma once

#include "core/HomebrewPackage.h"
#include "ui/apps/PackageManagerModel.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;

// What to do about one Homebrew package: the command that removes it (shown and copied,
// never run), a warning when other packages need it, and for a cask its data in the user's
// library, of which the ticked items go to the Trash.
class HomebrewDeinstallSheet : public QDialog {
    Q_OBJECT
public:
    // `found`: the package's library data as its row found them; the sheet then searches no more.
    HomebrewDeinstallSheet(AppState& state, HomebrewPackage package, qint64 dependentCount, QWidget* parent = nullptr,
                           std::optional<std::vector<HomebrewFootprintItem>> found = std::nullopt);
    static HomebrewDeinstallSheet* present(AppState& state, const HomebrewPackage& package, qint64 dependentCount, QWidget* from,
                                           std::optional<std::vector<HomebrewFootprintItem>> found = std::nullopt);

    std::optional<QString> command() const { return m_command; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* moveButton() const { return m_move; }
    bool isLoading() const { return m_loading; }
    bool footprintApplies() const { return m_applies; }
    const PackageManagerModel::FootprintChoice& choice() const { return m_choice; }
    QString errorText() const { return m_error; }
    QStringList failureLines() const { return m_failureLines; }
    void moveSelectedToTrash();

Q_SIGNALS:
    // The sheet's own search ended; when `answered`, `choice().items` holds what it found.
    void footprintSearched(bool answered);
    // What a move put in the Trash.
    void trashed(const QList<QUrl>& urls);

private:
    void rebuild();

    AppState& m_state;
    HomebrewPackage m_package;
    qint64 m_dependents;
    std::optional<QString> m_command;
    bool m_applies = false;
    bool m_loading = false;
    bool m_working = false;
    QString m_error;
    QStringList m_failureLines;
    PackageManagerModel::FootprintChoice m_choice;

    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_move = nullptr;
    QPushButton* m_cancel;
};

} // namespace drovenkel

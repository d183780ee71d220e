#pragma once

#include "core/HomebrewFootprintItem.h"
#include "core/HomebrewPackage.h"
#include "ui/design/ActionRowListView.h"

#include <QAbstractListModel>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// What the package screen keeps of its rows while it is shown, whatever the filter or the
// order does to the list: which rows are open (by package id, never pruned, so a row that
// comes back comes back open) and the library data a cask's row found. A cask's library is
// searched once, when its row first opens; collapsing and opening again searches no more.
class PackageRowMemory : public QObject {
    Q_OBJECT
public:
    explicit PackageRowMemory(AppState& state, QObject* parent = nullptr);

    bool isExpanded(const HomebrewPackage& package) const { return m_expanded.contains(package.id()); }
    void setExpanded(const HomebrewPackage& package, bool expanded);
    bool isSearching(const HomebrewPackage& package) const { return m_searching.contains(package.id()); }
    // Absent until the search answered; empty: searched, nothing found.
    std::optional<std::vector<HomebrewFootprintItem>> footprint(const HomebrewPackage& package) const;
    // Data found elsewhere (the gallery's fixture); the row then searches no more.
    void presetFootprint(const HomebrewPackage& package, std::vector<HomebrewFootprintItem> items);
    // The answer of another search for the same package (the sheet's, which replaces a search
    // of the row's that was still running): found data fill the row, no answer ends its wait.
    void takeAnswer(const HomebrewPackage& package, const std::optional<std::vector<HomebrewFootprintItem>>& found);
    // Items that went to the Trash leave the rows that listed them.
    void forgetTrashed(const QList<QUrl>& trashed);
    int searches() const { return m_searches; }

    // The Cellar path whose copy was confirmed last (for 1.5 seconds).
    QString copiedPath() const { return m_copied->path(); }
    void confirmCopied(const QString& path) { m_copied->confirm(path); }

Q_SIGNALS:
    void changed();

private:
    AppState& m_state;
    QSet<QString> m_expanded;
    QSet<QString> m_searching;
    QHash<QString, std::vector<HomebrewFootprintItem>> m_footprints;
    CopyConfirmation* m_copied;
    int m_searches = 0;
};

// The packages, one row each: kind, name, version, dependencies, size, "Entfernen…" and the
// chevron; an open row adds the Cellar path (reveal, copy), the install date, the
// dependencies and, for a cask, its data in the user's library.
class PackageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    PackageListModel(PackageRowMemory& memory, QObject* parent = nullptr);
    void setPackages(std::vector<HomebrewPackage> packages);
    const std::vector<HomebrewPackage>& packages() const { return m_packages; }
    const HomebrewPackage* package(int row) const;
    PackageRowMemory& memory() const { return m_memory; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PackageRowMemory& m_memory;
    std::vector<HomebrewPackage> m_packages;
};

class PackageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kHeaderHeight = 56;

    // The buttons of a row.
    enum Part { remove = 0, revealCellar = 1, copyCellar = 2 };

    // Where everything of a row goes, for painting, hit tests and the row's height.
    struct Geometry {
        QRect header;
        QRect remove;
        QRect size;
        QRect chevron;
        QRect cellarLine; // empty while closed
        QRect cellarPath;
        QRect reveal;     // empty without a Cellar path
        QRect copy;
        QRect dateLine;   // empty without a date
        QRect dependencyHeading;
        std::vector<QRect> chips;
        QRect libraryHeading; // the heading, or the searching line
        QRect libraryNote;    // "nothing found"
        std::vector<QRect> libraryLines;
        int height = kHeaderHeight;
    };
    // `focusedPart` widens the chip that has the focus (it shows its title then).
    static Geometry geometry(const QRect& row, const HomebrewPackage& package, const PackageRowMemory& memory,
                             int focusedPart = -1);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Click (or Enter, Space) on a row's head opens or closes it; "Entfernen…" (a click, Delete,
// or Tab to it and Enter) asks for the sheet; Tab reaches the Cellar path's reveal and copy.
class PackageListView : public ActionRowListView {
    Q_OBJECT
public:
    explicit PackageListView(PackageRowMemory& memory, QWidget* parent = nullptr);
    PackageListModel* listModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

    void toggle(int row);
    void reveal(int row);
    void copy(int row);

Q_SIGNALS:
    void removeRequested(const HomebrewPackage& package);

protected:
    std::vector<int> partsOf(int row) const override;
    QRect partRect(int row, int part) const override;
    void activatePart(int row, int part) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    PackageListModel* m_model;
};

} // namespace drovenkel

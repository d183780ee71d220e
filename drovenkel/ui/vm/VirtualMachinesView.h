#pragma once

#include "analysis/vm/VMOverviewPresentation.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;

// The virtual-machine overview: the last scan's machines, loose disk images and provider data
// with their sizes, read-only. Shown, it asks for the base analysis once per inventory; gone,
// it stops that analysis only (never a machine's analysis another screen started).
class VirtualMachinesView : public QWidget {
    Q_OBJECT
public:
    explicit VirtualMachinesView(AppState& state, QWidget* parent = nullptr);
    ~VirtualMachinesView() override;

    VMOverviewFilter filter() const { return m_filter; }
    void setFilter(VMOverviewFilter filter);
    // The open button of a machine's card, by its title.
    QAbstractButton* openButton(const QString& title) const;
    bool showsFilterPicker() const { return m_picker != nullptr; }
    int machineCards() const;
    void rebuild();

private:
    QWidget* makeCard(const VirtualMachine& machine, VMOverviewDetailLevel level, QWidget* parent);

    AppState& m_state;
    VMOverviewFilter m_filter = VMOverviewFilter::all;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QWidget* m_picker = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
};

// The report of one machine of the inventory; nullptr when it is not there.
QWidget* makeVMDetailReport(AppState& state, const QString& identity, QWidget* parent);

} // namespace drovenkel

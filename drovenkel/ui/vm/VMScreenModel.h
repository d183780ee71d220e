#pragma once

#include "analysis/vm/VMDetailAnalysisError.h"
#include "analysis/vm/VMInventory.h"
#include "analysis/vm/VMOverviewPresentation.h"
#include "core/DKIcon.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// What the virtual-machine overview and report show (no widgets).
namespace VMScreenModel {

// The display-name fact, else the package's file name, else an em dash.
QString title(const VirtualMachine& machine);
DKIcon guestIcon(const VirtualMachine& machine);
QString providerName(VMProvider provider); // "vm.provider.unknown" looked up for `unknown`

struct StorageRow {
    QString title;
    QString subtitle;
    qint64 size = 0;
    std::optional<QUrl> url;
};
StorageRow row(const VirtualDisk& disk);
StorageRow row(const VMProviderStorage& storage);

// The filter in force: "all" while the picker is hidden, so no machine is hidden without a
// visible control (after a rescan to seven machines or fewer, say).
VMOverviewFilter effectiveFilter(VMOverviewFilter chosen, const VMOverviewPresentation& presentation);

enum class DetailContent { loading, unavailable, report };
DetailContent detailContent(bool hasResult, bool isAnalyzing, bool requested, bool hasError);

// A fact's value as text; none when the fact is unavailable.
template <typename T, typename F>
std::optional<QString> factText(const VMFact<T>& fact, F format)
{
    if (!fact.value())
        return std::nullopt;
    return format(*fact.value());
}

} // namespace VMScreenModel
} // namespace drovenkel

#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <optional>

namespace drovenkel {

// Whether Time Machine is backing up, as its status tool reports it.
struct TMBackupStatus {
    enum class Kind { running, idle, stopping };

    Kind kind = Kind::idle;
    QString phase;                  // `running` only; the tool's phase, possibly empty
    std::optional<double> progress; // `running` only; the tool's fraction, unscaled

    static TMBackupStatus running(QString phase, std::optional<double> progress)
    {
        return {Kind::running, std::move(phase), progress};
    }
    static TMBackupStatus idle() { return {}; }
    static TMBackupStatus stopping() { return {Kind::stopping, {}, std::nullopt}; }

    bool isRunning() const { return kind == Kind::running; }
    // "idle", "running" or "stopping".
    QString typeValue() const;

    bool operator==(const TMBackupStatus&) const = default;
};

// {"type": …} plus "phase" and "progress" for `running`; a missing or unknown type fails.
void to_json(Json& j, const TMBackupStatus& v);
void from_json(const Json& j, TMBackupStatus& v);

} // namespace drovenkel

#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// Whether a source an analysis reads could be read, returned beside the analysis' result.
// An empty result only means "nothing found" when the status is `available`; every other
// kind says why nothing could be looked at, so a screen never shows "nothing found" or
// "all clear" for a source that was not checked.
//
// The reason is a localisation key ("source.reason.…") whose text may hold one "%@" for
// `detail` (a folder or a tool); the kind has a text of its own ("source.status.…").
struct SourceStatus {
    enum class Kind {
        available,       // read; an empty result is real
        notOnThisSystem, // the place or facility does not exist on this platform
        accessDenied,    // it exists but could not be read
        toolMissing,     // the program that would tell is not installed
        timedOut,        // the program or request did not finish in time; results may be partial
        failed,          // anything else went wrong; results may be partial
        notChecked,      // the scan of the folder shown did not (yet) get to it
    };

    Kind kind = Kind::available;
    QString reasonKey; // empty for `available`
    QString detail;    // filled into the reason's "%@"; may be empty

    static SourceStatus available() { return {}; }
    static SourceStatus notOnThisSystem(QString reasonKey, QString detail = {});
    static SourceStatus accessDenied(QString reasonKey, QString detail = {});
    static SourceStatus toolMissing(QString reasonKey, QString detail = {});
    static SourceStatus timedOut(QString reasonKey, QString detail = {});
    static SourceStatus failed(QString reasonKey, QString detail = {});
    static SourceStatus notChecked(QString reasonKey, QString detail = {});
    // What an absent status means once a scan has published: the analysis did not run (the
    // scan did not get to it, or it fell back), so its empty list says nothing.
    static SourceStatus notCheckedByLastScan();
    // The status, or `notCheckedByLastScan` where there is none.
    static SourceStatus orNotChecked(const std::optional<SourceStatus>& status);

    bool isAvailable() const { return kind == Kind::available; }
    // The key of the kind's own short text, e.g. "source.status.notOnThisSystem".
    QString kindKey() const;
    // The stable name of the kind ("available", "notOnThisSystem", …), for logs.
    static QString kindName(Kind kind);

    bool operator==(const SourceStatus&) const = default;
};

} // namespace drovenkel

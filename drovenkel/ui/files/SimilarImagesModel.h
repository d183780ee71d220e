#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/SimilarImagesScanProgress.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

class AppState;

// What the similar-images screen shows, from the state's scan fields.
namespace SimilarImagesModel {

enum class Results {
    none,      // no scan has run in this session
    scanning,  // a scan runs: its groups are not there yet
    groups,
    noGroups,  // the scan finished and found nothing alike
    cancelled,
    failed,
};

struct Screen {
    bool isScanning = false;
    bool hasProgress = false; // false: the folder is still being walked
    double fraction = 0;
    QString progressText;
    Results results = Results::none;
    QString failure;   // the failed scan's message
    QStringList notes; // what the finished scan left out
};

Screen make(bool isScanning, bool hasRun, const std::optional<SimilarImagesScanProgress>& progress, size_t groupCount,
            const QLocale& locale);
Screen make(const AppState& state);

QString progressText(const SimilarImagesScanProgress& progress, const QLocale& locale);
// The removal of one picture of a group: it goes only while another picture of the group is
// still there as the analysis saw it.
CleanupItem cleanupItem(const SimilarImageGroup& group, const SimilarImageEntry& entry);

} // namespace SimilarImagesModel
} // namespace drovenkel

#pragma once

#include "core/FSNode.h"
#include "core/Grades.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// One category of a storage source (for example the DerivedData of Xcode): the scanned nodes
// it is made of, or a fixed size when it was restored without nodes.
struct SourceCategory {
    QString id;
    QString displayName;
    std::vector<FSNodePtr> nodes;
    RiskLevel riskLevel = RiskLevel::low;
    TrustLevel trustLevel = TrustLevel::verified;
    BenefitLevel benefitLevel = BenefitLevel::medium;
    std::optional<QUrl> rootURL;
    // What the analysis saw at `rootURL`.
    std::optional<ExpectedFile> rootIdentity = std::nullopt;
    // Restored from saved results: the root is removed only with the identity they kept.
    bool fromSavedResults = false;

    SourceCategory() = default;
    // A scanned category: its size follows its nodes.
    SourceCategory(QString id, QString displayName, RiskLevel risk, TrustLevel trust, BenefitLevel benefit,
                   std::vector<FSNodePtr> nodes, std::optional<QUrl> rootURL);
    // A restored category: no nodes and a fixed size.
    static SourceCategory restored(QString id, QString displayName, qint64 size, std::optional<QUrl> rootURL,
                                   RiskLevel risk, TrustLevel trust, BenefitLevel benefit);

    // The fixed size when there is one, else the sizes of the non-folder nodes (a folder's
    // size already sums what lies below it, which the list holds too).
    qint64 size() const;

private:
    std::optional<qint64> m_cachedSize;
};

} // namespace drovenkel

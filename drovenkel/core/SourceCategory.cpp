#include "core/SourceCategory.h"

#include "core/SaturatingMath.h"

namespace drovenkel {

SourceCategory::SourceCategory(QString id_, QString displayName_, RiskLevel risk, TrustLevel trust,
                               BenefitLevel benefit, std::vector<FSNodePtr> nodes_, std::optional<QUrl> rootURL_)
    : id(std::move(id_))
    , displayName(std::move(displayName_))
    , nodes(std::move(nodes_))
    , riskLevel(risk)
    , trustLevel(trust)
    , benefitLevel(benefit)
    , rootURL(std::move(rootURL_))
{
}

SourceCategory SourceCategory::restored(QString id, QString displayName, qint64 size, std::optional<QUrl> rootURL,
                                        RiskLevel risk, TrustLevel trust, BenefitLevel benefit)
{
    SourceCategory c(std::move(id), std::move(displayName), risk, trust, benefit, {}, std::move(rootURL));
    c.m_cachedSize = size;
    return c;
}

qint64 SourceCategory::size() const
{
    if (m_cachedSize)
        return *m_cachedSize;
    qint64 total = 0;
    for (const auto& n : nodes)
        if (!n->isDirectory())
            total = saturatingAdd(total, n->size());
    return total;
}

} // namespace drovenkel

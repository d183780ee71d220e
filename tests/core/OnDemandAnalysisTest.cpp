/*
 * Checks the value semantics of the on-demand analysis state and its error, and the fixed answers
 * of the privacy report. A failed state carries its error and compares by it, while the error
 * itself can be thrown and turned into an ErrorInfo.
 */
#include "core/OnDemandAnalysisState.h"
#include "core/PrivacyReport.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(OnDemandAnalysis, StatesCompareWithTheirError)
{
    using S = OnDemandAnalysisState;
    // Two separately made errors count as equal, so comparison goes by value.
    EXPECT_EQ(S::failed(OnDemandAnalysisError::accessDenied()), S::failed(OnDemandAnalysisError::accessDenied()));
    EXPECT_NE(S::failed(OnDemandAnalysisError::accessDenied()), S::failed(OnDemandAnalysisError::readFailed()));
    EXPECT_NE(S::failed(OnDemandAnalysisError::accessDenied()), S(S::Kind::idle));
    EXPECT_EQ(S(), S(S::Kind::idle));
    // States that did not fail carry no error.
    EXPECT_FALSE(S(S::Kind::complete).error());
}

TEST(OnDemandAnalysis, ErrorRawValuesAndThrowing)
{
    EXPECT_FALSE(OnDemandAnalysisError::fromRawValue(QStringLiteral("AccessDenied")));
    EXPECT_EQ(OnDemandAnalysisError::fromRawValue(QStringLiteral("readFailed")), OnDemandAnalysisError::readFailed());
    EXPECT_EQ(OnDemandAnalysisError::accessDenied().rawValue(), QStringLiteral("accessDenied"));
    EXPECT_NE(qHash(OnDemandAnalysisError::accessDenied()), qHash(OnDemandAnalysisError::readFailed()));

    try {
        throw OnDemandAnalysisError::accessDenied();
    } catch (const std::exception& e) {
        // Caught by reference to the base class, the exception keeps its own type, so its domain
        // can still be recovered.
        const ErrorInfo info = errorInfoOf(e);
        EXPECT_EQ(info.domain, QString::fromLatin1(OnDemandAnalysisError::kDomain));
        EXPECT_FALSE(info.description.isEmpty());
    }
}

TEST(PrivacyReport, PromisesHoldWithoutData)
{
    // Neither a scan date nor paths are given, yet the promises and the retention of 7 days must
    // hold.
    const PrivacyReport r(std::nullopt, {});
    EXPECT_TRUE(r.noTelemetry());
    EXPECT_TRUE(r.noCloudSync());
    EXPECT_TRUE(r.noAccount());
    EXPECT_EQ(r.diagnosticRetentionDays(), 7);
    EXPECT_FALSE(r.lastScanDate());
    EXPECT_TRUE(r.scannedPaths().empty());
}

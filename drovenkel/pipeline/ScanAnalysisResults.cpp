#include "pipeline/ScanAnalysisResults.h"

namespace drovenkel {

namespace {
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;
} // namespace

void ScanAnalysisResults::store(ScanAnalysisPayload payload)
{
    std::visit(Overloaded{
                   [this](ScanAnalysisPayload::LargeFiles& c) { largeFiles = std::move(c.value); },
                   [this](ScanAnalysisPayload::ForgottenFiles& c) { forgottenFiles = std::move(c.value); },
               },
               payload.value());
}

} // namespace drovenkel

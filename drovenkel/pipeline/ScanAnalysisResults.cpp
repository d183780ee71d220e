/*
 * Distributes the payload a phase delivers over the fields of the combined results, by visiting
 * the variant inside it with one handler for each kind of analysis.
 */
#include "pipeline/ScanAnalysisResults.h"

#include "core/Overloaded.h"

namespace drovenkel {

// Takes the payload by value, so the handlers may move its contents out without touching the
// caller's object.
void ScanAnalysisResults::store(ScanAnalysisPayload payload)
{
    using P = ScanAnalysisPayload;
    // No handler is generic, so a payload case without one of its own does not compile here. The
    // handlers assign and do not append: a second payload of the same case replaces the first.
    std::visit(Overloaded{
                   [this](P::AppRemnants& c) {
                       appRemnants = std::move(c.value);
                       appRemnantsStatus = std::move(c.status);
                   },
                   [this](P::Categories& c) { categories = std::move(c.value); },
                   [this](P::LargeFiles& c) { largeFiles = std::move(c.value); },
                   [this](P::ForgottenFiles& c) { forgottenFiles = std::move(c.value); },
                   [this](P::Junk& c) {
                       junk = std::move(c.value);
                       junkStatuses = std::move(c.statuses);
                   },
                   [this](P::Apps& c) { apps = std::move(c); },
                   [this](P::Homebrew& c) {
                       homebrew = std::move(c.value);
                       homebrewStatus = std::move(c.status);
                   },
                   [this](P::Projects& c) { projects = std::move(c.value); },
                   [this](P::Browsers& c) {
                       browsers = std::move(c.value);
                       browsersStatus = std::move(c.status);
                   },
                   [this](P::Downloads& c) {
                       downloads = std::move(c.value);
                       downloadsStatus = std::move(c.status);
                   },
                   [this](P::VirtualMachines& c) { virtualMachines = std::move(c.value); },
                   [this](P::SoftwareUpdates& c) {
                       softwareUpdates = std::move(c.value);
                       softwareUpdatesStatus = std::move(c.status);
                   },
               },
               payload.value());
}

} // namespace drovenkel

#pragma once

namespace drovenkel {

// How far a background service is set up; the record constructors assign only
// bundled, installed and registered.
enum class ServiceLifecycleState { bundled, installed, registered, active, unavailable };

// What is known about a launch job's executable.
enum class ServiceExecutableEvidence { available, missing, unresolvedRelativePath, notDeclared };

} // namespace drovenkel

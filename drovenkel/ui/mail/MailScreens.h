#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The mail screen's pictures: fixture states for the screenshot program.
namespace MailScreens {
void scannedHome(AppState& state);    // a scan result, no mail analysis yet
void analysedMail(AppState& state);   // two clients, one with 53 attachments
void failedRepeat(AppState& state);   // earlier results under a failed repeat
void mailNotHere(AppState& state);    // analysed on a system without the clients' places
void runningFirst(AppState& state);   // the first analysis runs
QWidget* openCardGallery(AppState& state, QWidget* parent);
} // namespace MailScreens

} // namespace drovenkel

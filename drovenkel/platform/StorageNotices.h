#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace drovenkel {

// What the user has to hear about the program's own files: one that could not be read and was
// set aside, one that cannot be written, a scan that did not enter the history. The stores post
// them from any thread; the window shows them in a banner and the headless program prints them.
struct StorageNotice {
    // entriesSetAside: the file was read, but some of its entries could not be; a copy of it as
    // it was is kept, and the other entries stay in use. savedResultsUnreadable: the results
    // of the last scan could not be read; `detail` is where the file was kept (empty when it
    // could not be moved).
    enum class Kind { setAside, notWritable, historyNotSaved, entriesSetAside, savedResultsUnreadable };
    Kind kind = Kind::notWritable;
    QString path;   // the file concerned
    QString detail; // where it was kept (setAside), or the system's reason

    bool operator==(const StorageNotice&) const = default;
};

// The process's notices. Thread-safe; a notice equal to one posted before is dropped, so each
// is told once.
namespace StorageNotices {

void post(StorageNotice notice);
// The notices posted since the last call, oldest first.
std::vector<StorageNotice> take();

// Calls `listener` on the posting thread after each new notice, until `unsubscribe` with the
// returned key; no call is running or follows once that has returned. A listener must not
// post or take: it only hands the news to its own thread.
int subscribe(std::function<void()> listener);
void unsubscribe(int key);

} // namespace StorageNotices
} // namespace drovenkel

/*
 * Collects notices for the whole process: post adds one and calls the listeners, take empties the
 * pending list. One mutex guards all of the registry and is held while listeners run.
 */
#include "platform/StorageNotices.h"

#include <algorithm>
#include <mutex>

namespace drovenkel::StorageNotices {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<StorageNotice> told;    // every notice ever posted, for the once-only rule
    std::vector<StorageNotice> pending; // not taken yet
    std::vector<std::pair<int, std::function<void()>>> listeners;
    int nextKey = 1;
};

// Never destroyed: a store may post while static objects go away.
Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

} // namespace

void post(StorageNotice notice)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (std::find(r.told.begin(), r.told.end(), notice) != r.told.end())
        return;
    // take does not clear `told`, so a notice already taken stays known and is not told again.
    r.told.push_back(notice);
    r.pending.push_back(std::move(notice));
    // Calling under the lock makes unsubscribe wait for a running listener; a listener that itself
    // calls post, take, subscribe or unsubscribe would lock the same mutex twice.
    for (const auto& [key, listener] : r.listeners)
        listener();
}

std::vector<StorageNotice> take()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.pending, {});
}

int subscribe(std::function<void()> listener)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const int key = r.nextKey++;
    r.listeners.emplace_back(key, std::move(listener));
    return key;
}

void unsubscribe(int key)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.listeners, [key](const auto& entry) { return entry.first == key; });
}

} // namespace drovenkel::StorageNotices

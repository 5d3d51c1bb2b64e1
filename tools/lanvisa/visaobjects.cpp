#include "tools/lanvisa/visaobjects.h"

void SessionObject::close()
{
    closing = true;
    std::unique_lock<std::mutex> lock(io, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Whoever holds the session may wait out a long timeout; closing
        // must not.
        link->interrupt();
        lock.lock();
    }
    if (!closed) {
        link->close();
        closed = true;
    }
}

ObjectTable &ObjectTable::instance()
{
    // Never destroyed: threads may still call in while the process exits, and
    // the system closes the sockets anyway.
    static ObjectTable *table = new ObjectTable;
    return *table;
}

ViObject ObjectTable::add(std::shared_ptr<VisaObject> object)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles are never reused, so a closed one stays invalid.
    while (m_next == 0 || m_objects.count(m_next)) {
        ++m_next;
    }
    const ViObject handle = m_next++;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<VisaObject> ObjectTable::find(ViObject handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<VisaObject>> ObjectTable::take(ViObject handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<VisaObject>> taken;
    std::vector<ViObject> pending = {handle};
    while (!pending.empty()) {
        const ViObject h = pending.back();
        pending.pop_back();
        const auto it = m_objects.find(h);
        if (it == m_objects.end()) {
            continue;
        }
        taken.push_back(it->second);
        m_objects.erase(it);
        for (const auto &[child, object] : m_objects) {
            if (object->owner == h) {
                pending.push_back(child);
            }
        }
    }
    return taken;
}

#pragma once

// The objects behind VISA handles and the table that maps handles to them.
// Handles are table keys, never pointers: a stale or forged handle finds
// nothing. Callers hold a shared_ptr while they work, so viClose on another
// thread never frees an object under them.

#include "tools/lanvisa/instrumentlink.h"
#include "tools/lanvisa/lanvisaconfig.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct VisaObject
{
    enum class Kind { ResourceManager, Session, FindList, Event };

    VisaObject(Kind kind, ViObject owner) : kind(kind), owner(owner) {}
    virtual ~VisaObject() = default;

    const Kind kind;
    const ViObject owner;  // the resource manager (or session) it closes with; 0 for none
};

struct ResourceManagerObject : VisaObject
{
    explicit ResourceManagerObject(std::shared_ptr<const LanVisaConfig> config)
        : VisaObject(Kind::ResourceManager, 0), config(std::move(config))
    {
    }

    const std::shared_ptr<const LanVisaConfig> config;
    std::atomic<std::uint32_t> timeoutMs{2000};
};

struct FindListObject : VisaObject
{
    FindListObject(ViObject owner, std::vector<std::string> names)
        : VisaObject(Kind::FindList, owner), names(std::move(names))
    {
    }

    std::mutex mutex;
    const std::vector<std::string> names;
    std::size_t next = 1;  // guarded by mutex; the first name went out with viFindRsrc
};

struct EventObject : VisaObject
{
    EventObject(ViObject owner, std::string operation, ViStatus status)
        : VisaObject(Kind::Event, owner), operation(std::move(operation)), status(status)
    {
    }

    const std::string operation;
    const ViStatus status;
};

struct SessionObject : VisaObject
{
    SessionObject(ViObject owner, std::string resourceName, std::string address,
                  std::unique_ptr<InstrumentLink> link)
        : VisaObject(Kind::Session, owner),
          resourceName(std::move(resourceName)),
          address(std::move(address)),
          link(std::move(link))
    {
    }
    ~SessionObject() override { close(); }

    // Ends an operation running on another thread at once (it fails with
    // VI_ERROR_INV_OBJECT), then the link.
    void close();

    const std::string resourceName;  // as opened
    const std::string address;       // numeric address of the endpoint
    std::atomic<std::uint32_t> timeoutMs{2000};
    // Set first thing by close(): failures from then on call no handlers.
    std::atomic<bool> closing{false};

    // Serialises the operations of this session. The link lives as long as
    // the session, so close() can interrupt it without the lock.
    std::mutex io;
    const std::unique_ptr<InstrumentLink> link;
    bool closed = false;  // guarded by io

    struct Handler
    {
        ViHndlr handler;
        ViAddr userHandle;
    };
    std::mutex eventMutex;
    std::vector<Handler> handlers;   // guarded by eventMutex
    bool exceptionsEnabled = false;  // guarded by eventMutex
};

class ObjectTable
{
public:
    static ObjectTable &instance();

    ViObject add(std::shared_ptr<VisaObject> object);
    std::shared_ptr<VisaObject> find(ViObject handle) const;
    template <typename T>
    std::shared_ptr<T> find(ViObject handle, VisaObject::Kind kind) const
    {
        std::shared_ptr<VisaObject> object = find(handle);
        return object && object->kind == kind ? std::static_pointer_cast<T>(object) : nullptr;
    }
    // Removes the object and everything it owns (transitively); returns them
    // so the caller closes them outside the table's lock.
    std::vector<std::shared_ptr<VisaObject>> take(ViObject handle);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<ViObject, std::shared_ptr<VisaObject>> m_objects;
    ViObject m_next = 0x100;
};

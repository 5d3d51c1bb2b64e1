#pragma once

#include "script/scriptwatchdog.h"

#include <QByteArray>
#include <QHash>
#include <QJSEngine>
#include <QtGlobal>

#include <atomic>
#include <chrono>

// The script engine of one request (or of one test file's match_dso), which
// keeps its scripts within bounds. It stops them (the engine is interrupted,
// so every script it runs from then on ends in an error and the request
// fails, whatever the script would have returned) the first time that
//  - they have run for longer than the bound it was made with,
//  - the byte arrays of the engine would hold more than MaxArrayBytes in all,
//  - a call to the DSO found the link gone, so that every later call would
//    fail too, each perhaps only after its timeout.
// Each stop is logged once as a warning that says why.
//
// Lives on the thread that runs its scripts; only the bound's watch runs
// on a thread of its own.
class BoundedScriptEngine : public QJSEngine
{
    Q_OBJECT

public:
    // A request of the built-in scripts takes a few seconds against a DSO
    // that answers. The longest a working one may take is an R&S hardcopy:
    // its writes, the completion polling bounded at 30 s and the picture read
    // with a 20 s timeout. A DSO that has stopped answering would make every
    // call wait out its timeout (a Tektronix screenshot: seven of 20 s), so a
    // request is stopped after this long. A call already under way when the
    // bound passes ends at its own timeout first.
    static constexpr std::chrono::milliseconds RequestBound{60000};
    // The largest sum of a request's byte arrays, as large as one array may
    // be: a script appending in a loop would otherwise take the machine's
    // memory, as no array is freed before the request ends. It counts the
    // memory the arrays hold (their capacity, reserved room included), each
    // buffer once however many arrays share it.
    static constexpr qint64 MaxArrayBytes = 256 * 1024 * 1024;

    explicit BoundedScriptEngine(std::chrono::milliseconds bound = RequestBound);
    ~BoundedScriptEngine() override;

    // The bounded engine that engine is, or nullptr for a plain one.
    static BoundedScriptEngine *of(QJSEngine *engine);

    // Whether holding bytes more would keep the byte arrays within
    // MaxArrayBytes; when not, the scripts are stopped, and the caller leaves
    // its array as it is.
    bool mayHold(qint64 bytes);
    // An array begins or ends to hold the buffer of bytes. A buffer counts
    // from its first holder to its last. A buffer that would take the sum
    // past MaxArrayBytes is not counted, and the scripts are stopped: hold()
    // is then false, and the caller gives the buffer up where it can.
    bool hold(const QByteArray &bytes);
    void release(const QByteArray &bytes);

    // Stops the scripts: a call found the link to the DSO gone.
    void linkLost();
    // Whether the scripts have been stopped.
    bool stopped() const { return m_stopped; }

private:
    struct Buffer
    {
        int holders = 0;
        qint64 bytes = 0;
    };

    // The first call logs why, by calling explain, and interrupts the engine;
    // later calls do nothing.
    template <typename Explanation>
    void stop(Explanation explain);
    void stopForArrays();

    const std::chrono::milliseconds m_bound;
    // By the first byte of each buffer held; buffers that hold no memory
    // (empty arrays) are left out.
    QHash<const char *, Buffer> m_buffers;
    qint64 m_arrayBytes = 0;
    std::atomic<bool> m_stopped{false};
    ScriptWatchdog m_watchdog;  // last: its watch may stop the engine
};

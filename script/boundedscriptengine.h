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
//  - they have run for longer than the bound it was made with (see below),
//  - the byte arrays of the engine would hold more than MaxArrayBytes in all,
//  - a call to the DSO found the link gone, so that every later call would
//    fail too, each perhaps only after its timeout.
// Each stop is logged once as a warning that says why.
//
// The bound does not throw away a transfer that has finished: once it has
// passed, no call to the DSO starts any more (each fails at once), but a call
// under way ends on its own and the scripts then have ReturnGrace to hand
// back what it brought. Scripts that go on after that, or that were not
// waiting for the DSO when the bound passed, are stopped.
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
    // request is bounded at this long. A call already under way when the
    // bound passes ends at its own timeout first.
    static constexpr std::chrono::milliseconds RequestBound{60000};
    // What a script does with an answer before it returns it (removing a
    // block header, trimming a waveform of a few hundred MiB) takes well
    // under a second.
    static constexpr std::chrono::milliseconds ReturnGrace{5000};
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

    // One call of a script to the DSO, on the scripts' thread, for as long
    // as the object lives. In a plain engine every call is allowed.
    class Call
    {
    public:
        explicit Call(QJSEngine *engine);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

        // False once the bound has passed: the call must not start.
        bool allowed() const { return m_allowed; }

    private:
        BoundedScriptEngine *m_bounds;
        bool m_allowed;
    };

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
    // Whether a call was refused because the bound had passed.
    bool callsRefused() const { return m_callsRefused; }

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
    bool m_callsRefused = false;
    std::atomic<bool> m_stopped{false};
    ScriptWatchdog m_watchdog;  // last: its watch may stop the engine
};

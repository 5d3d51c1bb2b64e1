#pragma once

#include <QJSValue>
#include <QObject>

class QJSEngine;
class VisaDevice;

// The script global VISA: a driver script's only way to the DSO. Runs on the
// thread of the request that installed it and blocks there. Owned by the
// script side; neither the device nor the engine is owned.
class VisaJsEngine : public QObject
{
    Q_OBJECT

public:
    VisaJsEngine(VisaDevice *device, QJSEngine *engine);

    // Every method logs "VisaDevice is null!" and does nothing without a device.
    // A write or read that finds the link to the DSO gone stops the scripts
    // of a bounded engine (BoundedScriptEngine), so no later call of the
    // request waits for a DSO that can no longer answer. Once the bound of
    // such an engine has passed, write sends nothing and read gives an empty
    // byte array, as after a failed transfer, without a word each: the engine
    // has said so once.
    Q_INVOKABLE void changeTimeout(int ms);
    // Writes a byte array's bytes, or a string's UTF-8 encoding, exactly as
    // given. Anything else, or nothing, is not written; a failed write is
    // logged. Never raises a script error.
    Q_INVOKABLE void write(const QJSValue &data = QJSValue());
    // One whole answer as a new byte array, terminator included; empty when
    // the read failed or timed out.
    Q_INVOKABLE QJSValue read();
    // Scripts bracket each number conversion with these two. Every conversion
    // a request makes (the byte array's toDouble() and toInt(), parseFloat(),
    // Number()) reads the C locale whatever the default locale is, so neither
    // call has anything to switch. Above all they leave the process-wide
    // default locale alone: the wizard's thread reads it while the request
    // runs on its worker thread.
    Q_INVOKABLE void setLocaleC();
    Q_INVOKABLE void setLocaleSystem();
    // Blocks the script's thread without keeping a processor busy.
    Q_INVOKABLE void sleep(int ms);

private:
    bool hasDevice() const;
    // After a failed transfer: stops a bounded engine when the link is gone.
    void stopIfLinkLost();

    VisaDevice *m_device;
    QJSEngine *m_engine;
};

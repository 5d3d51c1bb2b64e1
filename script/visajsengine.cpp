/*
 * Carries a script's calls to the instrument. Each method checks the device pointer first; write()
 * and read() then need a Call that allows the transfer. A failed transfer goes straight to
 * stopIfLinkLost(), which judges by the device's last status, so no other device call may come
 * between.
 */
#include "script/visajsengine.h"

#include "script/boundedscriptengine.h"
#include "script/visajsbytearray.h"
#include "visa/visadevice.h"

#include <QDebug>
#include <QThread>

VisaJsEngine::VisaJsEngine(VisaDevice *device, QJSEngine *engine)
    : m_device(device), m_engine(engine)
{
}

bool VisaJsEngine::hasDevice() const
{
    if (!m_device)
        qDebug() << "VisaDevice is null!";
    return m_device;
}

void VisaJsEngine::changeTimeout(int ms)
{
    if (hasDevice())
        m_device->changeTimeout(ms);
}

void VisaJsEngine::write(const QJSValue &data)
{
    if (!hasDevice())
        return;
    QByteArray bytes;
    if (const VisaJsByteArray *array = VisaJsByteArray::fromScriptValue(data))
        bytes = array->bytes();
    else if (data.isString())
        bytes = data.toString().toUtf8();
    // An empty string, a number and undefined all end here, before a Call is made.
    if (bytes.isEmpty()) {
        qDebug() << "data is empty, nothing will be written to device!";
        return;
    }
    // Named so that it lives until the transfer has returned; an unnamed temporary would be
    // destroyed at the end of this statement.
    const BoundedScriptEngine::Call call(m_engine);
    if (!call.allowed())
        return;
    if (!m_device->write(m_device->instrumentSession(), bytes)) {
        qWarning() << "Failed to write data to visa device";
        stopIfLinkLost();
    }
}

QJSValue VisaJsEngine::read()
{
    if (!hasDevice())
        return QJSValue(QJSValue::NullValue);
    QByteArray answer;
    {
        // A refused Call leaves the answer empty, so the script still gets a byte array; null
        // means no device.
        const BoundedScriptEngine::Call call(m_engine);
        if (call.allowed() && !m_device->read(m_device->instrumentSession(), answer)) {
            qWarning() << "Failed to read data to visa device";
            stopIfLinkLost();
        }
    }
    return VisaJsByteArray::wrap(m_engine, answer);
}

void VisaJsEngine::stopIfLinkLost()
{
    // An engine without bounds gives null here and runs on.
    BoundedScriptEngine *bounds = BoundedScriptEngine::of(m_engine);
    if (bounds && m_device->lastStatus() == VI_ERROR_CONN_LOST)
        bounds->linkLost();
}

// Only the device check: there is nothing to switch (see the header).
void VisaJsEngine::setLocaleC()
{
    static_cast<void>(hasDevice());
}

void VisaJsEngine::setLocaleSystem()
{
    static_cast<void>(hasDevice());
}

void VisaJsEngine::sleep(int ms)
{
    // A negative time would turn into an almost endless unsigned one.
    if (hasDevice() && ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

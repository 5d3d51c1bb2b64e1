/*
 * Sends a script value to Qt's debug stream, trying the byte-array form before the string form.
 */
#include "script/visajsconsole.h"

#include "script/visajsbytearray.h"

#include <QDebug>

void VisaJsConsole::log(const QJSValue &msg)
{
    if (const VisaJsByteArray *bytes = VisaJsByteArray::fromScriptValue(msg))
        qDebug() << "QJSEngine: " << bytes->bytes();
    else
        qDebug() << "QJSEngine: " << msg.toString();
}

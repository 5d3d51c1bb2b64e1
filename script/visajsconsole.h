#pragma once

#include <QJSValue>
#include <QObject>

// The script global console. Owned by the script side.
class VisaJsConsole : public QObject
{
    Q_OBJECT

public:
    // One debug line "QJSEngine: " and the value: a byte array in the debug
    // stream's byte-array form, anything else as its quoted string form.
    Q_INVOKABLE void log(const QJSValue &msg = QJSValue());
};

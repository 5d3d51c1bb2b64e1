#pragma once

#include <QJSValue>
#include <QString>

class QJSEngine;

// Script texts as the host reads and evaluates them, and the one debug line
// with which it reports an error that a script raised:
//   "Uncaught exception at line " n ":" text            a device's driver script
//   "Uncaught exception in QtCoreApi.js at line " ...    the core API script
//   "Uncaught exception in " path " at line " ...        any other script resource
class ScriptEvaluation
{
public:
    // The core API script that every engine evaluates first.
    static const QString CoreApiPath;

    // A script resource read whole and decoded as UTF-8 up to the first NUL
    // byte; empty when it cannot be read.
    static QString read(const QString &path);

    // Evaluates text in engine (no file name, first line 1) and returns its
    // completion value. When that is an error, logs it for the script at path
    // (empty: a device's driver script) and returns false.
    static bool evaluate(QJSEngine &engine, const QString &text, const QString &path,
                         QJSValue *completion = nullptr);

    // Logs value when it is an error raised by the script at path; true then.
    static bool isUncaught(const QJSValue &value, const QString &path);
};

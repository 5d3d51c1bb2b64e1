/*
 * Loads script resources, runs them in an engine and turns an error result into a debug line.
 * evaluate() passes its completion value to isUncaught(), which can also be used alone on a value
 * obtained another way.
 */
#include "script/scriptevaluation.h"

#include "visa/binaryblock.h"

#include <QDebug>
#include <QFile>
#include <QJSEngine>

const QString ScriptEvaluation::CoreApiPath = QStringLiteral(":/devices/QtCoreApi.js");

QString ScriptEvaluation::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return BinaryBlock::toText(file.readAll());
}

bool ScriptEvaluation::evaluate(QJSEngine &engine, const QString &text, const QString &path,
                                QJSValue *completion)
{
    const QJSValue value = engine.evaluate(text);
    // Stored before the error check, so the caller also receives the error object itself.
    if (completion)
        *completion = value;
    return !isUncaught(value, path);
}

bool ScriptEvaluation::isUncaught(const QJSValue &value, const QString &path)
{
    // Tests the value, not how it arose: an Error object that a script merely returns counts as
    // uncaught too.
    if (!value.isError())
        return false;
    const int line = value.property(QStringLiteral("lineNumber")).toInt();
    if (path.isEmpty())
        qDebug() << "Uncaught exception at line " << line << ":" << value.toString();
    else if (path == CoreApiPath)
        qDebug() << "Uncaught exception in QtCoreApi.js at line " << line << ":"
                 << value.toString();
    else
        qDebug() << "Uncaught exception in " << path << " at line " << line << ":"
                 << value.toString();
    return true;
}

/*
 * Picks a driver by running the script files below the resource directory and comparing the
 * numbers their match_dso functions return. choose reads the core API once and walks the files;
 * askPriority handles one file in a throwaway engine, and its return value tells whether there is
 * a priority at all. The winner's text, not its path, is handed back.
 */
#include "visa/driverselection.h"

#include "script/scriptevaluation.h"
#include "script/visajsconsole.h"

#include <QDebug>
#include <QDirIterator>
#include <QJSEngine>

namespace {

const QString ScriptDirectory = QStringLiteral(":/devices");

}  // namespace

QString DriverSelection::choose(const QString &manufacturer, const QString &model)
{
    const QString coreApi = ScriptEvaluation::read(ScriptEvaluation::CoreApiPath);
    QString chosen;
    int best = -1;
    QDirIterator entries(ScriptDirectory, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (path == ScriptEvaluation::CoreApiPath)
            continue;
        const QString text = ScriptEvaluation::read(path);
        int priority = 0;
        if (!askPriority(path, text, coreApi, manufacturer, model, &priority))
            continue;
        qDebug() << path << ": match_dso() returned: " << priority;
        if (priority <= 0)
            continue;
        qDebug() << "There is a match for this DSO and " << path;
        // Strictly greater, so a tie keeps the earlier file: priorities 5, 5, 7, 6 choose the
        // third.
        if (priority > best) {
            qDebug() << "The priority is higher, using " << path;
            best = priority;
            chosen = text;
        } else {
            qDebug() << "Lower priority, skipping " << path;
        }
    }
    return chosen;
}

bool DriverSelection::askPriority(const QString &path, const QString &text, const QString &coreApi,
                                  const QString &manufacturer, const QString &model, int *priority)
{
    QJSEngine engine;
    if (!ScriptEvaluation::evaluate(engine, coreApi, ScriptEvaluation::CoreApiPath))
        return false;
    engine.globalObject().setProperty(QStringLiteral("console"),
                                      engine.newQObject(new VisaJsConsole));
    QJSValue driver;
    if (!ScriptEvaluation::evaluate(engine, text, path, &driver))
        return false;
    // A script without match_dso gives undefined here, which is not callable, and so drops out of
    // the choice.
    QJSValue matchDso = driver.property(QStringLiteral("match_dso"));
    if (!matchDso.isCallable())
        return false;
    const QJSValue result = matchDso.call({manufacturer, model});
    // A fraction is cut off by toInt below: 0.5 becomes 0, which choose treats as no match.
    if (ScriptEvaluation::isUncaught(result, path) || !result.isNumber())
        return false;
    *priority = result.toInt();
    return true;
}

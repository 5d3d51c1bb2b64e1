#pragma once

#include <QString>

// Chooses the driver script for a DSO among the scripts carried under
// ":/devices" (subdirectories included, the core API script excepted) by
// asking each one's match_dso for a priority.
class DriverSelection
{
public:
    // The text of the first script, in the resource system's listing order,
    // whose match_dso(manufacturer, model) returned the highest priority above
    // 0; empty when no script claims the DSO. Each script runs in an engine of
    // its own that has the core API and console, but neither VISA nor
    // QByteArray: match_dso decides from the two strings alone. Script errors
    // are logged and only exclude their script. Runs synchronously, on the
    // GUI thread.
    static QString choose(const QString &manufacturer, const QString &model);

private:
    // Asks the script at path (with text) for its priority for the identity,
    // in a fresh engine; false, with any script error logged, when it gives
    // no number.
    static bool askPriority(const QString &path, const QString &text, const QString &coreApi,
                            const QString &manufacturer, const QString &model, int *priority);
};

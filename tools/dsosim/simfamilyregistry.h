#pragma once

#include <QString>
#include <QStringList>

class SimFamily;

// Every family the simulator knows, by the name used in its configuration.
class SimFamilyRegistry
{
public:
    static const SimFamily *find(const QString &name);
    static QStringList names();
};

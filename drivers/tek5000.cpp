#include "drivers/tek5000.h"

Tek5000::Tek5000(const QString &resource, QObject *parent) : Tektronix(resource, parent) {}

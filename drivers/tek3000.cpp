#include "drivers/tek3000.h"

Tek3000::Tek3000(const QString &resource, QObject *parent) : Tektronix(resource, parent) {}

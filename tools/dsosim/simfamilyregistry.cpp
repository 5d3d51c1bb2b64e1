#include "simfamilyregistry.h"

#include "tools/dsosim/genericfamily.h"
#include "tools/dsosim/simfamily.h"

namespace {

// A new family adds one row.
const struct
{
    const char *name;
    const SimFamily &(*family)();
} Families[] = {
    {"generic", &GenericFamily::family},
};

}  // namespace

const SimFamily *SimFamilyRegistry::find(const QString &name)
{
    for (const auto &row : Families) {
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row.family();
    }
    return nullptr;
}

QStringList SimFamilyRegistry::names()
{
    QStringList names;
    for (const auto &row : Families)
        names.append(QLatin1String(row.name));
    return names;
}

/*
 * Maps configuration names to families through one constant table. Lookup and name list both read
 * it, so a new row shows up in both.
 */
#include "simfamilyregistry.h"

#include "tools/dsosim/agilentfamily.h"
#include "tools/dsosim/genericfamily.h"
#include "tools/dsosim/keysightinfiniiumfamily.h"
#include "tools/dsosim/lecroywaveacefamily.h"
#include "tools/dsosim/lecroywaverunnerfamily.h"
#include "tools/dsosim/rigol1000zfamily.h"
#include "tools/dsosim/rohdeschwarzfamilies.h"
#include "tools/dsosim/simfamily.h"
#include "tools/dsosim/tektronixfamily.h"
#include "tools/dsosim/tektronixtdsfamily.h"
#include "tools/dsosim/yokogawafamily.h"

namespace {

// A new family adds one row.
const struct
{
    const char *name;
    // A function rather than an object: a family is asked for only when its row is looked up, so
    // this table does not depend on any family being constructed first.
    const SimFamily &(*family)();
} Families[] = {
    {"generic", &GenericFamily::family},
    {"tektronix", &TektronixFamily::family},
    {"lecroy", &LecroyWaveAceFamily::family},
    {"keysight", &KeysightInfiniiumFamily::family},
    {"rigol", &Rigol1000zFamily::family},
    {"yokogawa", &YokogawaFamily::family},
    {"tek3000", &TektronixTdsFamily::hardCopy},
    {"tek5000", &TektronixTdsFamily::exporting},
    {"infiniivision", &AgilentFamily::family},
    {"rs-rtp", &RohdeSchwarzFamilies::rtp},
    {"waverunner", &LecroyWaveRunnerFamily::family},
    // Rohde & Schwarz and Hameg, one family per driver script.
    {"rs-hmo", &RohdeSchwarzFamilies::hmo},
    {"rs-mxo", &RohdeSchwarzFamilies::mxo},
    {"rs-rth", &RohdeSchwarzFamilies::rth},
    {"rs-rto", &RohdeSchwarzFamilies::rto},
    {"rs-rtb", &RohdeSchwarzFamilies::rtb},
};

}  // namespace

const SimFamily *SimFamilyRegistry::find(const QString &name)
{
    for (const auto &row : Families) {
        // The whole name has to match apart from case: "RIGOL" finds "rigol", while "rs" finds
        // nothing. The family still belongs to its own class, so the caller must not delete it.
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row.family();
    }
    // An unknown or empty name ends here, so callers have to check for null.
    return nullptr;
}

QStringList SimFamilyRegistry::names()
{
    QStringList names;
    for (const auto &row : Families)
        names.append(QLatin1String(row.name));
    return names;
}

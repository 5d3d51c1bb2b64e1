#include "visa/dsosetupmodel.h"

#include "visa/dsosetup.h"

QVariantList DSOSetupModel::toList() const
{
    QVariantList list;
    for (int row = 0; row < rowCount(); ++row) {
        // Rows put in through the plain item-model interface are no setups.
        if (const auto *setup = dynamic_cast<const DSOSetup *>(item(row, 0)))
            list.append(setup->toHash());
    }
    return list;
}

void DSOSetupModel::fromList(const QVariantList &list)
{
    for (const QVariant &record : list) {
        auto *setup = new DSOSetup;
        setup->fromHash(record.toHash());
        appendRow(setup);
    }
}

#pragma once

#include <QStandardItemModel>
#include <QVariantList>

// The stored setups of one instrument, one DSOSetup per row in column 0.
class DSOSetupModel : public QStandardItemModel
{
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    // One setup record per row, in row order.
    QVariantList toList() const;

    // Appends one new row per setup record, after the rows already present.
    void fromList(const QVariantList &list);
};

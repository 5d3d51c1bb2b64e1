#pragma once

#include "app/coreexport.h"

#include <QByteArray>
#include <QObject>
#include <QStandardItem>
#include <QString>
#include <QVariantHash>

// One stored setup of an instrument: a named blob exactly as the instrument
// delivered it, shown as one row of the device's setups model.
class TARVIK_CORE_EXPORT DSOSetup : public QObject, public QStandardItem
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)

public:
    explicit DSOSetup(QObject *parent = nullptr);

    // The item's display text.
    QString name() const;
    void setName(const QString &name);

    // Setup record: "name", "id" and "setup".
    QVariantHash toHash() const;
    void fromHash(const QVariantHash &record);

signals:
    void nameChanged();

private:
    QString m_id;
    QByteArray m_setup;
};

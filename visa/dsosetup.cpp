/*
 * Keeps a setup's name in the item's data rather than in a member, and converts name, id and blob
 * to and from a hash.
 */
#include "visa/dsosetup.h"

#include <QIcon>
#include <QUuid>

DSOSetup::DSOSetup(QObject *parent) : QObject(parent), m_id(QUuid::createUuid().toString())
{
    setData(QIcon(QStringLiteral(":/img/icons/dso_setup.png")), Qt::DecorationRole);
}

QString DSOSetup::name() const
{
    return data(Qt::DisplayRole).toString();
}

void DSOSetup::setName(const QString &name)
{
    // Both roles are set before the signal, so a receiver that asks for the name gets the new one.
    setData(name, Qt::UserRole + 1);
    setData(name, Qt::DisplayRole);
    emit nameChanged();
}

QVariantHash DSOSetup::toHash() const
{
    return {{QStringLiteral("name"), name()},
            {QStringLiteral("id"), m_id},
            {QStringLiteral("setup"), m_setup}};
}

void DSOSetup::fromHash(const QVariantHash &record)
{
    setName(record.value(QStringLiteral("name")).toString());
    // Replaces the id made by the constructor, so a restored setup keeps its identity.
    m_id = record.value(QStringLiteral("id")).toString();
    m_setup = record.value(QStringLiteral("setup")).toByteArray();
}

/*
 * Checks how VisaDevice turns into a stored record and back, and how it behaves as an item in a Qt
 * model. fromHash() fills the device and its setups from a hash, toHash() writes them out again,
 * and DSOSetupModel does the same for a list of setups alone. The same values must show through
 * the item roles, and an edit made through a model must reach the record. The last test fixes the
 * order of the properties and signals in the meta-object.
 */
#include "visa/dsosetup.h"
#include "visa/dsosetupmodel.h"
#include "visa/visadevice.h"

#include <QIcon>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

// The instrument record of a device, its stored setups and its face as a
// model item.
class TestVisaRecord : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecordGetsFreshId();
    void roundTripWithSetups();
    void readingTwiceAppendsSetupsTwice();
    void editInViewRenamesDevice();
    void identityPropertiesMirroredInRoles();
    void metaObjectLayout();
};

namespace {

// The form that QUuid::toString() gives by default: braces and lower-case hexadecimal digits. The
// anchors reject any text around it.
const QRegularExpression UuidText(
    QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));

QVariantHash setupRecord(const QString &name, const QString &id, const QByteArray &setup)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("id"), id},
            {QStringLiteral("setup"), setup}};
}

// Holds all ten keys that toHash() writes, so a round trip can be compared as a whole. The type is
// 1 on purpose of the comparison: a plain device writes 0, which shows that the value was not
// taken over. The second setup has an empty id and binary data; its length of 3 is given because
// the constructor would otherwise stop at the leading NUL.
QVariantHash fullRecord()
{
    return {
        {QStringLiteral("type"), 1},
        {QStringLiteral("serial"), QStringLiteral("C000001")},
        {QStringLiteral("ip"), QStringLiteral("10.0.0.5")},
        {QStringLiteral("title"), QStringLiteral("Bench scope")},
        {QStringLiteral("manufacturer"), QStringLiteral("TEKTRONIX")},
        {QStringLiteral("model"), QStringLiteral("DPO7104")},
        {QStringLiteral("revision"), QStringLiteral("CF:91.1CT FV:4.2.1")},
        {QStringLiteral("ressource"), QStringLiteral("TCPIP0::10.0.0.5::INSTR")},
        {QStringLiteral("id"), QStringLiteral("{6f1c1f0e-3c1a-4b7e-9d1e-0123456789ab}")},
        {QStringLiteral("setups"),
         QVariantList{
             setupRecord(QStringLiteral("Default"),
                         QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                         QByteArray(":ACQ:MODE SAMPLE\n")),
             setupRecord(QStringLiteral("With NUL"), QString(), QByteArray("\x00\x01\xff", 3))}},
    };
}

}  // namespace

// An empty record still completes the device: the id is empty before fromHash() and a new UUID
// afterwards.
void TestVisaRecord::emptyRecordGetsFreshId()
{
    VisaDevice device(QStringLiteral("TCPIP0::10.0.0.5::INSTR"));
    QCOMPARE(device.toHash().value(QStringLiteral("id")).toString(), QString());
    device.fromHash({});
    const QVariantHash record = device.toHash();
    // The size matters, because value() returns an empty variant for a missing key and the text
    // comparisons below would accept that.
    QCOMPARE(record.size(), 10);
    // The resource text is empty too, although the constructor received one: reading a record
    // overwrites it.
    for (const char *key :
         {"serial", "ip", "title", "manufacturer", "model", "revision", "ressource"})
        QCOMPARE(record.value(QLatin1String(key)).toString(), QString());
    QCOMPARE(record.value(QStringLiteral("type")).toInt(), 0);
    QCOMPARE(record.value(QStringLiteral("setups")).toList(), QVariantList());
    QVERIFY(UuidText.match(record.value(QStringLiteral("id")).toString()).hasMatch());

    // A second device must get another id, so a fixed constant would not pass.
    VisaDevice other(QStringLiteral("x"));
    other.fromHash({});
    QVERIFY(other.toHash().value(QStringLiteral("id")) != record.value(QStringLiteral("id")));
}

// Everything except the type code must survive reading and writing, including the empty setup id
// and the binary data.
void TestVisaRecord::roundTripWithSetups()
{
    const QVariantHash record = fullRecord();
    VisaDevice device(QStringLiteral("replaced"));
    device.fromHash(record);

    // The type code is not taken from a record: a plain device keeps 0.
    QVariantHash expected = record;
    expected[QStringLiteral("type")] = 0;
    QCOMPARE(device.toHash(), expected);
    QCOMPARE(device.deviceName(), QStringLiteral("Bench scope"));
    QCOMPARE(device.data(Qt::DisplayRole).toString(), QStringLiteral("Bench scope"));

    // The written record is itself read again, which shows that a second round trip changes
    // nothing more.
    VisaDevice copy(QStringLiteral("other"));
    copy.fromHash(device.toHash());
    QCOMPARE(copy.toHash(), expected);

    DSOSetupModel setups;
    setups.fromList(record.value(QStringLiteral("setups")).toList());
    QCOMPARE(setups.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // The cast gives null if the model filled column 0 with plain items instead of DSOSetup.
        const auto *setup = dynamic_cast<DSOSetup *>(setups.item(row, 0));
        QVERIFY(setup);
        QCOMPARE(setup->name(), record.value(QStringLiteral("setups"))
                                    .toList()
                                    .at(row)
                                    .toHash()
                                    .value(QStringLiteral("name"))
                                    .toString());
        // The name is also reachable through a role, for views that know nothing of DSOSetup.
        QCOMPARE(setup->data(Qt::UserRole + 1).toString(), setup->name());
        QVERIFY(!setup->data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    QCOMPARE(setups.toList(), record.value(QStringLiteral("setups")).toList());
}

// fromHash() appends setups and does not clear the list first: two setups read twice give four, in
// the order 1, 2, 1, 2. Code that wants to replace the setups of a device cannot rely on reading a
// record into it again.
void TestVisaRecord::readingTwiceAppendsSetupsTwice()
{
    VisaDevice device(QStringLiteral("x"));
    device.fromHash(fullRecord());
    device.fromHash(fullRecord());
    const QVariantList setups = fullRecord().value(QStringLiteral("setups")).toList();
    QCOMPARE(device.toHash().value(QStringLiteral("setups")).toList(), setups + setups);
}

void TestVisaRecord::editInViewRenamesDevice()
{
    QStandardItemModel model;
    // The model takes ownership in appendRow() and deletes the device, so it is created on the
    // heap and not deleted here.
    auto *device = new VisaDevice(QStringLiteral("x"));
    model.appendRow(device);
    QSignalSpy renamed(device, &VisaDevice::deviceNameChanged);

    // Goes through the model as a view's editor would, and must succeed for the edit role.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Lab DSO"), Qt::EditRole));
    // One edit gives one notification, although the name shows in several roles and in the record.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(device->deviceName(), QStringLiteral("Lab DSO"));
    QCOMPARE(device->data(VisaDevice::NameRole).toString(), QStringLiteral("Lab DSO"));
    QCOMPARE(device->data(Qt::DisplayRole).toString(), QStringLiteral("Lab DSO"));
    QCOMPARE(device->toHash().value(QStringLiteral("title")).toString(), QStringLiteral("Lab DSO"));
}

// Compares six roles with the record entries they mirror, so that views and the record cannot
// drift apart.
void TestVisaRecord::identityPropertiesMirroredInRoles()
{
    VisaDevice device(QStringLiteral("x"));
    QSignalSpy manufacturer(&device, &VisaDevice::deviceManufacturerChanged);
    device.fromHash(fullRecord());
    // Notified also when a later record brings the same value.
    device.fromHash(fullRecord());
    QCOMPARE(manufacturer.count(), 2);

    const QVariantHash record = fullRecord();
    const struct
    {
        int role;
        const char *key;
    } roles[] = {
        {VisaDevice::NameRole, "title"},
        {VisaDevice::IPRole, "ip"},
        {VisaDevice::ManufacturerRole, "manufacturer"},
        {VisaDevice::ModelRole, "model"},
        {VisaDevice::SerialRole, "serial"},
        {VisaDevice::RevisionRole, "revision"},
    };
    for (const auto &entry : roles)
        QCOMPARE(device.data(entry.role), record.value(QLatin1String(entry.key)));
    // Fixes the numbers as well as the names: inserting a role between the first and the last
    // would shift RevisionRole and fail here.
    QCOMPARE(VisaDevice::NameRole, Qt::UserRole + 1);
    QCOMPARE(VisaDevice::RevisionRole, Qt::UserRole + 7);
}

// Compares names and order, so adding, renaming or moving a property or signal fails until the
// lists here follow.
void TestVisaRecord::metaObjectLayout()
{
    const QMetaObject &meta = VisaDevice::staticMetaObject;
    QStringList properties;
    // Starting at the offset leaves out what the base classes declare, such as objectName.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.append(QString::fromLatin1(meta.property(i).name()));
    QCOMPARE(properties,
             QStringList({"deviceName", "deviceModel", "deviceManufacturer", "deviceSerial",
                          "deviceRev", "deviceIP", "deviceType", "connected", "inProgress"}));
    QStringList signalNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        // Slots and invokable methods share this index range and are passed over.
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    QCOMPARE(signalNames,
             QStringList({"deviceModelChanged()", "deviceManufacturerChanged()",
                          "deviceSerialChanged()", "deviceRevChanged()", "connectedChanged()",
                          "inProgressChanged()", "deviceNameChanged()", "deviceTypeChanged()",
                          "deviceIPChanged()", "logBinaryData(QByteArray,QString)"}));
}

// Creates a GUI application where QtGui is linked, unlike the guiless variant; the setup items
// carry icons.
QTEST_MAIN(TestVisaRecord)
#include "tst_visarecord.moc"

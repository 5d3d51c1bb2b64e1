/*
 * Talks to one instrument through VISA and mirrors its identity as properties and as roles of a
 * model item. initSession opens the session and fills in the identity; commands and queries then
 * use that session. startRequest runs their blocking transfers on a pool thread and hands the
 * result to a callback on the device's own thread. Setups, screenshots, measurements and waveforms
 * come from the driver script when one is set; without one the priv methods answer, or, for
 * waveforms, a plain failure. Script results are judged partly by the count of failed transfers
 * that write and read keep.
 */
#include "visa/visadevice.h"

#include "drivers/devicefactory.h"
#include "script/boundedscriptengine.h"
#include "script/scriptevaluation.h"
#include "script/visajsbytearray.h"
#include "script/visajsbytearraystatic.h"
#include "script/visajsconsole.h"
#include "script/visajsengine.h"
#include "visa/binaryblock.h"
#include "visa/definiteblock.h"
#include "visa/driverselection.h"
#include "visa/resourcesearch.h"
#include "visa/visalibrary.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QJSEngine>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

namespace {

// One viRead call never asks for more; longer answers take several calls.
constexpr ViUInt32 ChunkSize = 51200;
// No setup, screenshot or waveform comes near this; an instrument that sends
// more never ends its answer, and the read gives up instead of growing
// without bound. Far enough below 2 GiB that no size here overflows an int.
constexpr int MaxAnswerSize = 256 * 1024 * 1024;

// Buffer size of every string attribute read from VISA.
constexpr int AttributeSize = 256;

// Type codes by upper-cased manufacturer; anything else is 0 (unknown).
const struct
{
    // In capitals, because typeCodeOf upper-cases the instrument's spelling before comparing.
    const char *manufacturer;
    int type;
} TypeCodes[] = {
    {"TEKTRONIX", 1},
    {"LECROY", 2},
    {"ROHDE&SCHWARZ", 3},
    {"AGILENT TECHNOLOGIES", 4},
    {"KEYSIGHT TECHNOLOGIES", 4},
};

// Interfaces named by their resource prefix; every other resource is asked
// for its TCP/IP address.
const struct
{
    const char *prefix;
    const char *description;
} InterfaceWords[] = {
    {"GPIB", "GPIB"},
    {"ASRL", "Serial"},
    {"USB", "USB"},
};

// Prefixes that instruments echoing the command put before their identity,
// removed one after the other.
const char *const EchoPrefixes[] = {"*IDN?", "*IDN", "IDN"};

// A prefix from the table decides without asking VISA: "GPIB0::7::INSTR" gives "GPIB". Other
// resources give their TCP/IP address, or an empty text when that attribute cannot be read.
QString interfaceDescription(ViSession instrument, const QString &resource)
{
    for (const auto &entry : InterfaceWords) {
        if (resource.startsWith(QLatin1String(entry.prefix)))
            return QString::fromLatin1(entry.description);
    }
    char address[AttributeSize] = {};
    if (VisaLibrary::instance()->viGetAttribute(instrument, VI_ATTR_TCPIP_ADDR, address) <
        VI_SUCCESS)
        return QString();
    address[AttributeSize - 1] = '\0';
    return QString::fromUtf8(address);
}

// The identity text of an "*IDN?" answer, without echo and surrounding white space.
QString identityText(const QByteArray &answer)
{
    QString text = BinaryBlock::toText(answer);
    // Longest prefix first: were "*IDN" removed first, an echoed "*IDN?" would leave its question
    // mark in the manufacturer. "*IDN? LECROY,A,1,2" becomes "LECROY,A,1,2", the space going with
    // the final trim.
    for (const char *prefix : EchoPrefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            text.remove(0, int(qstrlen(prefix)));
    }
    return text.trimmed();
}

}  // namespace

// The core API is read here so that each script run can reuse the text; the driver script comes
// separately through setScript.
VisaDevice::VisaDevice(const QString &resource, QObject *parent)
    : QObject(parent),
      m_resource(resource),
      m_coreApiScript(ScriptEvaluation::read(ScriptEvaluation::CoreApiPath))
{
}

// The device must not be destroyed while a request still uses it on a worker thread;
// disposeVisaDevice waits for that.
VisaDevice::~VisaDevice()
{
    closeSession();
}

// Builds the device for the record's type and model, then restores the record. The order matters:
// the driver script is chosen by manufacturer and model, which are in place only once fromHash has
// run. This method does not open a session.
VisaDevice *VisaDevice::create(const QVariantHash &record)
{
    VisaDevice *device =
        DeviceFactory::construct(record.value(QStringLiteral("type")).toInt(),
                                 record.value(QStringLiteral("model")).toString(),
                                 record.value(QStringLiteral("ressource")).toString());
    device->fromHash(record);
    device->setScript(DriverSelection::choose(device->deviceManufacturer(), device->deviceModel()));
    return device;
}

void VisaDevice::setDeviceName(const QString &name)
{
    m_name = name;
    emit deviceNameChanged();
    // Neither role is EditRole, so the setData override passes both on without emitting the signal
    // a second time.
    setData(name, NameRole);
    setData(name, Qt::DisplayRole);
}

void VisaDevice::setScript(const QString &script)
{
    m_script = script;
}

QVariantHash VisaDevice::toHash() const
{
    // create and fromHash look these keys up by the same spelling, the double s of "ressource"
    // included; a renamed key would lose its value from records already stored.
    return {
        {QStringLiteral("type"), m_type},
        {QStringLiteral("serial"), m_serial},
        {QStringLiteral("ip"), m_ip},
        {QStringLiteral("title"), m_name},
        {QStringLiteral("manufacturer"), m_manufacturer},
        {QStringLiteral("model"), m_model},
        {QStringLiteral("revision"), m_revision},
        {QStringLiteral("ressource"), m_resource},
        {QStringLiteral("id"), m_id},
        {QStringLiteral("setups"), m_setups.toList()},
    };
}

// Restores what toHash wrote except the type, which create hands to the factory instead. Missing
// keys give empty texts. Setups are appended to those already in the model, so a second call on
// the same device adds them again.
void VisaDevice::fromHash(const QVariantHash &record)
{
    const auto text = [&record](const char *key) {
        return record.value(QLatin1String(key)).toString();
    };
    m_resource = text("ressource");
    setDeviceName(text("title"));
    setIdentityField(m_ip, text("ip"), &VisaDevice::deviceIPChanged, IPRole);
    setIdentityField(m_manufacturer, text("manufacturer"), &VisaDevice::deviceManufacturerChanged,
                     ManufacturerRole);
    setIdentityField(m_model, text("model"), &VisaDevice::deviceModelChanged, ModelRole);
    setIdentityField(m_revision, text("revision"), &VisaDevice::deviceRevChanged, RevisionRole);
    setIdentityField(m_serial, text("serial"), &VisaDevice::deviceSerialChanged, SerialRole);
    const QVariantList setups = record.value(QStringLiteral("setups")).toList();
    m_id = text("id");
    // A record without an id gets a new one, which toHash then carries.
    if (m_id.isEmpty())
        m_id = QUuid::createUuid().toString();
    m_setups.fromList(setups);
}

// Views edit an item through EditRole, so a rename in a view arrives here and has to reach m_name
// and NameRole too. QStandardItem keeps edit and display text as one value, so the last call
// updates the display as well.
void VisaDevice::setData(const QVariant &value, int role)
{
    if (role == Qt::EditRole) {
        m_name = value.toString();
        emit deviceNameChanged();
        QStandardItem::setData(value, NameRole);
    }
    QStandardItem::setData(value, role);
}

void VisaDevice::setDeviceType(int type)
{
    m_type = type;
    emit deviceTypeChanged();
    setData(type, TypeRole);
}

// Sets field, one of this object's own members, before emitting notify, so a receiver that reads
// the property gets the new value. The item role follows last and still holds the old value during
// the signal.
void VisaDevice::setIdentityField(QString &field, const QString &value,
                                  void (VisaDevice::*notify)(), int role)
{
    field = value;
    emit(this->*notify)();
    setData(value, role);
}

// Emits even when the value does not change. ResourceSearch depends on it: a device that fails its
// first initSession was not connected before either, and this signal is how the search learns that
// the attempt is over.
void VisaDevice::setConnected(bool connected)
{
    m_connected = connected;
    emit connectedChanged();
}

void VisaDevice::setInProgress(bool inProgress)
{
    m_inProgress = inProgress;
    emit inProgressChanged();
}

// Takes the list openSession returned. An empty one means failure and leaves the earlier identity
// as it was. connectedChanged comes last, so that receivers such as ResourceSearch find identity
// and type already filled in.
void VisaDevice::applyIdentity(const QStringList &identity)
{
    if (!identity.isEmpty()) {
        setIdentityField(m_manufacturer, identity.at(0), &VisaDevice::deviceManufacturerChanged,
                         ManufacturerRole);
        setIdentityField(m_model, identity.at(1), &VisaDevice::deviceModelChanged, ModelRole);
        setIdentityField(m_serial, identity.at(2), &VisaDevice::deviceSerialChanged, SerialRole);
        setIdentityField(m_revision, identity.at(3), &VisaDevice::deviceRevChanged, RevisionRole);
        setIdentityField(m_ip, identity.at(4), &VisaDevice::deviceIPChanged, IPRole);
        setDeviceType(typeCodeOf(m_manufacturer));
    }
    setConnected(!identity.isEmpty());
}

void VisaDevice::initSession()
{
    qDebug() << "Open session";
    // openSession writes the two session handles from the worker thread; m_connected turns true
    // only later, in applyIdentity, back on the device's thread.
    startRequest<QStringList>(
        [this] { return openSession(this, m_resourceManager, m_instrument, m_resource); },
        [this](const QStringList &identity) { applyIdentity(identity); });
}

// The instrument session is closed before the resource manager it was opened from. m_connected is
// the sign that both handles are open, as openSession closes what it opened when it fails.
// connectedChanged is emitted in either case.
void VisaDevice::closeSession()
{
    qDebug() << "Close session";
    if (m_connected) {
        VisaLibrary::instance()->viClose(m_instrument);
        VisaLibrary::instance()->viClose(m_resourceManager);
    }
    setConnected(false);
}

// Opens resource and asks for its identity; it blocks, so it belongs on a worker thread. Returns
// the answer's fields followed by the interface description, or an empty list on failure. The
// handles are passed in so that ResourceSearch can probe through a scratch device and close the
// sessions itself; device supplies the status, the logging and the transfer count.
QStringList VisaDevice::openSession(VisaDevice *device, ViSession &resourceManager,
                                    ViSession &instrument, const QString &resource)
{
    VisaLibrary *visa = VisaLibrary::instance();
    device->m_lastStatus = visa->viOpenDefaultRM(&resourceManager);
    if (device->m_lastStatus < VI_SUCCESS) {
        qWarning() << "viOpenDefaultRM() failed";
        return {};
    }
    device->m_lastStatus = visa->viOpen(resourceManager, resource.toLatin1().constData(), VI_NULL,
                                        VI_NULL, &instrument);
    if (device->m_lastStatus < VI_SUCCESS) {
        qWarning() << "viOpen(" << resource << ") failed";
        visa->viClose(resourceManager);
        return {};
    }
    qDebug() << "VISA.viOpen(" << resource << ") OK";
    // Set up before the first transfer, so that exceptions during the "*IDN?" query are reported
    // too; the handler is called only once viEnableEvent has switched the event on.
    visa->viInstallHandler(instrument, VI_EVENT_EXCEPTION, &VisaDevice::visaExceptionHandler,
                           nullptr);
    visa->viEnableEvent(instrument, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL);

    QByteArray answer;
    if (!device->query(instrument, QStringLiteral("*IDN?"), answer)) {
        qWarning() << "Failed to get *IDN? answer. aborting";
        visa->viClose(resourceManager);
        visa->viClose(instrument);
        return {};
    }
    QStringList identity = identityFields(answer);
    if (identity.isEmpty()) {
        qWarning() << "Failed to parse *IDN? answer, \"" << identityText(answer) << "\". aborting";
        visa->viClose(resourceManager);
        visa->viClose(instrument);
        return {};
    }
    identity.append(interfaceDescription(instrument, resource));
    return identity;
}

// Keeps empty fields so that positions stay fixed: "A,B,,1.0" has an empty third field and is
// accepted, while "A,B,C" has too few fields and gives an empty list.
QStringList VisaDevice::identityFields(const QByteArray &answer)
{
    const QStringList fields = identityText(answer).split(QLatin1Char(','), Qt::KeepEmptyParts);
    return fields.size() > 3 ? fields : QStringList();
}

// Ignores case: "Tektronix" gives 1 and "Agilent Technologies" 4. The whole name must match, so
// "Tektronix Inc" gives 0.
int VisaDevice::typeCodeOf(const QString &manufacturer)
{
    const QString upper = manufacturer.toUpper();
    for (const auto &entry : TypeCodes) {
        if (upper == QLatin1String(entry.manufacturer))
            return entry.type;
    }
    return 0;
}

// Returns short text as it is; for anything else it sends the bytes out with logBinaryData and
// returns the marker that stands for them. Written and received blocks share one counter: with
// m_markerCounter at 7, a binary write logs DATA_WRITTEN_7 and the next binary answer
// DATA_RECEIVED_8.
QString VisaDevice::describeBlock(const QByteArray &bytes, const char *markerPattern)
{
    if (!BinaryBlock::isBinary(bytes))
        return BinaryBlock::toText(bytes);
    const QString marker = QString::fromLatin1(markerPattern).arg(m_markerCounter++);
    emit logBinaryData(bytes, marker);
    return marker;
}

bool VisaDevice::write(ViSession session, const QVariant &data)
{
    // A QString converts to QByteArray as well, as UTF-8, so command texts take the first branch;
    // byte arrays go out unchanged.
    const QByteArray bytes =
        data.canConvert<QByteArray>() ? data.toByteArray() : data.toString().toLocal8Bit();
    const QString shown = describeBlock(bytes, "DATA_WRITTEN_%1");
    qDebug() << "viWrite(" << shown << ") called";
    m_lastStatus = VisaLibrary::instance()->viWrite(
        session, reinterpret_cast<ViConstBuf>(bytes.constData()), ViUInt32(bytes.size()), nullptr);
    if (m_lastStatus < VI_SUCCESS) {
        // runScriptFunction compares this count before and after a script, so a failed transfer
        // shows even if the script ignored it.
        ++m_failedTransfers;
        qWarning() << "viWrite(" << shown << ") failed";
        return false;
    }
    qDebug() << "viWrite() OK";
    return true;
}

// Reads one answer chunk by chunk until viRead returns something other than VI_SUCCESS_MAX_CNT.
// True means the last viRead ended without an error; on failure answer is empty, even if some
// chunks had arrived.
bool VisaDevice::read(ViSession session, QByteArray &answer)
{
    answer.clear();
    ViStatus status = VI_SUCCESS;
    do {
        // Checked before each chunk, so the array may pass the limit by less than one chunk: 5243
        // full chunks make 268,441,600 bytes against a limit of 268,435,456, and the next chunk is
        // refused.
        if (answer.size() >= MaxAnswerSize) {
            ++m_failedTransfers;
            qWarning() << "viRead() stopped: the answer exceeds" << MaxAnswerSize << "bytes";
            answer.clear();
            return false;
        }
        qDebug() << "viRead() reading result...";
        // Each chunk lands straight behind the bytes read so far.
        const int filled = answer.size();
        answer.resize(filled + int(ChunkSize));
        ViUInt32 count = 0;
        status = VisaLibrary::instance()->viRead(
            session, reinterpret_cast<ViBuf>(answer.data() + filled), ChunkSize, &count);
        // Cuts off the part of the chunk that was not filled: with 300 bytes delivered, filled +
        // 300 remain. count starts at 0, so a viRead that fails without setting it adds nothing.
        answer.resize(filled + int(qMin(count, ChunkSize)));
        qDebug() << "result status: " << status;
        // A block that takes more than one chunk is given all its room at
        // once, room for the last chunk included, instead of growing chunk by
        // chunk. What a header claims beyond the answer limit is not believed.
        if (filled == 0 && status == VI_SUCCESS_MAX_CNT) {
            // With 120,000 bytes announced, 171,200 are reserved. The third chunk starts at
            // 102,400 and resizes to 153,600 before it is cut to size, which without the extra
            // chunk would outgrow the reserved room.
            const qint64 announced = DefiniteBlock::announcedAnswerSize(answer);
            if (announced > answer.size() && announced <= MaxAnswerSize)
                answer.reserve(int(announced) + int(ChunkSize));
        }
    } while (status == VI_SUCCESS_MAX_CNT);
    m_lastStatus = status;
    // An answer leaves no unused room behind: neither what a header claimed
    // beyond what came, nor what growing chunk by chunk set aside. It goes on
    // as a script's byte array, whose buffer counts whole.
    if (answer.capacity() - answer.size() > int(ChunkSize))
        answer.squeeze();

    qDebug() << "Received: " << describeBlock(answer, "DATA_RECEIVED_%1");
    if (status < VI_SUCCESS) {
        ++m_failedTransfers;
        qWarning() << "viRead() failed";
        answer.clear();
        return false;
    }
    return true;
}

bool VisaDevice::query(ViSession session, const QVariant &command, QByteArray &answer)
{
    // A failed write skips the read, which would otherwise wait for an answer to a command that
    // was not sent; answer is then left untouched.
    return write(session, command) && read(session, answer);
}

// The value stays on the session for later requests, which is why runScriptFunction puts the old
// one back after a stopped script.
void VisaDevice::changeTimeout(int ms)
{
    qDebug() << "Changing VISA timeout to " << ms << "ms";
    VisaLibrary::instance()->viSetAttribute(m_instrument, VI_ATTR_TMO_VALUE, ViAttrState(ms));
}

// VISA calls this through a plain function pointer, and openSession registers no user handle, so
// the device is not reachable here; what the warning names is fetched from the session and the
// event.
ViStatus VISA_CALL VisaDevice::visaExceptionHandler(ViSession session, ViEventType, ViEvent event,
                                                    ViAddr)
{
    VisaLibrary *visa = VisaLibrary::instance();
    char resource[AttributeSize] = {};
    char operation[AttributeSize] = {};
    ViStatus status = VI_SUCCESS;
    visa->viGetAttribute(session, VI_ATTR_RSRC_NAME, resource);
    visa->viGetAttribute(event, VI_ATTR_OPER_NAME, operation);
    visa->viGetAttribute(event, VI_ATTR_STATUS, &status);
    visa->viClose(event);
    resource[AttributeSize - 1] = '\0';
    operation[AttributeSize - 1] = '\0';
    // The cast prints the code in its usual form: a timeout is -1073807339 as a signed value and
    // bfff0015 in hex.
    qWarning() << "NI-VISA Exception: " << QString::fromUtf8(resource) << " - "
               << QString::fromUtf8(operation) << " - error code " << Qt::hex << quint32(status);
    return VI_SUCCESS;
}

// Runs task on the global pool, then done with its result on the device's thread. Result must be
// the type task returns. The worker uses this object meanwhile, so the device has to outlive the
// task; inProgress marks that time. Being defined in this source file, the template can be
// instantiated only here.
template <typename Result, typename Task, typename Done>
void VisaDevice::startRequest(Task task, Done done)
{
    setInProgress(true);
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
        // Cleared after done has run: disposeVisaDevice waits for this signal to delete the
        // device, and other receivers find the result already delivered.
        setInProgress(false);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), task));
}

void VisaDevice::sendCommand(const QVariant &command, DoneCallback done)
{
    sendCommandList(QVariantList{command}, std::move(done));
}

void VisaDevice::sendCommandList(const QVariant &commands, DoneCallback done)
{
    startRequest<bool>(
        [this, commands] {
            // Stops at the first command that fails; those before it have already been written. An
            // empty list succeeds without a transfer.
            for (const QVariant &command : commands.toList()) {
                if (!write(m_instrument, command)) {
                    qWarning() << "sending command failed";
                    return false;
                }
            }
            return true;
        },
        [done](bool success) {
            if (done)
                done(success);
        });
}

void VisaDevice::queryCommand(const QVariant &command, DataCallback callback)
{
    startRequest<_CallbackReturnData>(
        [this, command] {
            _CallbackReturnData result;
            result.success = query(m_instrument, command, result.data);
            return result;
        },
        [callback](const _CallbackReturnData &result) { callback(result.success, result.data); });
}

void VisaDevice::queryCommandList(const QVariant &commands, DataCallback callback)
{
    startRequest<_CallbackReturnData>(
        [this, commands] {
            _CallbackReturnData result;
            // The commands all go out before the single read, so the list is for commands that
            // together yield one answer.
            for (const QVariant &command : commands.toList()) {
                if (!write(m_instrument, command))
                    return result;
            }
            result.success = read(m_instrument, result.data);
            return result;
        },
        [callback](const _CallbackReturnData &result) { callback(result.success, result.data); });
}

// With a script, its send_setup function gets the blob; without one, privSendSetup handles it. The
// task holds its own copy of setup, so the caller's array may go away before the worker has sent
// it.
void VisaDevice::sendSetup(const QByteArray &setup, DoneCallback done)
{
    if (m_script.isEmpty()) {
        privSendSetup(setup, std::move(done));
        return;
    }
    startRequest<_CallbackReturnData>(
        [this, setup] {
            return runScriptFunction(QStringLiteral("send_setup"), {setup},
                                     ScriptResult::Completion);
        },
        [done](const _CallbackReturnData &result) {
            if (done)
                done(result.success);
        });
}

void VisaDevice::querySetup(DataCallback callback)
{
    if (m_script.isEmpty()) {
        privQuerySetup(std::move(callback));
        return;
    }
    startRequest<_CallbackReturnData>(
        [this] { return runScriptFunction(QStringLiteral("load_setup"), {}, ScriptResult::Bytes); },
        [callback](const _CallbackReturnData &result) { callback(result.success, result.data); });
}

void VisaDevice::queryScreenDump(ImageCallback callback)
{
    if (m_script.isEmpty()) {
        privQueryScreenDump(std::move(callback));
        return;
    }
    startRequest<_CallbackReturnData>(
        [this] {
            return runScriptFunction(QStringLiteral("get_screenshot"), {}, ScriptResult::Bytes);
        },
        [callback](const _CallbackReturnData &result) {
            if (!result.success) {
                callback(false, QImage());
                return;
            }
            qDebug() << "received picture data: " << result.data.size();
            const QImage image = QImage::fromData(result.data);
            if (image.isNull()) {
                qWarning() << "image is null";
                qWarning() << "Data:" << result.data;
            }
            // True says only that the script run succeeded; data that could not be decoded arrives
            // as a null image.
            callback(true, image);
        });
}

void VisaDevice::queryMeasure(int channel, ValueCallback callback)
{
    if (m_script.isEmpty()) {
        privQueryMeasure(channel, std::move(callback));
        return;
    }
    startRequest<_CallbackReturnData>(
        [this, channel] {
            return runScriptFunction(QStringLiteral("get_measure"), {channel},
                                     ScriptResult::Number);
        },
        [channel, callback](const _CallbackReturnData &result) {
            qDebug() << "Measure Data #" << channel << " :" << result.value;
            callback(result.success, result.value);
        });
}

void VisaDevice::queryWaveform(int channel, DataCallback callback)
{
    if (m_script.isEmpty()) {
        // Waveforms have no priv counterpart. The callback runs right here, before queryWaveform
        // returns, unlike that of a started request.
        callback(false, QByteArray());
        return;
    }
    startRequest<_CallbackReturnData>(
        [this, channel] {
            return runScriptFunction(QStringLiteral("get_waveform"), {channel},
                                     ScriptResult::Bytes);
        },
        [callback](const _CallbackReturnData &result) {
            qDebug() << "Waveform Data: " << result.data.size();
            callback(result.success, result.data);
        });
}

// Calls one driver function in an engine of its own, blocking until it ends, and converts its
// value as expected demands. As the engine goes with the call, globals set by a script do not
// survive to the next one.
_CallbackReturnData VisaDevice::runScriptFunction(const QString &function,
                                                  const QVariantList &arguments,
                                                  ScriptResult expected)
{
    BoundedScriptEngine engine;
    QList<QJSValue> values;
    // Byte arrays go in as the same wrapper type that the Bytes case below takes back out.
    for (const QVariant &argument : arguments) {
        values.append(argument.type() == QVariant::ByteArray
                          ? VisaJsByteArray::wrap(&engine, argument.toByteArray())
                          : engine.toScriptValue(argument));
    }
    ViUInt32 timeoutBefore = 0;
    // If the timeout cannot be read, timeoutBefore stays 0 and must not be written back as if it
    // were the old setting.
    const bool timeoutKnown = VisaLibrary::instance()->viGetAttribute(
                                  m_instrument, VI_ATTR_TMO_VALUE, &timeoutBefore) >= VI_SUCCESS;
    const int failedBefore = m_failedTransfers;
    const QJSValue value = callScriptFunction(&engine, function, values);

    // Results are copied out before the engine takes its byte arrays along.
    _CallbackReturnData result;
    // A request whose scripts were stopped fails, whatever they returned, and
    // the timeout they raised for a long transfer is not left to the
    // requests after it.
    if (engine.stopped()) {
        if (timeoutKnown)
            changeTimeout(int(timeoutBefore));
        return result;
    }
    // A call refused after the request's bound counts as a failed transfer.
    const bool transfersFailed = m_failedTransfers != failedBefore || engine.callsRefused();
    // Bytes weighs failures less than Completion does: after a failed transfer, 500 returned bytes
    // still succeed while an empty array fails; with no failure an empty array succeeds too.
    // Number and Boolean look at the value alone.
    switch (expected) {
        case ScriptResult::Completion:
            // A null value marks a script that did not load or lacks the function.
            result.success = !value.isNull() && !value.isError() && !transfersFailed;
            break;
        case ScriptResult::Bytes:
            if (const VisaJsByteArray *bytes = VisaJsByteArray::fromScriptValue(value)) {
                result.data = bytes->bytes();
                // Scripts pass on the empty answer of a failed read as it is.
                result.success = !result.data.isEmpty() || !transfersFailed;
            }
            break;
        case ScriptResult::Number:
            result.success = value.isNumber();
            if (result.success)
                result.value = value.toNumber();
            break;
        case ScriptResult::Boolean:
            result.success = value.isBool() && value.toBool();
            break;
    }
    return result;
}

// Evaluates the core API, then the driver script, and only afterwards adds VISA, console and
// QByteArray, so this method provides them for the called function and not for the scripts'
// top-level code. Returns a null value when a script does not load or lacks the function.
QJSValue VisaDevice::callScriptFunction(QJSEngine *engine, const QString &function,
                                        const QList<QJSValue> &arguments)
{
    qDebug() << "##### Calling JS function '" << function << "'";
    const QJSValue null(QJSValue::NullValue);
    QJSValue driver;
    if (!ScriptEvaluation::evaluate(*engine, m_coreApiScript, ScriptEvaluation::CoreApiPath) ||
        !ScriptEvaluation::evaluate(*engine, m_script, QString(), &driver))
        return null;

    QJSValue global = engine->globalObject();
    global.setProperty(QStringLiteral("VISA"), engine->newQObject(new VisaJsEngine(this, engine)));
    global.setProperty(QStringLiteral("console"), engine->newQObject(new VisaJsConsole));
    global.setProperty(QStringLiteral("QByteArray"),
                       engine->newQObject(new VisaJsByteArrayStatic(engine)));

    QJSValue callable = driver.property(function);
    if (!callable.isCallable()) {
        qDebug() << "Failed to find js function: " << function;
        return null;
    }
    const QJSValue result = callable.call(arguments);
    // The returned verdict is not needed here: the value goes back as it is, and
    // runScriptFunction's own tests, such as isError for Completion, turn an exception into a
    // failure.
    ScriptEvaluation::isUncaught(result, QString());
    return result;
}

// Unlike the query methods, this runs the script on the calling thread and returns only when it
// has ended; inProgress does not change.
bool VisaDevice::isWaveformAvailable()
{
    return runScriptFunction(QStringLiteral("waveform_available"), {}, ScriptResult::Boolean)
        .success;
}

// Without a script the blob goes to the instrument unchanged, as one command. The other priv
// methods here have no such general way and answer failure at once.
void VisaDevice::privSendSetup(const QByteArray &setup, DoneCallback done)
{
    sendCommand(QVariant(setup), std::move(done));
}

void VisaDevice::logUnserved(const char *request)
{
    qWarning() << "No driver script or built-in driver serves" << request
               << "on this DSO, answering failure";
}

void VisaDevice::privQuerySetup(DataCallback callback)
{
    logUnserved("querySetup");
    callback(false, QByteArray());
}

void VisaDevice::privQueryScreenDump(ImageCallback callback)
{
    logUnserved("queryScreenDump");
    callback(false, QImage());
}

void VisaDevice::privQueryMeasure(int, ValueCallback callback)
{
    logUnserved("queryMeasure");
    callback(false, 0.0);
}

// counter is held by reference beyond the search: the connection of a found device raises it again
// on a later reconnection, so it must live as long as those devices.
void VisaDevice::listAvailableDevices(int &counter, std::function<void(VisaDevice *)> deviceFound,
                                      std::function<void()> finished)
{
    ResourceSearch::start(counter, std::move(deviceFound), std::move(finished));
}

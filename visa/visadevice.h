#pragma once

#include "app/coreexport.h"
#include "visa/dsosetupmodel.h"
#include "visa/visatypes.h"

#include <QByteArray>
#include <QImage>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QStandardItem>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <atomic>
#include <functional>

class QJSEngine;

// The outcome of one request task, copied by value from the worker thread to
// the GUI thread.
struct _CallbackReturnData
{
    bool success = false;
    QByteArray data;
    double value = 0.0;
};

// One instrument: its VISA sessions, its identity, its driver script and its
// stored setups. Also a model item, so devices can stand in item views.
//
// Threads: the object lives on the GUI thread. The blocking operations
// (openSession, write, read, query, changeTimeout) run on worker threads of the
// global thread pool; every request starts one such task and reports back on
// the GUI thread. Requests are neither queued nor locked: callers chain them
// and never delete a device while one of its requests runs.
class TARVIK_CORE_EXPORT VisaDevice : public QObject, public QStandardItem
{
    Q_OBJECT
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString deviceModel READ deviceModel NOTIFY deviceModelChanged)
    Q_PROPERTY(QString deviceManufacturer READ deviceManufacturer NOTIFY deviceManufacturerChanged)
    Q_PROPERTY(QString deviceSerial READ deviceSerial NOTIFY deviceSerialChanged)
    Q_PROPERTY(QString deviceRev READ deviceRev NOTIFY deviceRevChanged)
    Q_PROPERTY(QString deviceIP READ deviceIP NOTIFY deviceIPChanged)
    Q_PROPERTY(int deviceType READ deviceType NOTIFY deviceTypeChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inProgressChanged)

public:
    // Item data roles that mirror the identity properties.
    enum Role {
        NameRole = Qt::UserRole + 1,
        IPRole,
        ManufacturerRole,
        ModelRole,
        TypeRole,
        SerialRole,
        RevisionRole,
    };

    // Each request reports once, on the GUI thread, with a success flag and its result.
    using DataCallback = std::function<void(bool, QByteArray)>;
    using ImageCallback = std::function<void(bool, QImage)>;
    using ValueCallback = std::function<void(bool, double)>;
    // For requests that bring nothing back: whether every step succeeded.
    using DoneCallback = std::function<void(bool)>;

    explicit VisaDevice(const QString &resource, QObject *parent = nullptr);
    // Closes the sessions.
    ~VisaDevice() override;

    // A new device for an instrument record, owned by the caller: the class
    // that the record's type code (and, for Tektronix, its model) asks for,
    // the record loaded, and the driver script whose match_dso claims the
    // DSO's identity with the highest priority (none: an empty script).
    // GUI thread.
    static VisaDevice *create(const QVariantHash &record);

    QString deviceName() const { return m_name; }
    QString deviceModel() const { return m_model; }
    QString deviceManufacturer() const { return m_manufacturer; }
    QString deviceSerial() const { return m_serial; }
    QString deviceRev() const { return m_revision; }
    QString deviceIP() const { return m_ip; }
    int deviceType() const { return m_type; }
    bool connected() const { return m_connected; }
    bool inProgress() const { return m_inProgress; }

    void setDeviceName(const QString &name);

    // The driver script that serves setups, screenshots, measurements and
    // waveforms; with an empty text the class's own operations serve them.
    void setScript(const QString &script);
    QString script() const { return m_script; }

    // The instrument record: "type", "serial", "ip", "title", "manufacturer",
    // "model", "revision", "ressource", "id" and "setups".
    QVariantHash toHash() const;
    // Fills the device from a record; the type code and the connection state
    // are not taken from it. An empty "id" gets a new UUID.
    void fromHash(const QVariantHash &record);

    // Opens both sessions and identifies the instrument on a worker thread;
    // the outcome shows in the identity properties and in connectedChanged().
    void initSession();
    // Closes both sessions when connected; always emits connectedChanged().
    void closeSession();
    // The status of the device's latest VISA open, write or read: after an
    // initSession that did not connect, the status of the call that failed
    // (a success code when the instrument answered something that is no
    // identity). Read it once the request has reported back.
    ViStatus lastStatus() const { return m_lastStatus; }

    // Blocking: opens a resource manager and an instrument session for
    // resource, installs the exception handler and asks "*IDN?". Returns the
    // identity fields followed by the interface description ("GPIB", "Serial",
    // "USB" or the TCP/IP address), or an empty list on any failure, in which
    // case it has closed what it opened. device performs and numbers the I/O.
    static QStringList openSession(VisaDevice *device, ViSession &resourceManager,
                                   ViSession &instrument, const QString &resource);
    // The identity fields of an "*IDN?" answer (at least four, split at
    // commas, echo and surrounding white space removed), or an empty list
    // when the answer is no identity.
    static QStringList identityFields(const QByteArray &answer);
    // The device type code of a maker as its identity names it: 0 for a
    // maker of no known vendor family.
    static int typeCodeOf(const QString &manufacturer);

    // Blocking I/O for worker threads. write sends one block exactly as given
    // (no terminator added); read collects one whole answer, terminator
    // included, and leaves it empty on failure (an answer longer than 256 MiB
    // is one); query writes, then reads only if the write succeeded.
    bool write(ViSession session, const QVariant &data);
    bool read(ViSession session, QByteArray &answer);
    // The item's own stream members stay callable beside these.
    using QStandardItem::read;
    using QStandardItem::write;
    bool query(ViSession session, const QVariant &command, QByteArray &answer);
    // Sets the I/O timeout of the instrument session in milliseconds.
    void changeTimeout(int ms);
    // The session that write, read and query are given for this instrument.
    ViSession instrumentSession() const { return m_instrument; }

    // Runs one driver script function against this device in engine, on the
    // calling thread: evaluates the core API and the driver script, installs
    // the globals VISA, console and QByteArray, and calls the function with
    // arguments. Returns its value; null when a script failed to evaluate or
    // has no such function; an error value when the function threw. Every
    // failure is logged.
    QJSValue callScriptFunction(QJSEngine *engine, const QString &function,
                                const QList<QJSValue> &arguments);
    // Asks the driver script's waveform_available synchronously, on the
    // calling thread; true only for the boolean true.
    bool isWaveformAvailable();

    // Requests: each returns at once. Commands are anything write accepts; a
    // command list is a QVariant holding a list (anything else is an empty list).
    // A send reports to its optional done callback once every write has ended.
    void sendCommand(const QVariant &command, DoneCallback done = {});
    void sendCommandList(const QVariant &commands, DoneCallback done = {});
    void queryCommand(const QVariant &command, DataCallback callback);
    // Writes every command, then reads the answer to the last one; stops
    // without reading at the first failed write.
    void queryCommandList(const QVariant &commands, DataCallback callback);
    // Reports failure when a write failed or the driver script could not run
    // its send_setup to the end.
    void sendSetup(const QByteArray &setup, DoneCallback done = {});
    void querySetup(DataCallback callback);
    void queryScreenDump(ImageCallback callback);
    void queryMeasure(int channel, ValueCallback callback);
    // Without a driver script the callback runs before this returns, with failure.
    void queryWaveform(int channel, DataCallback callback);

    // Searches every resource VISA lists plus every GPIB address and hands each
    // instrument that identifies itself to deviceFound as a new connected device
    // owned by the caller. counter is set to 0 and counts the devices handed
    // over; it must outlive the search. finished runs once, on the GUI thread,
    // when every answering resource has connected or failed.
    static void listAvailableDevices(int &counter, std::function<void(VisaDevice *)> deviceFound,
                                     std::function<void()> finished);

signals:
    void deviceModelChanged();
    void deviceManufacturerChanged();
    void deviceSerialChanged();
    void deviceRevChanged();
    void connectedChanged();
    void inProgressChanged();
    void deviceNameChanged();
    void deviceTypeChanged();
    void deviceIPChanged();
    // A block that is long or not plain text, by its marker. Emitted on the
    // worker thread that performed the I/O.
    void logBinaryData(QByteArray data, QString marker);

protected:
    // The built-in driver operations, used when the device holds no driver
    // script. Called on the GUI thread; an override answers its callback
    // (for a setup upload: its done callback, which may be empty) exactly
    // once, normally from the handler of its own requests.
    // The defaults write the setup back unchanged as one block and answer
    // every query at once with failure.
    virtual void privSendSetup(const QByteArray &setup, DoneCallback done);
    virtual void privQuerySetup(DataCallback callback);
    virtual void privQueryScreenDump(ImageCallback callback);
    virtual void privQueryMeasure(int channel, ValueCallback callback);

public:
    // An edit in a view (Qt::EditRole) renames the device.
    void setData(const QVariant &value, int role = Qt::UserRole + 1) override;

protected:
    // Vendor classes set their type code in their constructors.
    void setDeviceType(int type);

private:
    // What a script-path request expects back from its script function.
    // Completion: the function ran to its end with every transfer succeeding.
    enum class ScriptResult { Completion, Bytes, Number, Boolean };

    template <typename Result, typename Task, typename Done>
    void startRequest(Task task, Done done);

    // Runs one function of the driver script in a fresh engine on the calling
    // thread. Byte arrays among the arguments reach the script as byte-array
    // objects. success tells whether the value has the expected type (for a
    // boolean: whether it is true); empty bytes count only when no transfer
    // of the call failed or was refused after the bound. When the engine
    // stopped the scripts, the call fails and the session's timeout is set
    // back to what it was before.
    _CallbackReturnData runScriptFunction(const QString &function, const QVariantList &arguments,
                                          ScriptResult expected);

    void applyIdentity(const QStringList &identity);
    void setIdentityField(QString &field, const QString &value, void (VisaDevice::*notify)(),
                          int role);
    void setConnected(bool connected);
    void setInProgress(bool inProgress);
    // The text of a block for the log, or the marker under which its bytes
    // are handed to logBinaryData.
    QString describeBlock(const QByteArray &bytes, const char *markerPattern);
    // Reports a query that nothing on this device can serve.
    static void logUnserved(const char *request);

    static ViStatus VISA_CALL visaExceptionHandler(ViSession session, ViEventType eventType,
                                                   ViEvent event, ViAddr userHandle);

    QString m_resource;
    QString m_model;
    QString m_manufacturer;
    QString m_serial;
    QString m_revision;
    QString m_name;
    QString m_ip;
    int m_type = 0;
    bool m_connected = false;
    bool m_inProgress = false;
    QString m_id;
    QString m_script;
    QString m_coreApiScript;
    DSOSetupModel m_setups;
    ViSession m_resourceManager = VI_NULL;
    ViSession m_instrument = VI_NULL;
    int m_markerCounter = 0;
    // Written by the worker that performs the I/O, read on the GUI thread.
    std::atomic<ViStatus> m_lastStatus{VI_SUCCESS};
    // Counts failed reads and writes, so a script's run can tell whether any
    // of its transfers failed, though the script itself may ignore it.
    std::atomic<int> m_failedTransfers{0};
};

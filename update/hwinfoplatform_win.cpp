#include "update/hwinfoplatform.h"

#include <QDebug>

#include <windows.h>
#include <wbemidl.h>

namespace {

// How long one object of a query may take to arrive; the collection's own
// deadline ends the wait for the update check earlier, this one ends the
// worker's.
constexpr long NextObjectTimeoutMs = 30000;

template <typename T>
void release(T *&object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The property's value as text (numbers in decimal), trimmed; false when the
// object has none.
bool propertyText(IWbemClassObject *object, const QString &property, QString *value)
{
    bool present = false;
    VARIANT variant;
    VariantInit(&variant);
    if (SUCCEEDED(object->Get(reinterpret_cast<const wchar_t *>(property.utf16()), 0, &variant,
                              nullptr, nullptr)) &&
        variant.vt != VT_EMPTY && variant.vt != VT_NULL) {
        VARIANT text;
        VariantInit(&text);
        if (SUCCEEDED(VariantChangeTypeEx(&text, &variant, LOCALE_INVARIANT, 0, VT_BSTR))) {
            // Through the 8-bit code page, as the server has always received it.
            const QString wide = QString::fromWCharArray(text.bstrVal, SysStringLen(text.bstrVal));
            *value = QString::fromLocal8Bit(wide.toLocal8Bit()).trimmed();
            present = true;
        }
        VariantClear(&text);
    }
    VariantClear(&variant);
    return present;
}

// Collects through WMI, one query per class, on the thread that calls it:
// COM is set up there in the multithreaded model on the first call (the GUI
// thread's apartment is Qt's, single-threaded) and ended by the destructor,
// on the same thread.
class WmiCollector : public HwInfoPlatform::Collector
{
public:
    ~WmiCollector() override
    {
        release(m_services);
        release(m_locator);
        if (m_comInitialized)
            CoUninitialize();
    }

    QVariantMap collect(const HwInfo::Query &query) override
    {
        if (!m_connectTried)
            connect();
        QVariantMap properties;
        for (const QString &property : query.properties)
            properties.insert(property, QString());
        if (m_services)
            queryClass(query, &properties);
        return properties;
    }

private:
    void connect()
    {
        m_connectTried = true;
        const HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        m_comInitialized = SUCCEEDED(comResult);
        if (!m_comInitialized)
            qDebug() << "COM initialization failed";
        // Fails routinely when the process has set its security already.
        if (FAILED(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr)))
            qDebug() << "Security initialization failed";

        if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWbemLocator, reinterpret_cast<void **>(&m_locator)))) {
            qDebug() << "Instantiation of IWbemLocator failed";
            m_locator = nullptr;
            return;
        }
        BSTR nameSpace = SysAllocString(L"ROOT\\CIMV2");
        const HRESULT connected =
            m_locator->ConnectServer(nameSpace, nullptr, nullptr, nullptr,
                                     WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &m_services);
        SysFreeString(nameSpace);
        if (FAILED(connected)) {
            qDebug() << "Couldn't connect to WMI service";
            // Not ours to release.
            m_services = nullptr;
        } else if (FAILED(CoSetProxyBlanket(m_services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                                            nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
            qDebug() << "Failed to set security levels on proxy";
            release(m_services);
        }
    }

    // With several objects, the last one's value of each property is kept.
    void queryClass(const HwInfo::Query &query, QVariantMap *properties)
    {
        const QString text = QStringLiteral("SELECT %1 FROM %2")
                                 .arg(query.properties.join(QStringLiteral(", ")), query.className);
        BSTR language = SysAllocString(L"WQL");
        BSTR queryText = SysAllocString(reinterpret_cast<const wchar_t *>(text.utf16()));
        IEnumWbemClassObject *enumerator = nullptr;
        const HRESULT result = m_services->ExecQuery(
            language, queryText, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
            &enumerator);
        SysFreeString(queryText);
        SysFreeString(language);
        if (FAILED(result)) {
            qDebug() << "Failed to query WMI with : " << text;
            return;
        }
        IWbemClassObject *object = nullptr;
        ULONG returned = 0;
        HRESULT next;
        while ((next = enumerator->Next(NextObjectTimeoutMs, 1, &object, &returned)) ==
                   WBEM_S_NO_ERROR &&
               returned) {
            for (const QString &property : query.properties) {
                QString value;
                if (propertyText(object, property, &value))
                    properties->insert(property, value);
            }
            release(object);
        }
        if (next == WBEM_S_TIMEDOUT)
            qDebug() << "WMI did not answer within" << NextObjectTimeoutMs << "ms:" << text;
        release(enumerator);
    }

    bool m_connectTried = false;
    bool m_comInitialized = false;
    IWbemLocator *m_locator = nullptr;
    IWbemServices *m_services = nullptr;
};

}  // namespace

std::unique_ptr<HwInfoPlatform::Collector> HwInfoPlatform::makeCollector()
{
    return std::make_unique<WmiCollector>();
}

quint32 HwInfoPlatform::systemVolumeSerial()
{
    DWORD serial = 0;
    if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return 0;
    return serial;
}

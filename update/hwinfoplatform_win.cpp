#include "update/hwinfoplatform.h"

#include <QDebug>

#include <windows.h>
#include <wbemidl.h>

// Collects the table through WMI: one WQL query per (class, property) pair.
namespace {

template <typename T>
void release(T *&object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The property's value as text (numbers in decimal), trimmed; empty when the
// query yields nothing. With several objects the last one's value is kept.
QString queryValue(IWbemServices *services, const QString &className, const QString &property)
{
    const QString query = QStringLiteral("SELECT %1 FROM %2").arg(property, className);
    BSTR language = SysAllocString(L"WQL");
    BSTR queryText = SysAllocString(reinterpret_cast<const wchar_t *>(query.utf16()));
    IEnumWbemClassObject *enumerator = nullptr;
    const HRESULT result = services->ExecQuery(
        language, queryText, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
        &enumerator);
    SysFreeString(queryText);
    SysFreeString(language);
    if (FAILED(result)) {
        qDebug() << "Failed to query WMI with : " << query;
        return QString();
    }

    QString value;
    const std::wstring propertyName = property.toStdWString();
    IWbemClassObject *object = nullptr;
    ULONG returned = 0;
    while (enumerator->Next(WBEM_INFINITE, 1, &object, &returned) == WBEM_S_NO_ERROR && returned) {
        VARIANT variant;
        VariantInit(&variant);
        if (SUCCEEDED(object->Get(propertyName.c_str(), 0, &variant, nullptr, nullptr)) &&
            variant.vt != VT_EMPTY && variant.vt != VT_NULL) {
            VARIANT text;
            VariantInit(&text);
            if (SUCCEEDED(VariantChangeTypeEx(&text, &variant, LOCALE_INVARIANT, 0, VT_BSTR))) {
                // Through the 8-bit code page, as the server has always received it.
                const QString wide =
                    QString::fromWCharArray(text.bstrVal, SysStringLen(text.bstrVal));
                value = QString::fromLocal8Bit(wide.toLocal8Bit()).trimmed();
            }
            VariantClear(&text);
        }
        VariantClear(&variant);
        release(object);
    }
    release(enumerator);
    return value;
}

}  // namespace

QVariantMap HwInfoPlatform::collect(const QVector<HwInfo::Query> &queries)
{
    QVariantMap info;
    const HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(comResult))
        qDebug() << "COM initialization failed";
    // Fails routinely when the process has set its security already.
    if (FAILED(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr)))
        qDebug() << "Security initialization failed";

    IWbemLocator *locator = nullptr;
    IWbemServices *services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void **>(&locator)))) {
        qDebug() << "Instantiation of IWbemLocator failed";
    } else {
        BSTR nameSpace = SysAllocString(L"ROOT\\CIMV2");
        const HRESULT connected =
            locator->ConnectServer(nameSpace, nullptr, nullptr, nullptr,
                                   WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &services);
        SysFreeString(nameSpace);
        if (FAILED(connected)) {
            qDebug() << "Couldn't connect to WMI service";
            // Not ours to release.
            services = nullptr;
        } else if (FAILED(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                            RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE,
                                            nullptr, EOAC_NONE))) {
            qDebug() << "Failed to set security levels on proxy";
            release(services);
        }
    }
    // Every field is there, empty when WMI cannot tell: the table and the
    // machine ID keep their shape on a system without WMI.
    for (const HwInfo::Query &query : queries) {
        QVariantMap properties;
        for (const QString &property : query.properties)
            properties.insert(
                property, services ? queryValue(services, query.className, property) : QString());
        info.insert(query.className, properties);
    }
    release(services);
    release(locator);
    if (SUCCEEDED(comResult))
        CoUninitialize();
    return info;
}

quint32 HwInfoPlatform::systemVolumeSerial()
{
    DWORD serial = 0;
    if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return 0;
    return serial;
}

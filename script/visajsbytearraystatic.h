#pragma once

#include <QJSValue>
#include <QObject>

class QJSEngine;

// The script global QByteArray: makes new byte arrays, all owned by the engine
// it is registered in. Owned by the script side itself.
class VisaJsByteArrayStatic : public QObject
{
    Q_OBJECT

public:
    explicit VisaJsByteArrayStatic(QJSEngine *engine);

    Q_INVOKABLE QJSValue createByteArray() const;
    // The decoders accept only a byte array; any other value, a string
    // included, gives an empty byte array.
    Q_INVOKABLE QJSValue fromBase64(const QJSValue &base64) const;
    Q_INVOKABLE QJSValue fromHex(const QJSValue &hex) const;
    Q_INVOKABLE QJSValue fromPercentEncoding(const QJSValue &data) const;
    // A string's UTF-8 encoding, or the bytes of a buffer object (or a view
    // onto one) that keeps them in an array property "_bytes" of "byteLength"
    // elements; empty for anything else.
    Q_INVOKABLE QJSValue fromJsBuffer(const QJSValue &data) const;
    Q_INVOKABLE QJSValue number(int n, int base) const;
    Q_INVOKABLE QJSValue number(int n) const;
    Q_INVOKABLE QJSValue number(uint n, int base) const;
    Q_INVOKABLE QJSValue number(uint n) const;
    Q_INVOKABLE QJSValue number(qlonglong n, int base) const;
    Q_INVOKABLE QJSValue number(qlonglong n) const;
    Q_INVOKABLE QJSValue number(qulonglong n, int base) const;
    Q_INVOKABLE QJSValue number(qulonglong n) const;
    // Every double's exact decimal form ends within this many fraction
    // digits; a larger precision is refused (logged, an empty array), as Qt
    // would spend minutes on it.
    static constexpr int MaxPrecision = 1074;
    Q_INVOKABLE QJSValue number(double n, char f, int prec) const;
    Q_INVOKABLE QJSValue number(double n, char f) const;
    Q_INVOKABLE QJSValue number(double n) const;

private:
    // QByteArray::number in base; an empty array (logged) for a base other
    // than 2 to 36, with which Qt writes past its buffer.
    template <typename Integer>
    QJSValue numberIn(Integer n, int base) const;

    QJSEngine *m_engine;
};

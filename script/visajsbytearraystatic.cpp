/*
 * Makes new byte arrays for scripts: empty ones, decoded ones, copies of script buffers and
 * numbers written as text. Input is first reduced to a QByteArray by arrayBytes() or
 * bufferBytes(), and every result leaves through VisaJsByteArray::wrap(), which ties it to the
 * engine and its memory count. Refused or unusable input gives an empty array, not a script error.
 */
#include "script/visajsbytearraystatic.h"

#include "script/visajsbytearray.h"

#include <QByteArray>
#include <QDebug>
#include <QJSEngine>

namespace {

// The bytes of a byte-array object; empty for any other value.
QByteArray arrayBytes(const QJSValue &value)
{
    const VisaJsByteArray *array = VisaJsByteArray::fromScriptValue(value);
    return array ? array->bytes() : QByteArray();
}

// Scripts build binary data in buffer objects (or views onto them) that keep
// the bytes in an ordinary array "_bytes" beside "byteLength".
QByteArray bufferBytes(const QJSValue &data)
{
    if (data.isString()) {
        return data.toString().toUtf8();
    }
    // The isObject() test comes first, so that numbers, null and undefined end here before a
    // property is read.
    if (!data.isObject() || !data.hasProperty(QStringLiteral("byteLength"))) {
        return QByteArray();
    }
    QJSValue buffer = data.property(QStringLiteral("buffer"));
    // A view names its storage in "buffer"; an object without that property is the storage itself.
    // Both the elements and the length are then read from the storage.
    if (buffer.isUndefined()) {
        buffer = data;
    }
    const QJSValue elements = buffer.property(QStringLiteral("_bytes"));
    if (!elements.isArray()) {
        return QByteArray();
    }
    const int length = buffer.property(QStringLiteral("byteLength")).toInt();
    // A negative length is none (Qt would take it for a huge reservation).
    if (length <= 0) {
        return QByteArray();
    }
    // Checked before the reservation, since byteLength is a number the script supplies and need
    // not match the elements present.
    if (length > VisaJsByteArray::MaxBytes) {
        qWarning() << "fromJsBuffer refused: an array of" << length << "bytes, more than"
                   << VisaJsByteArray::MaxBytes;
        return QByteArray();
    }
    QByteArray bytes;
    bytes.reserve(length);
    // Each element keeps its low 8 bits: 255 and -1 both give the byte FF, and 256 gives 00.
    for (int i = 0; i < length; ++i) {
        // Elements past the end of the array are undefined and give 0.
        bytes.append(char(quint8(elements.property(quint32(i)).toInt())));
    }
    return bytes;
}

}  // namespace

VisaJsByteArrayStatic::VisaJsByteArrayStatic(QJSEngine *engine) : m_engine(engine) {}

template <typename Integer>
QJSValue VisaJsByteArrayStatic::numberIn(Integer n, int base) const
{
    // QByteArray::number() requires a base in this range, as digits run from 0 to 9 and then a to
    // z. In base 16, 255 becomes "ff".
    if (base < 2 || base > 36) {
        qWarning() << "number refused: base" << base << "is not 2 to 36";
        return VisaJsByteArray::wrap(m_engine, QByteArray());
    }
    // n keeps its own type, which selects the matching Qt overload, so large unsigned and 64-bit
    // values are not narrowed on the way.
    return VisaJsByteArray::wrap(m_engine, QByteArray::number(n, base));
}

QJSValue VisaJsByteArrayStatic::createByteArray() const
{
    return VisaJsByteArray::wrap(m_engine, QByteArray());
}

QJSValue VisaJsByteArrayStatic::fromBase64(const QJSValue &base64) const
{
    // Takes a byte-array object only: a plain script string has no bytes for arrayBytes() and
    // decodes to an empty array.
    return VisaJsByteArray::wrap(m_engine, QByteArray::fromBase64(arrayBytes(base64)));
}

QJSValue VisaJsByteArrayStatic::fromHex(const QJSValue &hex) const
{
    return VisaJsByteArray::wrap(m_engine, QByteArray::fromHex(arrayBytes(hex)));
}

QJSValue VisaJsByteArrayStatic::fromPercentEncoding(const QJSValue &data) const
{
    return VisaJsByteArray::wrap(m_engine, QByteArray::fromPercentEncoding(arrayBytes(data), '%'));
}

QJSValue VisaJsByteArrayStatic::fromJsBuffer(const QJSValue &data) const
{
    return VisaJsByteArray::wrap(m_engine, bufferBytes(data));
}

QJSValue VisaJsByteArrayStatic::number(int n, int base) const
{
    // The integer overloads differ only in the type of n; they meet in numberIn(), so the base
    // check is in one place.
    return numberIn(n, base);
}

QJSValue VisaJsByteArrayStatic::number(int n) const
{
    // The type of n selects the two-argument overload, so each short form reaches the long form of
    // its own type.
    return number(n, 10);
}

QJSValue VisaJsByteArrayStatic::number(uint n, int base) const
{
    return numberIn(n, base);
}

QJSValue VisaJsByteArrayStatic::number(uint n) const
{
    return number(n, 10);
}

QJSValue VisaJsByteArrayStatic::number(qlonglong n, int base) const
{
    return numberIn(n, base);
}

QJSValue VisaJsByteArrayStatic::number(qlonglong n) const
{
    return number(n, 10);
}

QJSValue VisaJsByteArrayStatic::number(qulonglong n, int base) const
{
    return numberIn(n, base);
}

QJSValue VisaJsByteArrayStatic::number(qulonglong n) const
{
    return number(n, 10);
}

QJSValue VisaJsByteArrayStatic::number(double n, char f, int prec) const
{
    // The precision sets how many digits Qt writes, and so how much it allocates; the limit is
    // tested before the conversion.
    if (prec > MaxPrecision) {
        qWarning() << "number refused: precision" << prec << "is more than" << MaxPrecision;
        return VisaJsByteArray::wrap(m_engine, QByteArray());
    }
    return VisaJsByteArray::wrap(m_engine, QByteArray::number(n, f, prec));
}

QJSValue VisaJsByteArrayStatic::number(double n, char f) const
{
    // Six is also Qt's default precision. It counts decimals for 'e' and 'f' but significant
    // digits for 'g'.
    return number(n, f, 6);
}

QJSValue VisaJsByteArrayStatic::number(double n) const
{
    // 'g' picks the shorter of plain and exponent notation: 0.5 gives "0.5", and 1234567 gives
    // "1.23457e+06" at six digits.
    return number(n, 'g');
}

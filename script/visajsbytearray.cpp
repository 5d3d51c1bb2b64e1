/*
 * Gives scripts a mutable byte array built on QByteArray. Members that take a script value turn it
 * into bytes with bytesOf(); those that may grow the array then ask mayGrowTo(), and in-place
 * edits run inside changeBytes(), which keeps the engine's memory count in step. Members that
 * yield a new array go through wrapped() to wrap(), where the result's buffer is counted. The
 * conversions to numbers and text only read the bytes.
 */
#include "script/visajsbytearray.h"

#include "script/boundedscriptengine.h"
#include "visa/binaryblock.h"
#include "visa/definiteblock.h"

#include <QDebug>
#include <QJSEngine>

// Does not count the buffer with the bounded engine: wrap() has called hold() before it constructs
// the object. An object made directly would hold bytes missing from the sum.
VisaJsByteArray::VisaJsByteArray(const QByteArray &bytes, QJSEngine *engine)
    : QObject(engine), m_bytes(bytes), m_engine(engine), m_bounds(BoundedScriptEngine::of(engine))
{
}

const QByteArray &VisaJsByteArray::bytes() const
{
    return m_bytes;
}

QJSValue VisaJsByteArray::wrap(QJSEngine *engine, const QByteArray &bytes)
{
    BoundedScriptEngine *bounds = BoundedScriptEngine::of(engine);
    // Asked before the object exists, so a refused buffer is never stored in it. The script still
    // gets a valid, empty array, and the engine has by then been interrupted.
    const bool held = !bounds || bounds->hold(bytes);
    return engine->newQObject(new VisaJsByteArray(held ? bytes : QByteArray(), engine));
}

VisaJsByteArray *VisaJsByteArray::fromScriptValue(const QJSValue &value)
{
    return qobject_cast<VisaJsByteArray *>(value.toQObject());
}

bool VisaJsByteArray::bytesOf(const QJSValue &value, const char *failureMessage, QByteArray *bytes)
{
    // The output is an implicitly shared copy, so it keeps the old contents even when the caller
    // goes on to change the same array, as in a.append(a). As a number, 300 gives the single byte
    // 44 (300 - 256).
    if (const VisaJsByteArray *array = fromScriptValue(value)) {
        *bytes = array->m_bytes;
    } else if (value.isString()) {
        *bytes = value.toString().toUtf8();
    } else if (value.isNumber()) {
        *bytes = QByteArray(1, char(quint8(value.toUInt())));
    } else {
        qDebug() << failureMessage;
        return false;
    }
    return true;
}

bool VisaJsByteArray::withinLimit(qint64 size, const char *member)
{
    if (size <= MaxBytes)
        return true;
    qWarning() << member << "refused: an array of" << size << "bytes, more than" << MaxBytes;
    return false;
}

bool VisaJsByteArray::mayGrowTo(qint64 capacity, const char *member)
{
    if (!withinLimit(capacity, member))
        return false;
    // A plain engine keeps no sum, so there the size limit is the only one.
    if (!m_bounds)
        return true;
    // A buffer of its own grows where it is; one shared with another array
    // stays for that one, and this array takes a new buffer.
    const qint64 more =
        m_bytes.isDetached() ? qMax<qint64>(0, capacity - m_bytes.capacity()) : capacity;
    // An unshared buffer with a capacity of 100 that must reach 150 asks for 50 more; a shared one
    // asks for the full 150, because the old buffer stays in use elsewhere.
    return m_bounds->mayHold(more);
}

template <typename Edit>
void VisaJsByteArray::changeBytes(Edit edit)
{
    if (!m_bounds) {
        edit();
        return;
    }
    // Must come before the edit: the engine finds the buffer by its address, and the edit may move
    // or free it.
    m_bounds->release(m_bytes);
    edit();
    // Counts the capacity as it is now, which may exceed what mayGrowTo() asked for when Qt
    // reserves extra room. The result is not needed here, since a refusal has already stopped the
    // scripts.
    m_bounds->hold(m_bytes);
}

QJSValue VisaJsByteArray::wrapped(const QByteArray &bytes) const
{
    return wrap(m_engine, bytes);
}

void VisaJsByteArray::append(const QJSValue &v)
{
    QByteArray bytes;
    // Sizes are added as 64-bit values, so two large arrays cannot overflow int before the limit
    // is tested.
    if (bytesOf(v, "Faile to append QJSValue", &bytes) &&
        mayGrowTo(qint64(m_bytes.size()) + bytes.size(), "append")) {
        changeBytes([&] { m_bytes.append(bytes); });
    }
}

QString VisaJsByteArray::at(int i) const
{
    // An index outside the array gives a null string instead of reaching QByteArray::at(), which
    // requires a valid one.
    if (i < 0 || i >= m_bytes.size()) {
        return QString();
    }
    // The byte widened as a signed char, the way scripts have always read it:
    // 0x80 to 0xFF come out as U+FF80 to U+FFFF.
    return QString(QChar(ushort(qint16(qint8(m_bytes.at(i))))));
}

void VisaJsByteArray::chop(int n)
{
    // An n of the array's size or more leaves it empty; zero or a negative n removes nothing.
    changeBytes([&] { m_bytes.chop(n); });
}

void VisaJsByteArray::clear()
{
    changeBytes([&] { m_bytes.clear(); });
}

bool VisaJsByteArray::blockArrivedWhole() const
{
    return DefiniteBlock::arrivedWhole(m_bytes);
}

bool VisaJsByteArray::contains(const QString &s) const
{
    // The text is compared as UTF-8, so a non-ASCII character matches its sequence of several
    // bytes: "é" looks for C3 A9.
    return m_bytes.contains(s.toUtf8());
}

int VisaJsByteArray::count() const
{
    return m_bytes.size();
}

bool VisaJsByteArray::endsWith(const QString &s) const
{
    return m_bytes.endsWith(s.toUtf8());
}

int VisaJsByteArray::indexOf(char c, int from) const
{
    return m_bytes.indexOf(c, from);
}

int VisaJsByteArray::indexOf(char c) const
{
    return indexOf(c, 0);
}

void VisaJsByteArray::insert(int i, const QJSValue &v)
{
    QByteArray bytes;
    if (!bytesOf(v, "Faile to insert QJSValue", &bytes))
        return;
    // Inserting past the end pads with spaces up to i; Qt ignores a negative
    // i and an empty insertion.
    const qint64 size =
        i < 0 || bytes.isEmpty() ? m_bytes.size() : qMax<qint64>(m_bytes.size(), i) + bytes.size();
    if (mayGrowTo(size, "insert"))
        changeBytes([&] { m_bytes.insert(i, bytes); });
}

bool VisaJsByteArray::isEmpty() const
{
    return m_bytes.isEmpty();
}

// Narrower than isEmpty(): a null array is also empty, but an empty one need not be null. After
// clear() both are true.
bool VisaJsByteArray::isNull() const
{
    return m_bytes.isNull();
}

int VisaJsByteArray::lastIndexOf(const QJSValue &v, int from) const
{
    QByteArray bytes;
    if (!bytesOf(v, "Failed to lastIndexOf QJSValue", &bytes)) {
        // The same answer as for bytes that do not occur, so a script cannot tell the two apart
        // except by the log.
        return -1;
    }
    return m_bytes.lastIndexOf(bytes, from);
}

int VisaJsByteArray::lastIndexOf(const QJSValue &v) const
{
    // A start of -1 makes Qt search backwards from the end.
    return lastIndexOf(v, -1);
}

QJSValue VisaJsByteArray::left(int len) const
{
    // When len covers the whole array, the result shares this buffer and the engine counts it
    // once.
    return wrapped(m_bytes.left(len));
}

QJSValue VisaJsByteArray::leftJustified(int w, char fill, bool trun) const
{
    // Checked before Qt allocates anything, since w is the length of a padded result. A width
    // below the current size adds no padding, and shortens the array only when trun is true.
    if (!withinLimit(w, "leftJustified"))
        return wrapped(QByteArray());
    // Qt's padding arithmetic overflows for widths near the lowest int; a
    // negative width pads nothing.
    return wrapped(m_bytes.leftJustified(qMax(w, 0), fill, trun));
}

QJSValue VisaJsByteArray::leftJustified(int w, char fill) const
{
    return leftJustified(w, fill, false);
}

QJSValue VisaJsByteArray::leftJustified(int w) const
{
    return leftJustified(w, ' ');
}

int VisaJsByteArray::length() const
{
    return m_bytes.size();
}

QJSValue VisaJsByteArray::mid(int pos, int l) const
{
    // A negative l means everything from pos to the end, which the one-argument form relies on.
    return wrapped(m_bytes.mid(pos, l));
}

QJSValue VisaJsByteArray::mid(int pos) const
{
    return mid(pos, -1);
}

void VisaJsByteArray::prepend(const QJSValue &v)
{
    QByteArray bytes;
    // Needs the same room as append(): the sum of both sizes, wherever the new bytes go.
    if (bytesOf(v, "Faile to prepend QJSValue", &bytes) &&
        mayGrowTo(qint64(m_bytes.size()) + bytes.size(), "prepend")) {
        changeBytes([&] { m_bytes.prepend(bytes); });
    }
}

void VisaJsByteArray::push_back(const QJSValue &v)
{
    append(v);
}

void VisaJsByteArray::push_front(const QJSValue &v)
{
    prepend(v);
}

void VisaJsByteArray::remove(int pos, int len)
{
    // Qt cuts off a len that reaches past the end and ignores a pos outside the array.
    changeBytes([&] { m_bytes.remove(pos, len); });
}

QJSValue VisaJsByteArray::repeated(int times) const
{
    // Multiplied in 64 bits: 65536 bytes repeated 65536 times make 4294967296, which would wrap to
    // 0 in 32 bits and pass the check. A negative count is taken as 0.
    if (!withinLimit(qint64(m_bytes.size()) * qMax(times, 0), "repeated"))
        return wrapped(QByteArray());
    return wrapped(m_bytes.repeated(times));
}

// Asks for at least the current length, because the buffer must go on holding the contents even
// when size is smaller.
void VisaJsByteArray::reserve(int size)
{
    // Qt takes a negative size for a huge one; there is nothing to reserve.
    if (size > 0 && mayGrowTo(qMax(size, m_bytes.size()), "reserve"))
        changeBytes([&] { m_bytes.reserve(size); });
}

// Checks growth only; shrinking asks for no more than the bytes that remain.
void VisaJsByteArray::resize(int size)
{
    // Qt makes a negative size an empty array.
    if (mayGrowTo(qMax(size, 0), "resize"))
        changeBytes([&] { m_bytes.resize(size); });
}

QJSValue VisaJsByteArray::right(int len) const
{
    return wrapped(m_bytes.right(len));
}

QJSValue VisaJsByteArray::rightJustified(int w, char fill, bool trun) const
{
    if (!withinLimit(w, "rightJustified"))
        return wrapped(QByteArray());
    // Qt's padding arithmetic overflows for widths near the lowest int; a
    // negative width pads nothing.
    return wrapped(m_bytes.rightJustified(qMax(w, 0), fill, trun));
}

QJSValue VisaJsByteArray::rightJustified(int w, char fill) const
{
    return rightJustified(w, fill, false);
}

QJSValue VisaJsByteArray::rightJustified(int w) const
{
    return rightJustified(w, ' ');
}

QJSValue VisaJsByteArray::simplified() const
{
    // Strips both ends and turns each inner run of whitespace into one space: "  a \t b " becomes
    // "a b".
    return wrapped(m_bytes.simplified());
}

int VisaJsByteArray::size() const
{
    return m_bytes.size();
}

void VisaJsByteArray::squeeze()
{
    // Gives back unused capacity. As the engine counts capacity, not length, this can lower its
    // sum while the contents stay the same.
    changeBytes([&] { m_bytes.squeeze(); });
}

bool VisaJsByteArray::startsWith(const QString &s) const
{
    return m_bytes.startsWith(s.toUtf8());
}

QJSValue VisaJsByteArray::toBase64() const
{
    return wrapped(m_bytes.toBase64());
}

double VisaJsByteArray::toDouble() const
{
    // Text that is not entirely a number gives 0, as in the other numeric conversions here; no
    // success flag reaches the script.
    return m_bytes.toDouble();
}

float VisaJsByteArray::toFloat() const
{
    return m_bytes.toFloat();
}

QJSValue VisaJsByteArray::toHex() const
{
    // Two digits for each byte, so the result is twice as long. The engine is asked only in
    // wrapped(), once the text exists.
    return wrapped(m_bytes.toHex());
}

int VisaJsByteArray::toInt(int base) const
{
    // Base 0 lets Qt choose by prefix: "0x1F" is read as hexadecimal and gives 31.
    return m_bytes.toInt(nullptr, base);
}

int VisaJsByteArray::toInt() const
{
    return toInt(10);
}

qint32 VisaJsByteArray::toLong(int base) const
{
    // Uses toInt() because QByteArray::toLong() returns a C++ long, which has 64 bits on some
    // platforms.
    return m_bytes.toInt(nullptr, base);
}

qint32 VisaJsByteArray::toLong() const
{
    return toLong(10);
}

qlonglong VisaJsByteArray::toLongLong(int base) const
{
    return m_bytes.toLongLong(nullptr, base);
}

qlonglong VisaJsByteArray::toLongLong() const
{
    return toLongLong(10);
}

QJSValue VisaJsByteArray::toLower() const
{
    return wrapped(m_bytes.toLower());
}

QJSValue VisaJsByteArray::toPercentEncoding() const
{
    // With both lists empty, Qt's default applies: letters, digits and - . _ ~ stay, and other
    // bytes are encoded, a space as %20.
    return wrapped(m_bytes.toPercentEncoding(QByteArray(), QByteArray(), '%'));
}

short VisaJsByteArray::toShort(int base) const
{
    // A value outside the type's range gives 0 and is not cut down: "40000" is 0 here but 40000 in
    // toUShort().
    return m_bytes.toShort(nullptr, base);
}

short VisaJsByteArray::toShort() const
{
    return toShort(10);
}

uint VisaJsByteArray::toUInt(int base) const
{
    return m_bytes.toUInt(nullptr, base);
}

uint VisaJsByteArray::toUInt() const
{
    return toUInt(10);
}

quint32 VisaJsByteArray::toULong(int base) const
{
    // toUInt() keeps this at 32 bits, for the same reason as in toLong().
    return m_bytes.toUInt(nullptr, base);
}

quint32 VisaJsByteArray::toULong() const
{
    return toULong(10);
}

qulonglong VisaJsByteArray::toULongLong(int base) const
{
    return m_bytes.toULongLong(nullptr, base);
}

qulonglong VisaJsByteArray::toULongLong() const
{
    return toULongLong(10);
}

ushort VisaJsByteArray::toUShort(int base) const
{
    return m_bytes.toUShort(nullptr, base);
}

ushort VisaJsByteArray::toUShort() const
{
    return toUShort(10);
}

QJSValue VisaJsByteArray::toUpper() const
{
    return wrapped(m_bytes.toUpper());
}

QJSValue VisaJsByteArray::trimmed() const
{
    return wrapped(m_bytes.trimmed());
}

void VisaJsByteArray::truncate(int pos)
{
    // A pos at or past the end leaves the contents as they are.
    changeBytes([&] { m_bytes.truncate(pos); });
}

QJSValue VisaJsByteArray::toQString() const
{
    // Yields a plain script string, so nothing is added to the engine's sum of byte arrays.
    return QJSValue(BinaryBlock::toText(m_bytes));
}

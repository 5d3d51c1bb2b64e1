#pragma once

#include <QByteArray>
#include <QJSValue>
#include <QObject>
#include <QString>

class BoundedScriptEngine;
class QJSEngine;

// The byte array that driver scripts receive and return: DSO answers, setups
// and screenshots cross between host and script in this form, since script
// strings cannot carry binary data faithfully. Mutable: the in-place members
// change it for every script reference. Its Qt parent is its engine, so the
// garbage collector never takes it; it goes with the engine at the end of the
// request, and lives on that engine's thread only. In a bounded engine the
// buffer it holds counts towards the sum that the engine allows its arrays
// (once, however many arrays share it).
class VisaJsByteArray : public QObject
{
    Q_OBJECT

public:
    // The largest array a member makes or reserves room for, as large as the
    // largest answer a device read takes. A member that would go past it
    // leaves the array unchanged (or returns an empty new one) and logs the
    // refusal: only a runaway script asks for more, and the allocation would
    // end the process.
    static constexpr qint64 MaxBytes = 256 * 1024 * 1024;

    // Copies bytes (implicitly shared: changing the object never changes the
    // caller's array).
    VisaJsByteArray(const QByteArray &bytes, QJSEngine *engine);

    // The value, for the host.
    const QByteArray &bytes() const;

    // A new object holding bytes, owned by engine, as a script value; an
    // empty one when a bounded engine refuses to hold the bytes.
    static QJSValue wrap(QJSEngine *engine, const QByteArray &bytes);
    // The object behind a script value, or nullptr when it is none.
    static VisaJsByteArray *fromScriptValue(const QJSValue &value);

    // Members taking a script value use its bytes: a byte array's bytes, a
    // string's UTF-8 encoding, or for a number the single byte of its low 8
    // bits. Any other value changes nothing and is logged; so does a missing
    // one, which the script engine would otherwise raise as an error. Members
    // that yield a byte array return a new object and leave this one unchanged.
    Q_INVOKABLE void append(const QJSValue &v = QJSValue());
    Q_INVOKABLE QString at(int i) const;
    Q_INVOKABLE void chop(int n);
    Q_INVOKABLE void clear();
    // False, logged with the sizes, when the array begins with the header of
    // a definite-length block and ends before the data it announces; true for
    // every other array, text included (DefiniteBlock::arrivedWhole).
    Q_INVOKABLE bool blockArrivedWhole() const;
    Q_INVOKABLE bool contains(const QString &s) const;
    Q_INVOKABLE int count() const;
    Q_INVOKABLE bool endsWith(const QString &s) const;
    Q_INVOKABLE int indexOf(char c, int from) const;
    Q_INVOKABLE int indexOf(char c) const;
    Q_INVOKABLE void insert(int i, const QJSValue &v = QJSValue());
    Q_INVOKABLE bool isEmpty() const;
    Q_INVOKABLE bool isNull() const;
    Q_INVOKABLE int lastIndexOf(const QJSValue &v, int from) const;
    Q_INVOKABLE int lastIndexOf(const QJSValue &v) const;
    Q_INVOKABLE QJSValue left(int len) const;
    Q_INVOKABLE QJSValue leftJustified(int w, char fill, bool trun) const;
    Q_INVOKABLE QJSValue leftJustified(int w, char fill) const;
    Q_INVOKABLE QJSValue leftJustified(int w) const;
    Q_INVOKABLE int length() const;
    Q_INVOKABLE QJSValue mid(int pos, int l) const;
    Q_INVOKABLE QJSValue mid(int pos) const;
    Q_INVOKABLE void prepend(const QJSValue &v = QJSValue());
    Q_INVOKABLE void push_back(const QJSValue &v = QJSValue());
    Q_INVOKABLE void push_front(const QJSValue &v = QJSValue());
    Q_INVOKABLE void remove(int pos, int len);
    Q_INVOKABLE QJSValue repeated(int times) const;
    Q_INVOKABLE void reserve(int size);
    Q_INVOKABLE void resize(int size);
    Q_INVOKABLE QJSValue right(int len) const;
    Q_INVOKABLE QJSValue rightJustified(int w, char fill, bool trun) const;
    Q_INVOKABLE QJSValue rightJustified(int w, char fill) const;
    Q_INVOKABLE QJSValue rightJustified(int w) const;
    Q_INVOKABLE QJSValue simplified() const;
    Q_INVOKABLE int size() const;
    Q_INVOKABLE void squeeze();
    Q_INVOKABLE bool startsWith(const QString &s) const;
    Q_INVOKABLE QJSValue toBase64() const;
    Q_INVOKABLE double toDouble() const;
    Q_INVOKABLE float toFloat() const;
    Q_INVOKABLE QJSValue toHex() const;
    Q_INVOKABLE int toInt(int base) const;
    Q_INVOKABLE int toInt() const;
    // 32 bits on every platform, as the scripts expect.
    Q_INVOKABLE qint32 toLong(int base) const;
    Q_INVOKABLE qint32 toLong() const;
    Q_INVOKABLE qlonglong toLongLong(int base) const;
    Q_INVOKABLE qlonglong toLongLong() const;
    Q_INVOKABLE QJSValue toLower() const;
    Q_INVOKABLE QJSValue toPercentEncoding() const;
    Q_INVOKABLE short toShort(int base) const;
    Q_INVOKABLE short toShort() const;
    Q_INVOKABLE uint toUInt(int base) const;
    Q_INVOKABLE uint toUInt() const;
    Q_INVOKABLE quint32 toULong(int base) const;
    Q_INVOKABLE quint32 toULong() const;
    Q_INVOKABLE qulonglong toULongLong(int base) const;
    Q_INVOKABLE qulonglong toULongLong() const;
    Q_INVOKABLE ushort toUShort(int base) const;
    Q_INVOKABLE ushort toUShort() const;
    Q_INVOKABLE QJSValue toUpper() const;
    Q_INVOKABLE QJSValue trimmed() const;
    Q_INVOKABLE void truncate(int pos);
    // The bytes up to the first NUL byte, decoded as UTF-8.
    Q_INVOKABLE QJSValue toQString() const;

private:
    // The bytes of a script value by the rule above; logs failureMessage and
    // returns false for a value that has none.
    static bool bytesOf(const QJSValue &value, const char *failureMessage, QByteArray *bytes);
    // Whether member may make an array of size bytes; logs the refusal when not.
    static bool withinLimit(qint64 size, const char *member);
    // Whether member may make this array need a buffer of capacity bytes,
    // also within the bounded engine's sum of what its arrays hold.
    bool mayGrowTo(qint64 capacity, const char *member);
    // Runs edit, an in-place change of the bytes, and has the bounded engine
    // count the buffer they hold afterwards instead of the one before.
    // Shrinking members are not asked beforehand: they need no more than a
    // copy of the array when it was shared, which is counted afterwards.
    template <typename Edit>
    void changeBytes(Edit edit);
    QJSValue wrapped(const QByteArray &bytes) const;

    QByteArray m_bytes;
    QJSEngine *m_engine;
    BoundedScriptEngine *m_bounds;
};

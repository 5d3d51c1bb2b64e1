// The members of the script byte array, called in any order with any
// arguments a script can pass (byte arrays, strings, numbers, other values;
// every int). Its three sizes always agree, and the encodings it offers
// decode back to its bytes through the script global QByteArray.
//
// Each array stays within VisaJsByteArray::MaxBytes, but all arrays of a
// request live until its engine goes, and nothing bounds their sum: an input
// stops once the arrays its steps may have made add up to 512 MiB, below the
// fuzzer's memory limit and within its time limit on a busy machine. The
// encodings work byte by byte, so their round trips are checked on arrays of
// up to 1 MiB only: beyond that a check costs seconds and shows nothing new.

#include "fuzz/fuzzsupport.h"
#include "script/visajsbytearray.h"
#include "script/visajsbytearraystatic.h"

#include <QJSEngine>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QByteArray bytesOf(const QJSValue &value)
{
    const VisaJsByteArray *array = VisaJsByteArray::fromScriptValue(value);
    require(array != nullptr);
    return array->bytes();
}

int anyInt(FuzzedDataProvider &input)
{
    return input.ConsumeBool() ? input.ConsumeIntegralInRange(-4, 300)
                               : input.ConsumeIntegral<int>();
}

// A script value of any of the kinds the members take.
QJSValue anyValue(FuzzedDataProvider &input, QJSEngine &engine, const QJSValue &self)
{
    switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return self;
        case 1:
            return VisaJsByteArray::wrap(
                &engine, QByteArray::fromStdString(input.ConsumeRandomLengthString(16)));
        case 2:
            return QJSValue(QString::fromStdString(input.ConsumeRandomLengthString(16)));
        case 3:
            return QJSValue(input.ConsumeFloatingPoint<double>());
        case 4:
            return QJSValue(input.ConsumeBool());
        default:
            return QJSValue();
    }
}

// An object as scripts build binary data: "byteLength" and an array "_bytes",
// itself or behind "buffer".
QJSValue anyBuffer(FuzzedDataProvider &input, QJSEngine &engine)
{
    QJSValue buffer = engine.newObject();
    buffer.setProperty(QStringLiteral("byteLength"), input.ConsumeIntegralInRange(-2, 64));
    const int elements = input.ConsumeIntegralInRange(0, 8);
    QJSValue array = engine.newArray(uint(elements));
    for (int i = 0; i < elements; ++i)
        array.setProperty(quint32(i), input.ConsumeIntegral<int>());
    buffer.setProperty(QStringLiteral("_bytes"), array);
    if (!input.ConsumeBool())
        return buffer;
    QJSValue view = engine.newObject();
    view.setProperty(QStringLiteral("byteLength"), 0);
    view.setProperty(QStringLiteral("buffer"), buffer);
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    QJSEngine engine;
    VisaJsByteArrayStatic factory(&engine);
    QJSValue current = factory.createByteArray();
    qint64 held = 0;
    constexpr qint64 MaxHeld = qint64(512) << 20;
    constexpr int MaxRoundTripBytes = 1 << 20;
    for (int step = 0; step < 32 && input.remaining_bytes() > 0 && held < MaxHeld; ++step) {
        VisaJsByteArray &a = *VisaJsByteArray::fromScriptValue(current);
        QJSValue result;
        switch (input.ConsumeIntegralInRange(0, 40)) {
            case 0:
                a.append(anyValue(input, engine, current));
                break;
            case 1:
                a.prepend(anyValue(input, engine, current));
                break;
            case 2:
                a.push_back(anyValue(input, engine, current));
                break;
            case 3:
                a.push_front(anyValue(input, engine, current));
                break;
            case 4: {
                const int i = anyInt(input);
                a.insert(i, anyValue(input, engine, current));
                break;
            }
            case 5:
                a.at(anyInt(input));
                break;
            case 6:
                a.chop(anyInt(input));
                break;
            case 7:
                a.clear();
                break;
            case 8:
                a.contains(QString::fromStdString(input.ConsumeRandomLengthString(8)));
                break;
            case 9:
                a.endsWith(QString::fromStdString(input.ConsumeRandomLengthString(8)));
                break;
            case 10: {
                const char c = input.ConsumeIntegral<char>();
                a.indexOf(c, anyInt(input));
                break;
            }
            case 11: {
                const QJSValue v = anyValue(input, engine, current);
                a.lastIndexOf(v, anyInt(input));
                break;
            }
            case 12:
                result = a.left(anyInt(input));
                break;
            case 13: {
                const int w = anyInt(input);
                const char fill = input.ConsumeIntegral<char>();
                result = a.leftJustified(w, fill, input.ConsumeBool());
                break;
            }
            case 14: {
                const int w = anyInt(input);
                const char fill = input.ConsumeIntegral<char>();
                result = a.rightJustified(w, fill, input.ConsumeBool());
                break;
            }
            case 15: {
                const int pos = anyInt(input);
                result = a.mid(pos, anyInt(input));
                break;
            }
            case 16: {
                const int pos = anyInt(input);
                a.remove(pos, anyInt(input));
                break;
            }
            case 17:
                result = a.repeated(anyInt(input));
                break;
            case 18:
                a.reserve(anyInt(input));
                break;
            case 19:
                a.resize(anyInt(input));
                break;
            case 20:
                result = a.right(anyInt(input));
                break;
            case 21:
                result = a.simplified();
                break;
            case 22:
                a.squeeze();
                break;
            case 23:
                a.startsWith(QString::fromStdString(input.ConsumeRandomLengthString(8)));
                break;
            case 24:
                require(a.size() > MaxRoundTripBytes ||
                        bytesOf(factory.fromBase64(a.toBase64())) == a.bytes());
                break;
            case 25:
                require(a.size() > MaxRoundTripBytes ||
                        bytesOf(factory.fromHex(a.toHex())) == a.bytes());
                break;
            case 26:
                require(a.size() > MaxRoundTripBytes ||
                        bytesOf(factory.fromPercentEncoding(a.toPercentEncoding())) == a.bytes());
                break;
            case 27:
                a.toDouble();
                a.toFloat();
                break;
            case 28: {
                const int base = anyInt(input);
                a.toInt(base), a.toLong(base), a.toLongLong(base), a.toShort(base);
                a.toUInt(base), a.toULong(base), a.toULongLong(base), a.toUShort(base);
                break;
            }
            case 29:
                result = a.toLower();
                break;
            case 30:
                result = a.toUpper();
                break;
            case 31:
                result = a.trimmed();
                break;
            case 32:
                a.truncate(anyInt(input));
                break;
            case 33:
                a.toQString();
                break;
            case 34:
                result = factory.fromJsBuffer(anyBuffer(input, engine));
                break;
            case 35:
                result = factory.fromBase64(anyValue(input, engine, current));
                break;
            case 36:
                result = factory.fromHex(anyValue(input, engine, current));
                break;
            case 37:
                result = factory.fromPercentEncoding(anyValue(input, engine, current));
                break;
            case 38: {
                const qlonglong n = input.ConsumeIntegral<qlonglong>();
                result = factory.number(n, anyInt(input));
                break;
            }
            case 39: {
                const double n = input.ConsumeFloatingPoint<double>();
                const char format = input.ConsumeIntegral<char>();
                result = factory.number(n, format, anyInt(input));
                break;
            }
            default:
                a.isEmpty(), a.isNull();
                break;
        }
        require(a.count() == a.bytes().size() && a.length() == a.count() && a.size() == a.count());
        // A step leaves at most four times the array in new objects (its
        // percent encoding and that decoded), and its result.
        held += 4 * qint64(a.bytes().capacity());
        if (const VisaJsByteArray *made = VisaJsByteArray::fromScriptValue(result))
            held += made->bytes().capacity();
        if (!result.isUndefined() && input.ConsumeBool())
            current = result;
    }
    return 0;
}

/*
 * Runs short scripts against a byte array object and its factory, then checks the bytes, values,
 * object identity and log lines they leave behind. In the table-driven tests a `_data` slot
 * supplies rows and its partner slot passes each script to runScript. That helper builds a new
 * engine, evaluates the text and copies the findings into a ScriptOutcome, so the checks never
 * touch an object whose engine is gone. The tables are split by what a call yields: a changed `a`,
 * a plain value, a new array, or an array from the factory. Two further tests drive their own
 * engine to check aliasing and object lifetime.
 */
#include "script/visajsbytearray.h"
#include "script/visajsbytearraystatic.h"
#include "tests/common/logcapture.h"

#include <QJSEngine>
#include <QPointer>
#include <QTest>

// The byte array and the QByteArray factory as driver scripts use them: every
// case runs as script text in a real engine, with `a` a byte array handed in by
// the host and `QByteArray` the factory.
class TestVisaJsByteArray : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: `inPlaceMembers_data` runs first, then
    // `inPlaceMembers` once for each row. Renaming one without the other leaves the test with no
    // data to fetch.
    void inPlaceMembers_data();
    void inPlaceMembers();
    void scalarResults_data();
    void scalarResults();
    void newObjects_data();
    void newObjects();
    void factory_data();
    void factory();
    void wrappedCopyLeavesHostIntact();
    void objectsLiveWithTheirEngine();
};

namespace {

// What one script left behind, copied out before its engine goes.
struct ScriptOutcome
{
    QString result;          // "<kind> <text>", or "error <message>"
    QByteArray resultBytes;  // when the result is a byte array
    bool resultIsArray = false;
    // Equal bytes cannot tell a copy from the original, so identity is recorded on its own.
    bool resultIsA = false;  // the result is the object `a` itself
    // Read after the script has run, so changes made in place show here.
    QByteArray bytesOfA;
    QStringList log;
};

// Puts the kind in front of the text so that a number and a string with the same characters
// differ: the digit 5 read by `at` is "string 5", while `parseInt` of a digit gives "number 3". An
// empty string becomes "string " with the trailing space kept.
QString describe(const QJSValue &value)
{
    // Tested first because an error object is neither number, boolean nor string and would
    // otherwise end up as "other".
    if (value.isError()) {
        return QStringLiteral("error ") + value.toString();
    }
    const char *kind = value.isNumber()   ? "number"
                       : value.isBool()   ? "boolean"
                       : value.isString() ? "string"
                                          : "other";
    return QLatin1String(kind) + QLatin1Char(' ') + value.toString();
}

// Evaluates one script with `a` holding `initial`. The engine is local, so globals a script
// defines cannot reach the next row, and everything the caller needs has to be copied into the
// outcome before the return destroys the engine.
ScriptOutcome runScript(const QByteArray &initial, const QString &script)
{
    QJSEngine engine;
    engine.globalObject().setProperty(QStringLiteral("QByteArray"),
                                      engine.newQObject(new VisaJsByteArrayStatic(&engine)));
    // The C++ side keeps its own handle on the wrapper. The final bytes therefore come from this
    // object even if a script assigns something else to the global `a`.
    const QJSValue a = VisaJsByteArray::wrap(&engine, initial);
    engine.globalObject().setProperty(QStringLiteral("a"), a);

    ScriptOutcome outcome;
    LogCapture capture;
    const QJSValue result = engine.evaluate(script);
    // Taken straight after the evaluation, before describe and the byte reads, so the list holds
    // nothing those later steps might print.
    outcome.log = capture.lines();
    outcome.result = describe(result);
    // The pointer is null when the result is no byte array. resultBytes then stays empty, which
    // looks the same as an empty array, so callers must check resultIsArray first.
    if (const VisaJsByteArray *array = VisaJsByteArray::fromScriptValue(result)) {
        outcome.resultIsArray = true;
        outcome.resultBytes = array->bytes();
        // Compares the C++ objects behind the two script values; they match only when the script
        // handed back `a` rather than a new array.
        outcome.resultIsA = array == VisaJsByteArray::fromScriptValue(a);
    }
    outcome.bytesOfA = VisaJsByteArray::fromScriptValue(a)->bytes();
    return outcome;
}

// These texts are compared whole with the captured log lines, so they have to match the logged
// messages character for character. The push_back rows expect the append text and the push_front
// rows the prepend text.
const QString AppendFailed = QStringLiteral("Faile to append QJSValue");
const QString PrependFailed = QStringLiteral("Faile to prepend QJSValue");
const QString InsertFailed = QStringLiteral("Faile to insert QJSValue");
const QString LastIndexOfFailed = QStringLiteral("Failed to lastIndexOf QJSValue");

}  // namespace

// Rows for calls whose effect is seen in `a` itself, including calls that must be turned down and
// leave it alone.
void TestVisaJsByteArray::inPlaceMembers_data()
{
    // The column names and types must agree with the QFETCH lines in inPlaceMembers, and each row
    // streams its values in this order. A bare string literal is stored as a QString, so the byte
    // columns need an explicit QByteArray.
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QStringList>("log");

    // The bytes of a script value.
    QTest::newRow("append 65") << QByteArray("x") << "a.append(65)" << QByteArray("xA")
                               << QStringList();
    // 321 is 0x141; the low byte 0x41 is 'A'.
    QTest::newRow("append 321 keeps the low byte")
        << QByteArray("x") << "a.append(321)" << QByteArray("xA") << QStringList();
    // -1 has all bits set, so its low byte is 0xFF.
    QTest::newRow("append -1") << QByteArray() << "a.append(-1)" << QByteArray("\xff")
                               << QStringList();
    // The doubled backslash passes the escape on to the script engine, which makes one character
    // of it; appending that character adds its two UTF-8 bytes.
    QTest::newRow("append U+00B5 as UTF-8")
        << QByteArray() << "a.append('\\u00b5')" << QByteArray("\xc2\xb5") << QStringList();
    // An empty string is a valid value that adds nothing, so no message is expected, unlike the
    // refused types further down.
    QTest::newRow("append empty string")
        << QByteArray("x") << "a.append('')" << QByteArray("x") << QStringList();
    // The expected value needs its explicit length, because building it from the literal alone
    // would stop at the NUL.
    QTest::newRow("append byte array with NUL")
        << QByteArray("x") << "a.append(QByteArray.fromJsBuffer({byteLength: 2, _bytes: [0, 1]}))"
        << QByteArray("x\0\1", 3) << QStringList();
    // Source and target are the same object here, so the bytes to add must not be disturbed while
    // the array grows. The NUL counts as data: 3 bytes become 6.
    QTest::newRow("append to itself doubles")
        << QByteArray("ab\0", 3) << "a.append(a)" << QByteArray("ab\0ab\0", 6) << QStringList();
    // Booleans, null, undefined, plain objects and a missing argument carry no bytes: the array
    // stays as it was and one message is logged. The call must not throw either, since
    // inPlaceMembers rejects an error result.
    QTest::newRow("append true") << QByteArray("x") << "a.append(true)" << QByteArray("x")
                                 << QStringList{AppendFailed};
    QTest::newRow("append null") << QByteArray("x") << "a.append(null)" << QByteArray("x")
                                 << QStringList{AppendFailed};
    QTest::newRow("append nothing")
        << QByteArray("x") << "a.append()" << QByteArray("x") << QStringList{AppendFailed};
    QTest::newRow("append plain object")
        << QByteArray("x") << "a.append({})" << QByteArray("x") << QStringList{AppendFailed};
    QTest::newRow("push_back") << QByteArray("x") << "a.push_back('yz')" << QByteArray("xyz")
                               << QStringList();
    QTest::newRow("push_back undefined") << QByteArray("x") << "a.push_back(undefined)"
                                         << QByteArray("x") << QStringList{AppendFailed};
    QTest::newRow("prepend 321") << QByteArray("x") << "a.prepend(321)" << QByteArray("Ax")
                                 << QStringList();
    QTest::newRow("prepend itself")
        << QByteArray("ab") << "a.prepend(a)" << QByteArray("abab") << QStringList();
    QTest::newRow("prepend false")
        << QByteArray("x") << "a.prepend(false)" << QByteArray("x") << QStringList{PrependFailed};
    QTest::newRow("push_front") << QByteArray("x") << "a.push_front('w')" << QByteArray("wx")
                                << QStringList();
    QTest::newRow("push_front nothing")
        << QByteArray("x") << "a.push_front()" << QByteArray("x") << QStringList{PrependFailed};
    QTest::newRow("push_front null")
        << QByteArray("x") << "a.push_front(null)" << QByteArray("x") << QStringList{PrependFailed};
    QTest::newRow("insert") << QByteArray("ad") << "a.insert(1, 'bc')" << QByteArray("abcd")
                            << QStringList();
    QTest::newRow("insert number")
        << QByteArray("ac") << "a.insert(1, 98)" << QByteArray("abc") << QStringList();
    QTest::newRow("insert nothing")
        << QByteArray("ac") << "a.insert(1)" << QByteArray("ac") << QStringList{InsertFailed};
    QTest::newRow("insert true") << QByteArray("ac") << "a.insert(1, true)" << QByteArray("ac")
                                 << QStringList{InsertFailed};

    // Members that only size the array.
    QTest::newRow("chop") << QByteArray("abcd") << "a.chop(2)" << QByteArray("ab") << QStringList();
    // Chopping 5 bytes from 2 empties the array without a message.
    QTest::newRow("chop beyond size")
        << QByteArray("ab") << "a.chop(5)" << QByteArray() << QStringList();
    QTest::newRow("clear") << QByteArray("ab") << "a.clear()" << QByteArray() << QStringList();
    QTest::newRow("remove") << QByteArray("abcd") << "a.remove(1, 2)" << QByteArray("ad")
                            << QStringList();
    QTest::newRow("resize shrinks from the end")
        << QByteArray("abcd") << "a.resize(1)" << QByteArray("a") << QStringList();
    QTest::newRow("truncate") << QByteArray("abcd") << "a.truncate(3)" << QByteArray("abc")
                              << QStringList();
    // Sizes past the limit, or a negative reserve that Qt would take for a
    // huge one, leave the array as it is instead of failing the allocation.
    const auto refused = [](const char *member, qint64 size) {
        // Builds the one log line a refused call leaves. `size` is the size the resulting array
        // would have had, which need not be the argument the script passed.
        return QStringList{QStringLiteral("%1 refused: an array of %2 bytes, more than %3")
                               .arg(QLatin1String(member))
                               .arg(size)
                               .arg(VisaJsByteArray::MaxBytes)};
    };
    // The smallest size above the limit, held in 64 bits to match the lambda's parameter.
    const qint64 pastLimit = VisaJsByteArray::MaxBytes + 1;
    QTest::newRow("reserve of a negative size")
        << QByteArray("ab") << "a.reserve(-2)" << QByteArray("ab") << QStringList();
    QTest::newRow("reserve past the limit")
        << QByteArray("ab") << QStringLiteral("a.reserve(%1)").arg(pastLimit) << QByteArray("ab")
        << refused("reserve", pastLimit);
    QTest::newRow("resize past the limit")
        << QByteArray("ab") << QStringLiteral("a.resize(%1)").arg(pastLimit) << QByteArray("ab")
        << refused("resize", pastLimit);
    // The position itself is within the limit, but the gap up to it would be filled and one byte
    // added, giving MaxBytes + 1. The check has to look at the resulting size, not at the
    // position.
    QTest::newRow("insert far past the end")
        << QByteArray("ab") << QStringLiteral("a.insert(%1, 'x')").arg(VisaJsByteArray::MaxBytes)
        << QByteArray("ab") << refused("insert", pastLimit);
    // 2 bytes times 200000000 is 400000000. The only message comes from `repeated`, so what it
    // returns after refusing is still something `append` accepts, and it adds no bytes.
    QTest::newRow("append of a result past the limit")
        << QByteArray("ab") << "a.append(a.repeated(200000000))" << QByteArray("ab")
        << refused("repeated", 400000000);
    // `%1` occurs twice and one arg() call fills both. The two messages are expected in the order
    // of the calls.
    QTest::newRow("justified past the limit")
        << QByteArray("ab")
        << QStringLiteral("a.append(a.leftJustified(%1)); a.append(a.rightJustified(%1, 42))")
               .arg(pastLimit)
        << QByteArray("ab")
        << refused("leftJustified", pastLimit) + refused("rightJustified", pastLimit);
    QTest::newRow("buffer past the limit")
        << QByteArray("ab")
        << QStringLiteral("a.append(QByteArray.fromJsBuffer({byteLength: %1, _bytes: [72]}))")
               .arg(pastLimit)
        << QByteArray("ab") << refused("fromJsBuffer", pastLimit);
    // 102 is the character code of 'f', fixed notation. The precision is refused before it can ask
    // for a text of some two billion digits.
    QTest::newRow("number of a precision past the limit")
        << QByteArray("ab") << "a.append(QByteArray.number(1e300, 102, 2147483647))"
        << QByteArray("ab")
        << QStringList{QStringLiteral("number refused: precision 2147483647 is more than %1")
                           .arg(VisaJsByteArrayStatic::MaxPrecision)};
    // A number picks the double overload; a string reaches the integer ones.
    for (int base : {-1, 0, 1, 37}) {
        // These values lie outside the accepted range of 2 to 36, with 1 and 37 directly at its
        // edges.
        QTest::addRow("number in base %d", base)
            << QByteArray("ab") << QStringLiteral("a.append(QByteArray.number('42', %1))").arg(base)
            << QByteArray("ab")
            << QStringList{QStringLiteral("number refused: base %1 is not 2 to 36").arg(base)};
    }
    // 48 + i gives the codes of '0', '1' and '2'. Reserving and squeezing change only the
    // capacity, so the content is just what was appended.
    QTest::newRow("reserve, build, squeeze")
        << QByteArray()
        << "a.reserve(1000); for (var i = 0; i < 3; ++i) a.append(48 + i); a.squeeze()"
        << QByteArray("012") << QStringList();
}

void TestVisaJsByteArray::inPlaceMembers()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, script);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, log);

    const ScriptOutcome outcome = runScript(initial, script);
    // Checked first so that a script that threw is reported with its own message rather than as a
    // puzzling difference in bytes.
    QVERIFY2(!outcome.result.startsWith(QLatin1String("error")), qPrintable(outcome.result));
    QCOMPARE(outcome.bytesOfA, expected);
    // Compares the complete list, so an unexpected message fails a row just as a missing one does.
    QCOMPARE(outcome.log, log);
}

// Rows for calls that return a plain value. `expected` is in the form describe produces, kind
// first, so a right value of the wrong script type fails.
void TestVisaJsByteArray::scalarResults_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("log");

    // The byte is widened as a signed char: 0xFF is -1, which as a 16-bit character is 0xFFFF. In
    // the next row 0x80 is -128 and becomes 0xFF80. Scripts that compare `at` with high bytes
    // depend on this.
    QTest::newRow("at 0xFF") << QByteArray("\xff") << "a.at(0)"
                             << QString(QChar(0xFFFF)).prepend("string ") << QStringList();
    QTest::newRow("at 0x80") << QByteArray("\x80") << "a.at(0)"
                             << QString(QChar(0xFF80)).prepend("string ") << QStringList();
    QTest::newRow("at digit 5") << QByteArray("#5") << "a.at(1)"
                                << "string 5" << QStringList();
    // `at` returns a one-character string, so a script has to parse it before it can calculate
    // with the digit.
    QTest::newRow("digit count of a block header") << QByteArray("#3200abc") << "parseInt(a.at(1))"
                                                   << "number 3" << QStringList();
    QTest::newRow("at past the end") << QByteArray("ab") << "a.at(2)"
                                     << "string " << QStringList();
    // On an empty array the index is -1; like an index past the end it yields an empty string, not
    // an error.
    QTest::newRow("at of empty array") << QByteArray() << "a.at(a.size() - 1)"
                                       << "string " << QStringList();

    // The three names must agree for an empty array, for one with a NUL in the middle and for one
    // too long for a 16-bit count. The script joins them, as in "3,3,3".
    for (const QByteArray &bytes : {QByteArray(), QByteArray("a\0b", 3), QByteArray(300000, 'x')}) {
        QTest::addRow("count, length, size of %d bytes", bytes.size())
            << bytes << "[a.count(), a.length(), a.size()].join()"
            << QStringLiteral("string %1,%1,%1").arg(bytes.size()) << QStringList();
    }

    QTest::newRow("lastIndexOf x in xax") << QByteArray("xax") << "a.lastIndexOf('x')"
                                          << "number 2" << QStringList();
    QTest::newRow("lastIndexOf x in aaa") << QByteArray("aaa") << "a.lastIndexOf('x')"
                                          << "number -1" << QStringList();
    // The search runs backwards from index 1, so the 'x' at 2 is out of reach and the one at 0 is
    // found.
    QTest::newRow("lastIndexOf x from 1") << QByteArray("xax") << "a.lastIndexOf('x', 1)"
                                          << "number 0" << QStringList();
    QTest::newRow("lastIndexOf number") << QByteArray("xax") << "a.lastIndexOf(120)"
                                        << "number 2" << QStringList();
    QTest::newRow("lastIndexOf sequence")
        << QByteArray("abab") << "a.lastIndexOf(QByteArray.fromJsBuffer('ab'))"
        << "number 2" << QStringList();
    // A refused argument returns -1, the same number as "not found". Only the log line tells the
    // two apart.
    QTest::newRow("lastIndexOf true") << QByteArray("xax") << "a.lastIndexOf(true)"
                                      << "number -1" << QStringList{LastIndexOfFailed};
    QTest::newRow("lastIndexOf null from 2") << QByteArray("xax") << "a.lastIndexOf(null, 2)"
                                             << "number -1" << QStringList{LastIndexOfFailed};

    // 44 is the code of the comma. The commas sit at 1 and 3, so a search from 2 finds 3 and one
    // from 4 finds none.
    QTest::newRow("indexOf comma") << QByteArray("1,2,3") << "a.indexOf(44)"
                                   << "number 1" << QStringList();
    QTest::newRow("indexOf comma from 2") << QByteArray("1,2,3") << "a.indexOf(44, 2)"
                                          << "number 3" << QStringList();
    QTest::newRow("indexOf none") << QByteArray("1,2,3") << "a.indexOf(44, 4)"
                                  << "number -1" << QStringList();

    // The searched string is turned into UTF-8 before the bytes are compared, so the one character
    // matches the pair C2 B5.
    QTest::newRow("contains UTF-8") << QByteArray("1.5 \xc2\xb5V") << "a.contains('\\u00b5')"
                                    << "boolean true" << QStringList();
    QTest::newRow("startsWith") << QByteArray("#9000") << "a.startsWith('#9')"
                                << "boolean true" << QStringList();
    QTest::newRow("endsWith newline") << QByteArray("1\n") << "a.endsWith('\\n')"
                                      << "boolean true" << QStringList();
    QTest::newRow("endsWith other") << QByteArray("1\n") << "a.endsWith('1')"
                                    << "boolean false" << QStringList();
    QTest::newRow("isEmpty") << QByteArray() << "a.isEmpty()"
                             << "boolean true" << QStringList();
    // Clearing gives back a null array, not merely an empty one. The value of the last expression
    // is the script's result.
    QTest::newRow("isNull after clear") << QByteArray("x") << "a.clear(); a.isNull()"
                                        << "boolean true" << QStringList();
    QTest::newRow("new array is null") << QByteArray() << "QByteArray.createByteArray().isNull()"
                                       << "boolean true" << QStringList();

    QTest::newRow("toQString stops at NUL") << QByteArray("ab\0cd", 5) << "a.toQString()"
                                            << "string ab" << QStringList();
    QTest::newRow("toQString decodes UTF-8") << QByteArray("\xc2\xb5s") << "a.toQString()"
                                             << QStringLiteral("string \u00b5s") << QStringList();
    QTest::newRow("trimmed toDouble") << QByteArray("2.88E-02\n") << "a.trimmed().toDouble()"
                                      << "number 0.0288" << QStringList();
    // Text that is no number reads as 0 without a message, so a script cannot tell it from a real
    // zero by the result alone.
    QTest::newRow("toDouble of no value") << QByteArray("****") << "a.toDouble()"
                                          << "number 0" << QStringList();
    QTest::newRow("toFloat") << QByteArray("0.5") << "a.toFloat()"
                             << "number 0.5" << QStringList();
    QTest::newRow("toInt") << QByteArray("-42") << "a.toInt()"
                           << "number -42" << QStringList();
    QTest::newRow("toInt hex") << QByteArray("ff") << "a.toInt(16)"
                               << "number 255" << QStringList();
    // The whole text must be a number; the leading 12 is not salvaged.
    QTest::newRow("toInt of no number") << QByteArray("12x") << "a.toInt()"
                                        << "number 0" << QStringList();
    QTest::newRow("toUInt binary") << QByteArray("101") << "a.toUInt(2)"
                                   << "number 5" << QStringList();
    // 4294967296 is 2 to the power 32, one more than 32 bits can hold.
    QTest::newRow("toLong is 32 bits") << QByteArray("4294967296") << "a.toLong()"
                                       << "number 0" << QStringList();
    QTest::newRow("toULong") << QByteArray("4294967295") << "a.toULong()"
                             << "number 4294967295" << QStringList();
    QTest::newRow("toLongLong") << QByteArray("-9000000000") << "a.toLongLong()"
                                << "number -9000000000" << QStringList();
    // A 1 followed by ten hexadecimal zeros is 16 to the power 10, or 1099511627776. A script
    // number holds it exactly.
    QTest::newRow("toULongLong hex") << QByteArray("10000000000") << "a.toULongLong(16)"
                                     << "number 1099511627776" << QStringList();
    // 40000 is above 32767, the largest short, and gives 0 rather than the wrapped value -25536.
    // As an unsigned short, in the last row, it fits.
    QTest::newRow("toShort out of range") << QByteArray("40000") << "a.toShort()"
                                          << "number 0" << QStringList();
    QTest::newRow("toShort") << QByteArray("-7") << "a.toShort(10)"
                             << "number -7" << QStringList();
    // The smallest double is 2 to the power -1074 and has exactly 1074 decimals. With "0." in
    // front the text is 1076 bytes long.
    QTest::newRow("number of the smallest double at the precision limit")
        << QByteArray() << "QByteArray.number(5e-324, 102, 1074).size()"
        << "number 1076" << QStringList();
    QTest::newRow("toUShort") << QByteArray("40000") << "a.toUShort()"
                              << "number 40000" << QStringList();
}

// A script that throws needs no check of its own here: its result starts with "error" and so
// cannot equal the expected text.
void TestVisaJsByteArray::scalarResults()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(QStringList, log);

    const ScriptOutcome outcome = runScript(initial, script);
    QCOMPARE(outcome.result, expected);
    QCOMPARE(outcome.log, log);
}

// Rows for calls that return a new array. There is no log column because newObjects expects
// silence from each of them.
void TestVisaJsByteArray::newObjects_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("mid") << QByteArray("abcd") << "a.mid(1, 2)" << QByteArray("bc");
    QTest::newRow("mid to the end") << QByteArray("abcd") << "a.mid(1)" << QByteArray("bcd");
    QTest::newRow("mid beyond the end") << QByteArray("abcd") << "a.mid(9)" << QByteArray();
    QTest::newRow("left") << QByteArray("abcd") << "a.left(2)" << QByteArray("ab");
    QTest::newRow("left beyond the end") << QByteArray("abcd") << "a.left(9)" << QByteArray("abcd");
    QTest::newRow("right") << QByteArray("abcd") << "a.right(2)" << QByteArray("cd");
    QTest::newRow("leftJustified")
        << QByteArray("ab") << "a.leftJustified(4)" << QByteArray("ab  ");
    QTest::newRow("leftJustified fill")
        << QByteArray("ab") << "a.leftJustified(4, 42)" << QByteArray("ab**");
    // The third argument allows cutting. Without it, as in the next row, an array longer than the
    // width comes back whole.
    QTest::newRow("leftJustified cut")
        << QByteArray("abcd") << "a.leftJustified(2, 42, true)" << QByteArray("ab");
    QTest::newRow("leftJustified no cut")
        << QByteArray("abcd") << "a.leftJustified(2, 42)" << QByteArray("abcd");
    QTest::newRow("rightJustified")
        << QByteArray("ab") << "a.rightJustified(4)" << QByteArray("  ab");
    // The lowest 32-bit integer checks that arithmetic on the width does not overflow. Without
    // cutting the bytes stay; with cutting, two rows on, nothing is left.
    QTest::newRow("leftJustified to the lowest width")
        << QByteArray("ab") << "a.leftJustified(-2147483648)" << QByteArray("ab");
    QTest::newRow("rightJustified cut to the lowest width")
        << QByteArray("ab") << "a.rightJustified(-2147483648, 42, true)" << QByteArray();
    QTest::newRow("rightJustified fill")
        << QByteArray("7") << "a.rightJustified(3, 48)" << QByteArray("007");
    // Cutting keeps the front of the array even when justifying to the right: "abc", not "bcd".
    QTest::newRow("rightJustified cut")
        << QByteArray("abcd") << "a.rightJustified(3, 48, true)" << QByteArray("abc");
    QTest::newRow("repeated") << QByteArray("ab") << "a.repeated(3)" << QByteArray("ababab");
    QTest::newRow("simplified") << QByteArray(" \t1  2\r\n3 ") << "a.simplified()"
                                << QByteArray("1 2 3");
    QTest::newRow("trimmed") << QByteArray(" 1 2\n") << "a.trimmed()" << QByteArray("1 2");
    QTest::newRow("toBase64") << QByteArray("Hi") << "a.toBase64()" << QByteArray("SGk=");
    QTest::newRow("toHex") << QByteArray("\x01\xab\xff") << "a.toHex()" << QByteArray("01abff");
    QTest::newRow("toLower") << QByteArray("RUN Ab") << "a.toLower()" << QByteArray("run ab");
    QTest::newRow("toUpper") << QByteArray("run Ab") << "a.toUpper()" << QByteArray("RUN AB");
    // The tilde stays as it is, while the space, the percent sign, the slash and the byte 0xFF are
    // each written as a percent sign and two hex digits.
    QTest::newRow("toPercentEncoding")
        << QByteArray("a b%/~\xff") << "a.toPercentEncoding()" << QByteArray("a%20b%25%2F~%FF");
    // The lone `b` at the end makes the new array the script's result, so both it and the
    // untouched `a` can be compared.
    QTest::newRow("result changed, a kept")
        << QByteArray("ab") << "var b = a.left(1); b.append('z'); b" << QByteArray("az");
}

void TestVisaJsByteArray::newObjects()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, script);
    QFETCH(QByteArray, expected);

    const ScriptOutcome outcome = runScript(initial, script);
    QVERIFY2(outcome.resultIsArray, qPrintable(outcome.result));
    // Rows such as "left beyond the end" return the same bytes as `a`, so only identity shows that
    // a later change to the result could not reach `a`.
    QVERIFY(!outcome.resultIsA);
    QCOMPARE(outcome.resultBytes, expected);
    QCOMPARE(outcome.bytesOfA, initial);
    QCOMPARE(outcome.log, QStringList());
}

// Rows for the factory. They need no initial bytes, and as `expected` is often empty, factory()
// has to prove that an array came back at all.
void TestVisaJsByteArray::factory_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("createByteArray") << "QByteArray.createByteArray()" << QByteArray();
    // The decoding members take their input from a byte array. A plain string gives an empty array
    // without a message, so scripts wrap the text with fromJsBuffer first, as the next row does.
    QTest::newRow("fromBase64 of a string") << "QByteArray.fromBase64('SGk=')" << QByteArray();
    QTest::newRow("fromBase64 of a byte array")
        << "QByteArray.fromBase64(QByteArray.fromJsBuffer('SGk='))" << QByteArray("Hi");
    QTest::newRow("fromHex of a string") << "QByteArray.fromHex('4869')" << QByteArray();
    QTest::newRow("fromHex of a byte array")
        << "QByteArray.fromHex(QByteArray.fromJsBuffer('48ff'))" << QByteArray("H\xff");
    QTest::newRow("fromPercentEncoding of a string")
        << "QByteArray.fromPercentEncoding('a%20b')" << QByteArray();
    QTest::newRow("fromPercentEncoding of a byte array")
        << "QByteArray.fromPercentEncoding(QByteArray.fromJsBuffer('a%20b'))" << QByteArray("a b");

    QTest::newRow("fromJsBuffer of a string")
        << "QByteArray.fromJsBuffer('\\u00b5')" << QByteArray("\xc2\xb5");
    QTest::newRow("fromJsBuffer of a buffer")
        << "QByteArray.fromJsBuffer({byteLength: 2, _bytes: [72, 105]})" << QByteArray("Hi");
    // A view carries its bytes one level down, in the `_bytes` of its `buffer`.
    QTest::newRow("fromJsBuffer of a view")
        << "QByteArray.fromJsBuffer({byteLength: 2, buffer: {byteLength: 2, _bytes: [72, 105]}})"
        << QByteArray("Hi");
    // 328 is 0x148, whose low 8 bits 0x48 are 'H'; -1 gives 0xFF.
    QTest::newRow("fromJsBuffer keeps the low 8 bits")
        << "QByteArray.fromJsBuffer({byteLength: 2, _bytes: [328, -1]})" << QByteArray("H\xff");
    // byteLength decides the size: missing elements become zero bytes, and in the next row surplus
    // elements are ignored.
    QTest::newRow("fromJsBuffer pads past the array")
        << "QByteArray.fromJsBuffer({byteLength: 3, _bytes: [72]})" << QByteArray("H\0\0", 3);
    QTest::newRow("fromJsBuffer stops at byteLength")
        << "QByteArray.fromJsBuffer({byteLength: 1, _bytes: [72, 105]})" << QByteArray("H");
    QTest::newRow("fromJsBuffer of a negative byteLength")
        << "QByteArray.fromJsBuffer({byteLength: -2, _bytes: [72]})" << QByteArray();
    QTest::newRow("fromJsBuffer without _bytes array")
        << "QByteArray.fromJsBuffer({byteLength: 2, _bytes: 'Hi'})" << QByteArray();
    QTest::newRow("fromJsBuffer without byteLength")
        << "QByteArray.fromJsBuffer({_bytes: [72, 105]})" << QByteArray();
    // The engine's own buffer has a byteLength but no `_bytes` array, so the result is empty
    // rather than two zero bytes.
    QTest::newRow("fromJsBuffer of a native ArrayBuffer")
        << "QByteArray.fromJsBuffer(new ArrayBuffer(2))" << QByteArray();
    QTest::newRow("fromJsBuffer of a native view")
        << "QByteArray.fromJsBuffer(new Uint8Array([72, 105]))" << QByteArray();
    QTest::newRow("fromJsBuffer of a number") << "QByteArray.fromJsBuffer(72)" << QByteArray();

    QTest::newRow("number") << "QByteArray.number(42)" << QByteArray("42");
    QTest::newRow("number negative") << "QByteArray.number(-42)" << QByteArray("-42");
    QTest::newRow("number fraction") << "QByteArray.number(0.0288)" << QByteArray("0.0288");
    // Two numbers always reach the (double, format) form: the engine cannot tell
    // an integer from a double, so the integer forms with a base are unreachable.
    QTest::newRow("two numbers are a double and a format")
        << "QByteArray.number(255, 16)" << QByteArray("255.000000");
    QTest::newRow("number fixed") << "QByteArray.number(1.5, 102, 3)" << QByteArray("1.500");
    // 101 is the code of 'e', exponent notation; with no precision given, six decimals are
    // written.
    QTest::newRow("number exponent")
        << "QByteArray.number(1500, 101)" << QByteArray("1.500000e+03");
}

void TestVisaJsByteArray::factory()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, expected);

    const ScriptOutcome outcome = runScript(QByteArray(), script);
    // Without this check a failed call would pass the rows that expect an empty array, because
    // resultBytes is empty in both cases.
    QVERIFY2(outcome.resultIsArray, qPrintable(outcome.result));
    QCOMPARE(outcome.resultBytes, expected);
    QCOMPARE(outcome.log, QStringList());
}

// Checks two kinds of sharing: script variables share one array object, while the host's own
// QByteArray stays apart from it.
void TestVisaJsByteArray::wrappedCopyLeavesHostIntact()
{
    // The length is given because of the embedded NUL: five letters and three more bytes.
    const QByteArray setup("SETUP\0\x01\x02", 8);
    QJSEngine engine;
    const QJSValue wrapped = VisaJsByteArray::wrap(&engine, setup);
    engine.globalObject().setProperty(QStringLiteral("setup"), wrapped);

    // `other = setup` copies a reference, not the bytes. Resizing leaves "SE", the append through
    // `other` makes "SE!", and `setup` therefore reports 3.
    const QJSValue result = engine.evaluate(
        QStringLiteral("var other = setup; setup.resize(2); other.append('!'); setup.size()"));
    QCOMPARE(result.toInt(), 3);
    QCOMPARE(VisaJsByteArray::fromScriptValue(wrapped)->bytes(), QByteArray("SE!"));
    QCOMPARE(setup, QByteArray("SETUP\0\x01\x02", 8));
}

// Checks that an array made by a script survives garbage collection but not its engine.
void TestVisaJsByteArray::objectsLiveWithTheirEngine()
{
    // Declared outside the block so that it outlives the engine. A QPointer turns null when its
    // object is destroyed, which makes the last check possible.
    QPointer<VisaJsByteArray> made;
    {
        QJSEngine engine;
        engine.globalObject().setProperty(QStringLiteral("QByteArray"),
                                          engine.newQObject(new VisaJsByteArrayStatic(&engine)));
        // The function leaves no global that refers to the array, and the returned script value is
        // a temporary that is gone after this statement. From here on no script reference keeps
        // the object alive.
        made = VisaJsByteArray::fromScriptValue(engine.evaluate(
            QStringLiteral("(function () { return QByteArray.fromJsBuffer('kept'); })()")));
        QVERIFY(made);
        // The parent is what keeps the object: the collection that follows may free the script
        // wrapper but must not delete a child of the engine.
        QCOMPARE(made->parent(), &engine);
        engine.collectGarbage();
        QVERIFY(made);
        QCOMPARE(made->bytes(), QByteArray("kept"));
        // A value that is no byte array gives a null pointer, which runScript relies on to
        // recognise array results.
        QCOMPARE(VisaJsByteArray::fromScriptValue(QJSValue(42)), nullptr);
    }
    // The engine was destroyed at the end of the block and took its child with it.
    QVERIFY(!made);
}

// Supplies a main() with a QCoreApplication, which is enough for the script engine, so the test
// runs without a display.
QTEST_GUILESS_MAIN(TestVisaJsByteArray)
#include "tst_visajsbytearray.moc"

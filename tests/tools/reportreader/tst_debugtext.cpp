// The log's quoted values read back: whatever Qt's debug stream quoted comes
// back as it was, and text that is not one quoted value stays as it is.

#include "debugtext.h"

#include <QDebug>
#include <QtTest>

// Lets Qt's own debug stream do the quoting where it can, so the expected input follows the
// escapes Qt really writes.
class TestDebugText : public QObject
{
    Q_OBJECT

private slots:
    void readsQuotedText_data();
    void readsQuotedText();
    void readsQuotedBytes();
    void keepsOtherText_data();
    void keepsOtherText();
};

void TestDebugText::readsQuotedText_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("*IDN?");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslashes") << QStringLiteral("FILESYSTEM:CWD \"C:\\\"");
    QTest::newRow("line ends and tab") << QStringLiteral("a\nb\r\tc\b\f");
    QTest::newRow("control character") << QStringLiteral("x") + QChar(0x01) + QStringLiteral("y");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("trace \xf0\x9f\x98\x80 shifted");
    // Half of a surrogate pair has no valid UTF-8 form, so it is built from a QChar directly.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800));
    QTest::newRow("markup") << QStringLiteral("</pre><script>x</script>");
}

void TestDebugText::readsQuotedText()
{
    QFETCH(QString, value);
    QString quoted;
    // The temporary stream ends with this statement, so the text is complete on the next line.
    // trimmed() drops the space the stream adds, not spaces inside the quotes.
    QDebug(&quoted) << value;
    QCOMPARE(DebugText::unquote(quoted.trimmed()), value);
}

// A byte array's hex escape is closed by "" when a hex digit follows.
void TestDebugText::readsQuotedBytes()
{
    QString quoted;
    // Split into pieces because C++ would read "\x01a" as one escape.
    QDebug(&quoted) << QByteArray(
        "\x01"
        "a\xff"
        "b");
    QCOMPARE(quoted.trimmed(), QStringLiteral("\"\\x01\"\"a\\xFF\"\"b\""));
    // Each byte comes back as the Latin-1 character of the same value, so 0xff becomes U+00FF.
    QCOMPARE(DebugText::unquote(quoted.trimmed()), QString::fromLatin1("\x01"
                                                                       "a\xff"
                                                                       "b"));
}

void TestDebugText::keepsOtherText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unquoted") << QStringLiteral("DATA_RECEIVED_1");
    // Starts and ends with a quote, yet the second quote already closes the first value.
    QTest::newRow("two values") << QStringLiteral("\"TEKTRONIX\" \"MSO58LP\"");
    // The last quote belongs to the escape before it, so nothing closes the text.
    QTest::newRow("escape cut short") << QStringLiteral("\"ab\\\"");
    QTest::newRow("bad hex") << QStringLiteral("\"\\uZZZZ\"");
    QTest::newRow("one quote") << QStringLiteral("\"");
}

void TestDebugText::keepsOtherText()
{
    QFETCH(QString, text);
    QCOMPARE(DebugText::unquote(text), text);
}

QTEST_GUILESS_MAIN(TestDebugText)
#include "tst_debugtext.moc"

/*
 * Runs IPItemValidator over typed texts and over the correction of unfinished ones. Each
 * validate() row pairs a text with a locale and the expected state, because separators and digits
 * that a locale would accept in a number must still be refused. The fixup() rows cover the step
 * after typing, where an empty text, which validate() leaves as Intermediate, becomes "0".
 */
#include "discovery/ipitemvalidator.h"

#include <QLocale>
#include <QtTest>

// The octet validator: plain digits from 0 to 255 in every locale.
class TestIPItemValidator : public QObject
{
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
    void fixup_data();
    void fixup();
};

void TestIPItemValidator::validate_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QValidator::State>("state");

    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale swiss(QLocale::German, QLocale::Switzerland);

    // Intermediate, not Invalid, so that a field can be emptied while its number is being
    // replaced.
    QTest::newRow("empty") << "" << c << QValidator::Intermediate;
    QTest::newRow("0") << "0" << c << QValidator::Acceptable;
    QTest::newRow("7") << "7" << c << QValidator::Acceptable;
    QTest::newRow("25") << "25" << c << QValidator::Acceptable;
    QTest::newRow("255") << "255" << c << QValidator::Acceptable;
    // Leading zeros are accepted as long as the text has at most three digits.
    QTest::newRow("zero-padded") << "010" << c << QValidator::Acceptable;
    QTest::newRow("000") << "000" << c << QValidator::Acceptable;
    QTest::newRow("256") << "256" << c << QValidator::Invalid;
    QTest::newRow("999") << "999" << c << QValidator::Invalid;
    // The value is only 1, but four digits are too many.
    QTest::newRow("four digits") << "0001" << c << QValidator::Invalid;
    QTest::newRow("1000") << "1000" << c << QValidator::Invalid;
    QTest::newRow("plus") << "+" << c << QValidator::Invalid;
    QTest::newRow("plus digit") << "+1" << c << QValidator::Invalid;
    QTest::newRow("minus digit") << "-1" << c << QValidator::Invalid;
    QTest::newRow("leading space") << " 1" << c << QValidator::Invalid;
    QTest::newRow("letter") << "1a" << c << QValidator::Invalid;
    QTest::newRow("hex") << "0x1" << c << QValidator::Invalid;
    QTest::newRow("exponent") << "1e2" << c << QValidator::Invalid;
    QTest::newRow("dot") << "10." << c << QValidator::Invalid;
    QTest::newRow("comma") << "1,0" << c << QValidator::Invalid;
    // U+0663 is a decimal digit in Unicode, so a general digit test would let it through.
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << c << QValidator::Invalid;
    // The dot groups thousands in German, so a parser that follows the locale might skip it.
    QTest::newRow("dot, German") << "10." << german << QValidator::Invalid;
    QTest::newRow("dot inside, German") << "1.0" << german << QValidator::Invalid;
    // U+202F, a narrow no-break space, and U+2019 in the next row are group separators in these
    // locales.
    QTest::newRow("space, French") << QStringLiteral("1\u202f0") << french << QValidator::Invalid;
    QTest::newRow("apostrophe, Swiss")
        << QStringLiteral("1\u20190") << swiss << QValidator::Invalid;
    QTest::newRow("255, German") << "255" << german << QValidator::Acceptable;
}

void TestIPItemValidator::validate()
{
    QFETCH(QString, input);
    QFETCH(QLocale, locale);
    QFETCH(QValidator::State, state);

    IPItemValidator validator;
    validator.setLocale(locale);
    QCOMPARE(validator.bottom(), 0);
    QCOMPARE(validator.top(), 255);
    // validate() may change its arguments, so it gets a copy, and the comparison at the end shows
    // that the text was left alone.
    QString text = input;
    // The cursor stands at the end, as it does after typing.
    int pos = text.size();
    QCOMPARE(validator.validate(text, pos), state);
    QCOMPARE(text, input);
}

void TestIPItemValidator::fixup_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("fixed");

    QTest::newRow("empty becomes 0") << ""
                                     << "0";
    QTest::newRow("number kept") << "12"
                                 << "12";
    // Only an empty text is replaced; "010" is not shortened to "10".
    QTest::newRow("zero-padded kept") << "010"
                                      << "010";
}

void TestIPItemValidator::fixup()
{
    QFETCH(QString, input);
    QFETCH(QString, fixed);

    IPItemValidator validator;
    QString text = input;
    validator.fixup(text);
    QCOMPARE(text, fixed);
}

QTEST_GUILESS_MAIN(TestIPItemValidator)
#include "tst_ipitemvalidator.moc"

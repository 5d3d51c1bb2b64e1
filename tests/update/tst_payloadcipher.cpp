/*
 * Pins down the output of PayloadCipher from two sides. Small tests fix the first two bytes, the
 * length and the log message, and a round trip has TestUpdateServer::decrypt give back the exact
 * payloads. Except for the case without a key, the ciphers share TarvikConfig::PayloadKey, so a
 * change to the format or the key has to be made on the server's side too.
 */
#include "testupdateserver.h"

#include "app/checklogger.h"
#include "update/payloadcipher.h"

#include <tarvikconfig.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

// The payload cipher, checked byte by byte and against the update server's
// own inverse.
class TestPayloadCipher : public QObject
{
    Q_OBJECT

private slots:
    void emptyInput();
    void repetitiveJsonIsCompressed();
    void encryptionsDifferButKeepTheirLength();
    void noKey();
    void serverInverseGivesBackEveryPayload();
};

void TestPayloadCipher::emptyInput()
{
    const PayloadCipher cipher(TarvikConfig::PayloadKey);
    const QByteArray encrypted = cipher.encrypt(QByteArray());
    QCOMPARE(encrypted.size(), 5);
    QCOMPARE(encrypted.at(0), char(3));
    QCOMPARE(encrypted.at(1), PayloadCipher::FlagChecksum);
    // Base64 writes 4 characters for each started group of 3 bytes, so 5 bytes make 2 groups and 8
    // characters.
    QCOMPARE(cipher.encryptToString(QByteArray()).size(), 8);
}

void TestPayloadCipher::repetitiveJsonIsCompressed()
{
    QJsonObject object;
    for (int i = 0; i < 50; ++i)
        object.insert(QStringLiteral("key%1").arg(i), QStringLiteral("the same value again"));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const QByteArray encrypted = PayloadCipher(TarvikConfig::PayloadKey).encrypt(json);
    // Compares the whole byte, so a further flag would fail the test as well as a missing one.
    QCOMPARE(encrypted.at(1), char(PayloadCipher::FlagCompressed | PayloadCipher::FlagChecksum));
    QVERIFY(encrypted.size() < json.size());
}

void TestPayloadCipher::encryptionsDifferButKeepTheirLength()
{
    // The random first byte changes every later byte; two draws can still
    // coincide (1 in 256), so several are compared.
    const PayloadCipher cipher(TarvikConfig::PayloadKey);
    const QByteArray plain("{\"a\":\"b\"}");
    QSet<QString> texts;
    QSet<int> lengths;
    for (int i = 0; i < 16; ++i) {
        const QString text = cipher.encryptToString(plain);
        texts.insert(text);
        lengths.insert(text.size());
    }
    QVERIFY(texts.size() > 1);
    QCOMPARE(lengths.size(), 1);
}

void TestPayloadCipher::noKey()
{
    // Fetched first, so that the logger is in place before the message checked below is written.
    CheckLogger::instance();
    QVERIFY(PayloadCipher(0).encryptToString("data").isEmpty());
    QVERIFY(CheckLogger::instance()->logText().endsWith(QStringLiteral("No key set.")));
}

void TestPayloadCipher::serverInverseGivesBackEveryPayload()
{
    QList<QByteArray> payloads = {
        QByteArray(),
        QByteArray("{}"),
        QByteArray("{\"origin\":\"t\\u00e9st\",\"n\":1}"),
        QByteArray(3000, 'x'),
        QString::fromUtf8("Grüße, 温度").toUtf8(),
    };
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    payloads.append(allBytes);
    payloads.append(allBytes.repeated(20));

    const PayloadCipher cipher(TarvikConfig::PayloadKey);
    QStringList texts;
    for (const QByteArray &payload : payloads)
        texts.append(cipher.encryptToString(payload));
    // A damaged text must be rejected, not decoded to something else.
    QByteArray damaged = cipher.encrypt(payloads.at(2));
    // Flips a single bit of the last byte and leaves the length as it was.
    damaged[damaged.size() - 1] = static_cast<char>(damaged.at(damaged.size() - 1) ^ 0x01);
    texts.append(QString::fromLatin1(damaged.toBase64()));

    // Results are matched to texts by position, which is why the damaged text goes last.
    const QList<QByteArray> decrypted = TestUpdateServer::decrypt(texts);
    QCOMPARE(decrypted.size(), texts.size());
    for (int i = 0; i < payloads.size(); ++i) {
        // Null means rejected. The empty payload must come back empty but not null, and QCOMPARE
        // alone would treat the two as equal.
        QVERIFY2(!decrypted.at(i).isNull(), qPrintable(QString::number(i)));
        QCOMPARE(decrypted.at(i), payloads.at(i));
    }
    QVERIFY(decrypted.last().isNull());
}

// The class is declared in a source file, so moc's output has to be included after it.
QTEST_GUILESS_MAIN(TestPayloadCipher)
#include "tst_payloadcipher.moc"

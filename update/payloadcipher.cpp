/*
 * Builds the scrambled message in three steps: keep the shorter of the plain and compressed
 * payload, put the random byte and checksum in front, then XOR the whole body in place. The
 * constructor splits the key into bytes once and encrypt works from those alone. encryptToString
 * only wraps encrypt, so a missing key gives an empty result in both.
 */
#include "update/payloadcipher.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>

namespace {

// One generator for the whole process; every cipher reseeds it, which only
// affects the random first byte of the body.
QRandomGenerator &randomGenerator()
{
    static QRandomGenerator generator;
    return generator;
}

}  // namespace

PayloadCipher::PayloadCipher(std::uint64_t key) : m_key(key)
{
    randomGenerator().seed(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() & 0xffff));
    if (m_key == 0)
        return;
    // Least significant byte first: key 0x0102 gives 02 01 and six zero bytes. encrypt relies on
    // there being eight.
    for (int i = 0; i < 8; ++i)
        m_keyBytes.append(static_cast<char>((m_key >> (8 * i)) & 0xff));
}

QString PayloadCipher::encryptToString(const QByteArray &plain) const
{
    return QString::fromLatin1(encrypt(plain).toBase64());
}

QByteArray PayloadCipher::encrypt(const QByteArray &plain) const
{
    if (m_keyBytes.isEmpty()) {
        qWarning() << "No key set.";
        return QByteArray();
    }

    char flags = 0;
    QByteArray payload = plain;
    const QByteArray compressed = qCompress(plain, 9);
    // On a tie the plain bytes are kept and the flag stays clear.
    if (compressed.size() < plain.size()) {
        payload = compressed;
        flags |= FlagCompressed;
    }

    const quint16 checksum = qChecksum(payload.constData(), static_cast<uint>(payload.size()));
    flags |= FlagChecksum;

    QByteArray body;
    body.reserve(3 + payload.size());
    body.append(static_cast<char>(randomGenerator().generate() & 0xff));
    body.append(static_cast<char>(checksum >> 8));
    body.append(static_cast<char>(checksum & 0xff));
    body.append(payload);

    // Chained XOR: every output byte depends on all earlier ones.
    char previous = 0;
    // previous is the scrambled byte just written, not the plain one. Key bytes 02 01 over body 10
    // 20 (hex) give 12, then 20 ^ 01 ^ 12 = 33.
    for (int i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(body.at(i) ^ m_keyBytes.at(i % 8) ^ previous);
        previous = body.at(i);
    }

    QByteArray result;
    result.reserve(2 + body.size());
    result.append(FormatVersion);
    result.append(flags);
    result.append(body);
    return result;
}

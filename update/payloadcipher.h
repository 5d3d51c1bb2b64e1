#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Obscures a payload for the update server, which holds the same 64-bit key:
// version byte 3, flags, then (scrambled by a chained XOR with the key bytes)
// one random byte, a CRC-16/X-25 of the stored payload and the payload,
// zlib-compressed when that makes it shorter. Keeps casual readers out; it is
// no cryptographic protection. Use one object per request, on one thread.
class PayloadCipher
{
public:
    static constexpr char FormatVersion = 3;
    static constexpr char FlagCompressed = 0x01;
    static constexpr char FlagChecksum = 0x02;

    explicit PayloadCipher(std::uint64_t key);

    // The Base64 text of the encrypted bytes; empty when no key is set.
    QString encryptToString(const QByteArray &plain) const;

    // The encrypted bytes before Base64; empty when no key is set.
    QByteArray encrypt(const QByteArray &plain) const;

private:
    std::uint64_t m_key = 0;
    QByteArray m_keyBytes;
};

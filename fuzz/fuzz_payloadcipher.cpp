// The payload cipher has an inverse: the update server's. Undone here by its
// format (version, flags, chained XOR with the key, random byte, CRC-16 of
// the stored payload, payload compressed when that is shorter), every
// encryption must give back the plain bytes, under any non-zero key.

#include "fuzz/fuzzsupport.h"
#include "update/payloadcipher.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// The server's side: the plain bytes, or a null array for a damaged text.
QByteArray decrypt(const QByteArray &encrypted, std::uint64_t key)
{
    if (encrypted.size() < 5 || encrypted.at(0) != PayloadCipher::FormatVersion)
        return QByteArray();
    const char flags = encrypted.at(1);
    QByteArray body = encrypted.mid(2);
    char previous = 0;
    for (int i = 0; i < body.size(); ++i) {
        const char scrambled = body.at(i);
        body[i] = char(scrambled ^ char(key >> (8 * (i % 8))) ^ previous);
        previous = scrambled;
    }
    QByteArray payload = body.mid(1);  // after the random byte
    if (flags & PayloadCipher::FlagChecksum) {
        const quint16 checksum = quint16((quint8(payload.at(0)) << 8) | quint8(payload.at(1)));
        payload.remove(0, 2);
        if (qChecksum(payload.constData(), uint(payload.size())) != checksum)
            return QByteArray();
    }
    return (flags & PayloadCipher::FlagCompressed) ? qUncompress(payload) : payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint64_t key = input.ConsumeIntegralInRange<std::uint64_t>(1, UINT64_MAX);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const QByteArray plain(text.data(), int(text.size()));

    const PayloadCipher cipher(key);
    const QString encrypted = cipher.encryptToString(plain);
    const QByteArray decrypted = decrypt(
        QByteArray::fromBase64(encrypted.toLatin1(), QByteArray::AbortOnBase64DecodingErrors), key);
    require(decrypted == plain);
    return 0;
}

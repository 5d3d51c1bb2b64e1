/*
 * Reads just the few header bytes that tell a PE file's machine, checking each step against the
 * file's real size, and turns the resulting number into log text through one table.
 */
#include "app/peheader.h"

#include <QIODevice>
#include <QtEndian>

namespace PeHeader {

namespace {

// The DOS header that starts every PE file: "MZ", and at 0x3c the offset of
// the PE signature, which the file header's machine field follows.
constexpr qint64 DosHeaderSize = 64;
constexpr int NewHeaderOffset = 0x3c;
// The explicit length keeps the two zero bytes, at which a plain C string would end.
const QByteArray PeSignature("PE\0\0", 4);

struct KnownMachine
{
    quint16 machine;
    const char *name;
};

constexpr KnownMachine KnownMachines[] = {
    {MachineX86, "32-bit (x86)"},
    {MachineArm, "32-bit (ARM)"},
    {MachineX64, "64-bit (x64)"},
    {MachineArm64, "64-bit (ARM64)"},
};

}  // namespace

bool readMachine(QIODevice &file, quint16 *machine)
{
    const QByteArray dosHeader = file.read(DosHeaderSize);
    if (dosHeader.size() < DosHeaderSize || !dosHeader.startsWith("MZ"))
        return false;
    const qint64 peHeader = qFromLittleEndian<quint32>(dosHeader.constData() + NewHeaderOffset);
    const qint64 needed = PeSignature.size() + qint64(sizeof(quint16));
    // With 6 bytes needed, a 100-byte file allows offsets up to 94; a damaged offset fails here,
    // leaving *machine untouched.
    if (peHeader > file.size() - needed || !file.seek(peHeader))
        return false;
    const QByteArray head = file.read(needed);
    if (head.size() < needed || !head.startsWith(PeSignature))
        return false;
    *machine = qFromLittleEndian<quint16>(head.constData() + PeSignature.size());
    return true;
}

QString machineName(quint16 machine)
{
    for (const KnownMachine &known : KnownMachines) {
        if (known.machine == machine)
            return QString::fromLatin1(known.name);
    }
    // Unlisted values stay identifiable, padded to four digits: 0x1c0 gives "machine 0x01c0".
    return QStringLiteral("machine 0x%1").arg(machine, 4, 16, QLatin1Char('0'));
}

}  // namespace PeHeader

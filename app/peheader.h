#pragma once

#include <QString>
#include <QtGlobal>

class QIODevice;

// The machine a Windows program or library (a PE file) is built for, in the
// terms of its file header.
namespace PeHeader {

constexpr quint16 MachineX86 = 0x014c;
constexpr quint16 MachineArm = 0x01c4;
constexpr quint16 MachineX64 = 0x8664;
constexpr quint16 MachineArm64 = 0xaa64;

// The machine this program is built for; 0 for one a PE header cannot name.
constexpr quint16 ProgramMachine =
#if defined(__x86_64__) || defined(_M_X64)
    MachineX64;
#elif defined(__aarch64__) || defined(_M_ARM64)
    MachineArm64;
#elif defined(__i386__) || defined(_M_IX86)
    MachineX86;
#elif defined(__arm__) || defined(_M_ARM)
    MachineArm;
#else
    0;
#endif

// Reads the machine from a file read from its start: false when it is not a
// PE file or ends inside its headers.
bool readMachine(QIODevice &file, quint16 *machine);

// The machine as the log names it, "32-bit (x86)" for example.
QString machineName(quint16 machine);

}  // namespace PeHeader

#pragma once

#include "reportfile.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// What a check report tells about the check, read from its log: the log's
// messages with their level and source, the I/O with the DSO, the discovery,
// the chosen DSO and its driver, and the outcome of each test. The log is the
// wizard's own text; whatever a line does not say is left empty, never
// guessed from elsewhere.
namespace ReportStory {

enum class Level { Debug, Warning, Critical, Fatal };

enum class Kind {
    Other,
    Discovery,
    SessionOpened,  // "VISA.viOpen( ... ) OK"
    Write,
    WriteFailed,
    Read,
    ReadStatus,  // a chunk of an answer with its VISA status
    Timeout,     // the session's timeout changed
    IoFailed,    // a transfer failed or the VISA library reported an error
};

// One message of the log: it may span several lines of the log text.
struct Entry
{
    int line = 0;  // its first line, counted from 1
    Level level = Level::Debug;
    QString source;  // "file:line" as logged; ":0" when no location was kept
    QString text;
    Kind kind = Kind::Other;
    // For I/O: the bytes as logged (a marker or the quoted text) and, when
    // a marker names one, the index of its block in the report.
    QString payload;
    int block = -1;
    qint64 status = 0;  // ReadStatus: the VISA status; Timeout: milliseconds
};

enum class Outcome { Passed, Rejected, Failed, NotRun };

struct Test
{
    QString name;
    Outcome outcome = Outcome::NotRun;
    QString panel;    // Failed: the failure panel's text the user saw
    QString comment;  // Rejected: what the user typed
    int entry = -1;   // the message that decided it; -1 when none did
};

struct Dso
{
    QString maker, model, serial, firmware, resource, address;
    int entry = -1;  // its session's opening message
};

struct Story
{
    QVector<Entry> entries;
    bool dsoChosen = false;
    Dso dso;
    QString driver;         // script path or the built-in class's description
    QStringList driverWhy;  // the reasons, as the log gives them
    QString visaLibrary;
    QString machineId;
    QString machineInfo;  // the hardware information sent with update checks
    QVector<Test> tests;
    QStringList measurements;  // "Channel 1: 0.5", as logged
    int screenshot = -1;       // block indices; -1 when the report holds none
    int setupRead = -1;
    int setupWritten = -1;
    QVector<int> waveforms;
};

Story read(const ReportFile::Report &report);

// The value a read or write showed: the block's bytes, or the logged text.
QByteArray payloadBytes(const ReportFile::Report &report, const Entry &entry);

// The picture format of bytes ("png", "bmp", ...), and its size when size is
// given; empty when they hold no picture Qt reads.
QString imageFormat(const QByteArray &bytes, QSize *size = nullptr);

// The block's bytes without the header of a definite-length block.
QByteArray withoutBlockHeader(const QByteArray &block);

}  // namespace ReportStory

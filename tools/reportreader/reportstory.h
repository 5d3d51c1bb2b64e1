#pragma once

#include "reportfile.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What a check report tells about the check, read from its log: the log's
// messages with their level and source, the I/O with the DSO, the discovery,
// the chosen DSO and its driver, and the outcome of each test with its cause.
// The log is the wizard's own text; whatever a line does not say is left
// empty, never guessed from elsewhere.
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
    // A marker whose block the report does not hold (a device of the
    // discovery hands its blocks to no report).
    bool missingBlock = false;
    qint64 status = 0;  // ReadStatus, IoFailed: the VISA status; Timeout: milliseconds
};

enum class Outcome { Passed, Rejected, Failed, NotRun };

// Why a test failed or did not run, in words, and where the log says so.
struct Cause
{
    QString text;     // "connection lost (BFFF00A6) on `MMEM:DATA?`"
    QString summary;  // "the DSO dropped the link"
    int entry = -1;   // the message it was read from; -1 when none
};

struct Test
{
    QString name;
    Outcome outcome = Outcome::NotRun;
    QString panel;             // Failed: the failure panel's text the user saw
    QString comment;           // Rejected: what the user typed
    int entry = -1;            // the message that decided it; -1 when none did
    Cause cause;               // Failed, NotRun: why
    qint64 milliseconds = -1;  // the time its request took; -1 when not logged
};

struct Measurement
{
    int channel = 0;
    QString value;        // as logged
    bool failed = false;  // the request failed: the value is none
};

struct Dso
{
    QString maker, model, serial, firmware, resource, address;
    int entry = -1;  // its session's opening message
};

struct Script
{
    QString path;
    int priority = 0;
};

struct Story
{
    QVector<Entry> entries;
    QString version;   // the program's version, from its first line
    QString platform;  // the platform it ran on
    bool dsoChosen = false;
    Dso dso;
    QString driver;           // script path, test file, or the built-in class
    QStringList driverWhy;    // the reasons, as the log gives them
    QVector<Script> scripts;  // each script's answer to match_dso, in order
    int chosenScript = -1;    // index in scripts; -1 when none claimed the DSO
    QString builtInClass;     // the class the maker's type code picks; empty: none
    QString visaLibrary;
    QString machineId;
    QString machineInfo;  // the hardware information sent with update checks
    QVector<Test> tests;
    QString verdict;  // one line: the first failed test and why, or all passed
    QVector<Measurement> measurements;
    int screenshot = -1;  // the read that fetched the picture; -1 when none did
    int setupRead = -1;   // block indices; -1 when the report holds none
    int setupWritten = -1;
    QVector<int> waveforms;
};

Story read(const ReportFile::Report &report);

// The value a read or write showed: the block's bytes, or the logged text;
// empty for a marker whose block the report does not hold.
QByteArray payloadBytes(const ReportFile::Report &report, const Entry &entry);

// A VISA status's name ("timeout", "connection lost", "answer complete"),
// and what an error status means for the check ("the DSO dropped the link").
QString statusName(qint64 status);
QString statusSummary(qint64 status);

// The block's bytes without the header of a definite-length block.
QByteArray withoutBlockHeader(const QByteArray &block);

}  // namespace ReportStory

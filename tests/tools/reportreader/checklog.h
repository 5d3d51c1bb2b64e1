#pragma once

#include "app/reportwriter.h"

#include <QDebug>
#include <QPair>
#include <QString>
#include <QVector>

// VISA statuses as the log gives them: an answer ended by its line end, a
// timeout and a link the DSO dropped.
constexpr qint64 AnswerComplete = 0x3FFF0005;
constexpr qint64 TimedOut = qint64(0xBFFF0015) - (qint64(1) << 32);
constexpr qint64 ConnectionLost = qint64(0xBFFF00A6) - (qint64(1) << 32);

// A value as the log shows it: through Qt's debug stream, as the product
// logs it.
inline QString quoted(const QString &value)
{
    QString text;
    QDebug(&text) << value;
    return text.trimmed();
}

// Composes a report's log and blocks with the wizard's messages.
class CheckLog
{
public:
    ReportContent content;

    void debug(const QString &message, const QString &source = QStringLiteral("visadevice.cpp:300"))
    {
        content.lines.append(QStringLiteral("DEBUG: %1 - %2").arg(source, message));
    }
    void warning(const QString &message)
    {
        content.lines.append(QStringLiteral("WARNING: visadevice.cpp:351 - %1").arg(message));
    }

    void setting(const QString &visa, const QString &machineId)
    {
        debug(QStringLiteral("{\n    \"Win32_BIOS\": {\n        \"Name\": \"BIOS\"\n    }\n}\n"),
              QStringLiteral("pageupdate.cpp:34"));
        debug(QStringLiteral("Machine ID: %1").arg(quoted(machineId)));
        debug(QStringLiteral("VISA library in use: %1 (bundled LAN VISA, no vendor VISA found)")
                  .arg(quoted(visa)));
    }

    void open(const QString &resource)
    {
        m_marker = 1;
        m_resource = resource;
        debug(QStringLiteral("Open session"));
        debug(QStringLiteral("VISA.viOpen( %1 ) OK").arg(quoted(resource)));
    }

    // A write; with an error status, the VISA library reports it and the
    // write fails.
    void write(const QByteArray &bytes, qint64 status = 0)
    {
        const QString shownBytes = shown(bytes, "DATA_WRITTEN_%1");
        debug(QStringLiteral("viWrite( %1 ) called").arg(shownBytes));
        if (status < 0) {
            visaException("viWrite", status);
            warning(QStringLiteral("viWrite( %1 ) failed").arg(shownBytes));
            return;
        }
        debug(QStringLiteral("viWrite() OK"));
    }

    void read(const QByteArray &bytes, qint64 status = AnswerComplete)
    {
        debug(QStringLiteral("viRead() reading result..."));
        if (status < 0)
            visaException("viRead", status);
        debug(QStringLiteral("result status:  %1").arg(status));
        debug(QStringLiteral("Received:  %1").arg(shown(bytes, "DATA_RECEIVED_%1")));
        if (status < 0)
            warning(QStringLiteral("viRead() failed"));
    }

    // A driver script's uncaught error, as the script host logs it.
    void scriptError(const QString &message)
    {
        debug(QStringLiteral("Uncaught exception at line  209 : %1").arg(quoted(message)));
    }

    // The discovery's devices log their markers but hand no block to the
    // report.
    void discovery(const QString &resource, const QString &identity)
    {
        debug(QStringLiteral("Sending discover packet to network:  \"127.255.255.255\""));
        debug(QStringLiteral("Try connection to:  %1").arg(quoted(resource)));
        open(resource);
        m_collected = false;
        write("*IDN?");
        read(identity.toUtf8() + '\n');
        m_collected = true;
        debug(QStringLiteral("Discovery: candidate %1 answered *IDN? as %2")
                  .arg(quoted(resource), quoted(identity)));
    }

    // The driver scripts asked in turn with their answers to match_dso; the
    // first of the highest positive answer is chosen.
    void choose(const QString &resource, const QString &identity,
                const QVector<QPair<QString, int>> &scripts = {{":/devices/rs_rto.js", 0},
                                                               {":/devices/tek_mso.js", 1}})
    {
        int best = 0;
        for (const auto &script : scripts) {
            debug(QStringLiteral("%1 : match_dso() returned:  %2")
                      .arg(quoted(script.first))
                      .arg(script.second));
            if (script.second <= 0)
                continue;
            debug(
                QStringLiteral("There is a match for this DSO and  %1").arg(quoted(script.first)));
            if (script.second > best) {
                best = script.second;
                debug(
                    QStringLiteral("The priority is higher, using  %1").arg(quoted(script.first)));
            }
        }
        open(resource);
        write("*IDN?");
        read(identity.toUtf8() + '\n');
    }

    void call(const char *function)
    {
        debug(QStringLiteral("##### Calling JS function ' %1 '")
                  .arg(quoted(QString::fromLatin1(function))));
    }

    void verdict(const char *failure, const char *success, const QString &comment)
    {
        if (comment.isNull()) {
            debug(QString::fromLatin1(success), QStringLiteral("testverdict.cpp:65"));
            return;
        }
        debug(QString::fromLatin1(failure), QStringLiteral("testverdict.cpp:58"));
        debug(QStringLiteral("Comments:"), QStringLiteral("testverdict.cpp:59"));
        debug(quoted(comment), QStringLiteral("testverdict.cpp:61"));
    }

private:
    void visaException(const char *operation, qint64 status)
    {
        warning(QStringLiteral("NI-VISA Exception:  %1  -  \"%2\"  - error code  %3")
                    .arg(quoted(m_resource), QLatin1String(operation))
                    .arg(quint32(status), 0, 16));
    }

    // Short plain text is logged as it is; anything else by a marker.
    QString shown(const QByteArray &bytes, const char *pattern)
    {
        bool plain = bytes.size() < 50;
        for (const char c : bytes)
            plain = plain && ((c >= 0x20 && c < 0x7f) || c == '\n' || c == '\r');
        if (plain)
            return quoted(QString::fromUtf8(bytes));
        const QString marker = QString::fromLatin1(pattern).arg(m_marker++);
        if (m_collected) {
            content.markers.append(marker);
            content.blobs.append(bytes);
        }
        return quoted(marker);
    }

    int m_marker = 1;
    bool m_collected = true;
    QString m_resource;
};

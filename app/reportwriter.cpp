#include "app/reportwriter.h"

#include <QIODevice>

#include <zlib.h>

#include <cstring>
#include <limits>

namespace {

// Text handed to the compressor per call, and compressed bytes per write.
constexpr int PieceBytes = 64 * 1024;
// Block bytes encoded per piece: a multiple of 3, so the pieces' Base64 joins
// into the Base64 of the whole block.
constexpr int Base64PieceBytes = 3 * 16 * 1024;
// UTF-16 units escaped per piece; one unit takes at most 6 bytes ("\u001f").
constexpr int EscapePieceUnits = 16 * 1024;
constexpr int MaxEscapedBytesPerUnit = 6;

// Writes `text` as the inside of a JSON string the way QJsonDocument does, at
// `out`, and returns the end: UTF-8; '"', '\\' and the control characters
// escaped (\b \f \n \r \t, the others as \u00xx); a surrogate without its
// partner, which UTF-8 cannot carry, as \uxxxx.
char *writeEscaped(const QChar *begin, const QChar *end, char *out)
{
    static const char hex[] = "0123456789abcdef";
    const auto escapeUnit = [&out](ushort u) {
        *out++ = '\\';
        *out++ = 'u';
        *out++ = hex[(u >> 12) & 0xf];
        *out++ = hex[(u >> 8) & 0xf];
        *out++ = hex[(u >> 4) & 0xf];
        *out++ = hex[u & 0xf];
    };
    for (const QChar *c = begin; c != end; ++c) {
        const ushort u = c->unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *out++ = char(u);
                continue;
            }
            switch (u) {
                case '"':
                case '\\':
                    *out++ = '\\';
                    *out++ = char(u);
                    break;
                case '\b':
                    *out++ = '\\';
                    *out++ = 'b';
                    break;
                case '\f':
                    *out++ = '\\';
                    *out++ = 'f';
                    break;
                case '\n':
                    *out++ = '\\';
                    *out++ = 'n';
                    break;
                case '\r':
                    *out++ = '\\';
                    *out++ = 'r';
                    break;
                case '\t':
                    *out++ = '\\';
                    *out++ = 't';
                    break;
                default:
                    escapeUnit(u);
            }
        } else if (u < 0x800) {
            *out++ = char(0xc0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *out++ = char(0xe0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3f));
            *out++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && c + 1 != end && c[1].isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(u, (++c)->unicode());
            *out++ = char(0xf0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3f));
            *out++ = char(0x80 | ((code >> 6) & 0x3f));
            *out++ = char(0x80 | (code & 0x3f));
        } else {
            escapeUnit(u);
        }
    }
    return out;
}

// Where the JSON text goes, piece by piece.
class TextSink
{
public:
    virtual ~TextSink() = default;
    virtual void append(const char *data, int size) = 0;

    void appendLiteral(const char *text) { append(text, int(std::strlen(text))); }

    virtual void appendBase64(const QByteArray &block)
    {
        for (int offset = 0; offset < block.size(); offset += Base64PieceBytes) {
            const QByteArray piece =
                QByteArray::fromRawData(block.constData() + offset,
                                        qMin(Base64PieceBytes, block.size() - offset))
                    .toBase64();
            append(piece.constData(), piece.size());
        }
    }

    void appendEscaped(const QString &text)
    {
        const QChar *const end = text.constEnd();
        for (const QChar *begin = text.constBegin(); begin != end;) {
            const QChar *pieceEnd = begin + qMin<qsizetype>(EscapePieceUnits, end - begin);
            // A surrogate pair stays in one piece, or both halves would be escaped.
            if (pieceEnd != end && pieceEnd[-1].isHighSurrogate())
                ++pieceEnd;
            m_escaped.resize(int(pieceEnd - begin) * MaxEscapedBytesPerUnit);
            const char *const escapedEnd = writeEscaped(begin, pieceEnd, m_escaped.data());
            append(m_escaped.constData(), int(escapedEnd - m_escaped.constData()));
            begin = pieceEnd;
        }
    }

private:
    QByteArray m_escaped;
};

// Counts the text's bytes, which the file states ahead of the compressed text.
class LengthSink : public TextSink
{
public:
    void append(const char *, int size) override { m_bytes += size; }
    void appendBase64(const QByteArray &block) override
    {
        m_bytes += (qint64(block.size()) + 2) / 3 * 4;
    }
    qint64 bytes() const { return m_bytes; }

private:
    qint64 m_bytes = 0;
};

// Compresses the text as one zlib stream at level 9 and writes what comes out.
class DeflateSink : public TextSink
{
public:
    explicit DeflateSink(QIODevice *device)
        : m_device(device),
          m_pending(PieceBytes, Qt::Uninitialized),
          m_compressed(PieceBytes, Qt::Uninitialized)
    {
        // Level 9 with zlib's defaults for everything else, as compress2() and so
        // qCompress use, so both produce the same bytes.
        m_ok = deflateInit(&m_stream, 9) == Z_OK;
    }
    ~DeflateSink() override { deflateEnd(&m_stream); }

    void append(const char *data, int size) override
    {
        // Once a write was refused, the report is lost; the rest is skipped.
        while (m_ok && size > 0) {
            const int taken = qMin(size, PieceBytes - m_filled);
            std::memcpy(m_pending.data() + m_filled, data, size_t(taken));
            m_filled += taken;
            data += taken;
            size -= taken;
            if (m_filled == PieceBytes)
                compressPending(Z_NO_FLUSH);
        }
    }

    // Ends the stream; true when every compressed byte was written.
    bool finish()
    {
        compressPending(Z_FINISH);
        return m_ok && m_finished;
    }

private:
    void compressPending(int flush)
    {
        m_stream.next_in = reinterpret_cast<Bytef *>(m_pending.data());
        m_stream.avail_in = uInt(m_filled);
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_compressed.data());
            m_stream.avail_out = uInt(m_compressed.size());
            const int status = deflate(&m_stream, flush);
            if (status == Z_STREAM_ERROR)
                m_ok = false;
            m_finished = status == Z_STREAM_END;
            const qint64 produced = m_compressed.size() - qint64(m_stream.avail_out);
            if (m_ok && produced > 0 &&
                m_device->write(m_compressed.constData(), produced) != produced)
                m_ok = false;
        } while (m_ok && m_stream.avail_out == 0);
        m_filled = 0;
    }

    QIODevice *m_device;
    z_stream m_stream{};
    bool m_ok = false;
    bool m_finished = false;
    QByteArray m_pending;
    int m_filled = 0;
    QByteArray m_compressed;
};

// The text in the order QJsonDocument's compact form has it: sorted keys, so
// "binaries" before "report" and "data" before "marker".
void writeText(const ReportContent &content, TextSink &sink)
{
    sink.appendLiteral("{\"binaries\":[");
    for (int i = 0; i < content.blobs.size(); ++i) {
        sink.appendLiteral(i == 0 ? "{\"data\":\"" : ",{\"data\":\"");
        sink.appendBase64(content.blobs.at(i));
        sink.appendLiteral("\",\"marker\":\"");
        sink.appendEscaped(content.markers.value(i));
        sink.appendLiteral("\"}");
    }
    sink.appendLiteral("],\"report\":\"");
    for (int i = 0; i < content.lines.size(); ++i) {
        if (i > 0)
            sink.appendLiteral("\\n");
        sink.appendEscaped(content.lines.at(i));
    }
    sink.appendLiteral("\"}");
}

}  // namespace

bool ReportWriter::write(const ReportContent &content, QIODevice *device)
{
    LengthSink length;
    writeText(content, length);
    if (length.bytes() > std::numeric_limits<quint32>::max())
        return false;
    const quint32 bytes = quint32(length.bytes());
    const char header[4] = {char(bytes >> 24), char(bytes >> 16), char(bytes >> 8), char(bytes)};
    if (device->write(header, sizeof header) != qint64(sizeof header))
        return false;
    DeflateSink compressed(device);
    writeText(content, compressed);
    return compressed.finish();
}

// The record-fragment assembler, fed as a socket would: in pieces of any
// size, once by feed() and once through window()/commit(). Both ways must
// give the records a plain reading of the fragments gives, and the
// assembler must refuse what exceeds its bound.

#include "fuzz/fuzzrequire.h"
#include "tools/oncrpc/recordassembler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace oncrpc;

namespace {

using Records = std::vector<std::vector<std::uint8_t>>;

// Straight from the rule: header words, payloads, a last-fragment bit. Stops
// with failed set at a record larger than maxRecord.
Records plainReading(const std::vector<std::uint8_t> &stream, std::size_t maxRecord, bool &failed)
{
    Records records;
    std::vector<std::uint8_t> current;
    std::size_t pos = 0;
    failed = false;
    // pos never passes stream.size(), so the unsigned subtraction cannot wrap. One to three bytes
    // left over are an unfinished header and end the reading without failure.
    while (stream.size() - pos >= 4) {
        const std::uint32_t header = (std::uint32_t(stream[pos]) << 24) |
                                     (std::uint32_t(stream[pos + 1]) << 16) |
                                     (std::uint32_t(stream[pos + 2]) << 8) | stream[pos + 3];
        pos += 4;
        // The low 31 bits are the length and the top bit marks the last fragment: 0x80000005 is a
        // final fragment of 5 bytes.
        const std::size_t length = header & 0x7FFFFFFFu;
        // The bound covers the whole record and is checked on the announced length, before any
        // payload is read. With maxRecord 10, a 6-byte fragment followed by a header for 5 more
        // fails at that header (11 > 10). Records completed earlier are still returned.
        if (current.size() + length > maxRecord) {
            failed = true;
            return records;
        }
        const std::size_t available = std::min(length, stream.size() - pos);
        current.insert(current.end(), stream.begin() + long(pos),
                       stream.begin() + long(pos + available));
        pos += available;
        // The stream ends inside a payload: the partial record is dropped, and this is not a
        // failure.
        if (available < length)
            return records;
        // An empty last fragment also completes a record, possibly one of zero bytes.
        if (header & 0x80000000u) {
            records.push_back(current);
            current.clear();
        }
    }
    return records;
}

// Feeds the stream in pieces whose sizes repeat in turn ({3, 5} gives 3, 5, 3, 5, the last one cut
// to fit) and collects each finished record. With no sizes given, the whole stream is one piece.
Records assemble(const std::vector<std::uint8_t> &stream, const std::vector<std::size_t> &pieces,
                 std::size_t maxRecord, bool useWindow, bool &failed)
{
    RecordAssembler assembler(maxRecord);
    Records records;
    std::size_t pos = 0;
    std::size_t next = 0;
    failed = false;
    while (pos < stream.size() && !failed) {
        std::size_t piece = pieces.empty() ? stream.size() : pieces[next++ % pieces.size()];
        piece = std::min(piece, stream.size() - pos);
        std::size_t used = 0;
        while (used < piece) {
            if (useWindow) {
                const RecordAssembler::Window w = assembler.window();
                // An empty window copies nothing and leaves used unchanged, so it is allowed only
                // when a record or a failure is pending. Otherwise this loop would never end.
                require(w.size > 0 || assembler.hasRecord() || assembler.failed());
                const std::size_t n = std::min(w.size, piece - used);
                if (n > 0) {
                    std::memcpy(w.data, stream.data() + pos + used, n);
                    assembler.commit(n);
                }
                used += n;
            } else {
                used += assembler.feed(stream.data() + pos + used, piece - used);
            }
            if (assembler.failed()) {
                failed = true;
                // Leaves the inner loop; failed then ends the outer one. Records collected so far
                // stay, as in plainReading(), so the two lists remain comparable.
                break;
            }
            if (assembler.hasRecord()) {
                const ByteView record = assembler.record();
                require(record.size <= maxRecord);
                // The bytes are copied out before reset() makes the assembler ready for the next
                // record, which may begin within the same piece.
                records.emplace_back(record.data, record.data + record.size);
                assembler.reset();
            }
        }
        pos += piece;
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t maxRecord = input.ConsumeIntegralInRange<std::size_t>(0, 1 << 20);
    std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    // Sizes start at 1 because a zero piece would not advance the stream.
    for (std::size_t &piece : pieces)
        piece = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    const std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();

    bool plainFailed = false;
    const Records expected = plainReading(stream, maxRecord, plainFailed);
    for (bool useWindow : {false, true}) {
        bool failed = false;
        const Records records = assemble(stream, pieces, maxRecord, useWindow, failed);
        require(failed == plainFailed);
        require(records == expected);
    }
    return 0;
}

// The simulator's SCPI scanner, fed as its connections feed it: pieces
// appended as they arrive, scanned bytes discarded after each unit. It must
// find the same units as a scan of the whole data at once, each within the
// bytes seen so far.

#include "fuzz/fuzzrequire.h"
#include "tools/dsosim/scpiscanner.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <utility>
#include <vector>

namespace {

using Units = std::vector<std::pair<ScpiScanner::Token, QByteArray>>;

// Takes every unit that the data scanned so far holds, then drops what lies
// before the scanner's position when discard is set.
void takeUnits(ScpiScanner &scanner, QByteArray &buffer, bool discard, Units &units)
{
    for (;;) {
        const ScpiScanner::Token token = scanner.next(buffer);
        require(scanner.position() <= buffer.size());
        if (token == ScpiScanner::Incomplete)
            return;
        require(0 <= scanner.unitStart() && scanner.unitStart() <= scanner.unitEnd() &&
                scanner.unitEnd() <= scanner.position());
        units.emplace_back(token, scanner.unit(buffer));
        if (discard) {
            const int count = scanner.position();
            buffer.remove(0, count);
            scanner.discard(count);
        }
    }
}

Units scan(const QByteArray &data, char separator, const std::vector<int> &pieces, bool discard)
{
    ScpiScanner scanner(separator);
    QByteArray buffer;
    Units units;
    int pos = 0;
    std::size_t next = 0;
    while (pos < data.size()) {
        const int piece = pieces.empty() ? data.size() : pieces[next++ % pieces.size()];
        buffer.append(data.mid(pos, piece));
        pos += piece;
        takeUnits(scanner, buffer, discard, units);
    }
    if (scanner.finish(buffer)) {
        require(scanner.unitStart() <= scanner.unitEnd() && scanner.unitEnd() <= buffer.size());
        units.emplace_back(ScpiScanner::Terminator, scanner.unit(buffer));
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const char separator = input.ConsumeBool() ? ';' : ',';
    std::vector<int> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (int &piece : pieces)
        piece = input.ConsumeIntegralInRange<int>(1, 64);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(text.data(), int(text.size()));

    const Units whole = scan(bytes, separator, {}, false);
    require(scan(bytes, separator, pieces, false) == whole);
    require(scan(bytes, separator, pieces, true) == whole);
    return 0;
}

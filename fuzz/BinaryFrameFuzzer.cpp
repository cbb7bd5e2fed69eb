// The binary frame reader: a 2-byte big-endian length, a JSON header, then a payload (the seeds
// hold such frames; the reader also takes an object followed by a payload).
#include "FuzzMain.h"
#include "frametv/WSFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    const QByteArray message = korvel::fuzz::bytes(data, size);
    korvel::fuzz::expectOnlyFrameErrors([&] {
        const vantrel::WSFrame frame = vantrel::WSFrame::parse(message);
        if (frame.binary)
            (void)frame.binary->size();
    });
    return 0;
}

// The WebSocket message parser: any text a TV sends on the art or remote channel.
#include "FuzzMain.h"
#include "frametv/ReplyValues.h"
#include "frametv/WSFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    korvel::fuzz::expectOnlyFrameErrors([&] {
        const vantrel::WSFrame frame = vantrel::WSFrame::parse(korvel::fuzz::bytes(data, size));
        // What the channels do with a frame: quote it redacted, and open its nested answer.
        (void)vantrel::reply::redactedText(frame.json);
        (void)vantrel::reply::nested(frame.json, "data");
    });
    return 0;
}

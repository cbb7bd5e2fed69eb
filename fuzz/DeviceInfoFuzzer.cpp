// Device information: the TV's answer to GET /api/v2/.
#include "FuzzMain.h"
#include "frametv/ReplyValues.h"
#include "frametv/TVDeviceInfo.h"

// Reading the text sits inside the guard too, so a FrameError thrown while turning the bytes into
// a reply ends the input quietly, just like one from the device-info parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    korvel::fuzz::expectOnlyFrameErrors([&] {
        const QByteArray text = korvel::fuzz::bytes(data, size);
        (void)vantrel::TVDeviceInfo::parse(vantrel::reply::parsedOrBadResponse(
            std::string_view(text.constData(), std::size_t(text.size())), QStringLiteral("device info")));
    });
    return 0;
}

// The side-socket header reader: the JSON text before each file a TV sends.
#include "FuzzMain.h"
#include "frametv/D2DSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    korvel::fuzz::expectOnlyFrameErrors([&] {
        const vantrel::D2DSocket::FileHeader header = vantrel::D2DSocket::parseHeader(korvel::fuzz::bytes(data, size));
        if (header.fileLength < 0 || header.fileLength > vantrel::D2DSocket::maxFileLength
            || header.name.size() > vantrel::D2DSocket::maxNameLength + 1)
            __builtin_trap(); // a cap that did not hold
    });
    return 0;
}

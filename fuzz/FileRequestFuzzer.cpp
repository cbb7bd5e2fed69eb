// The local file server's reading of a request head: what any device on the network may send.
#include "FuzzMain.h"
#include "frametv/LocalFileServer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    static const std::map<QString, vantrel::LocalFileServer::File> files = {
        { QStringLiteral("A0000000-0000-4000-8000-000000000000.mp4"), { QByteArray(1000, 'v'), "video/mp4" } },
        { QStringLiteral("B0000000-0000-4000-8000-000000000000.txt"), { QByteArray(), "text/plain" } },
    };
    const QByteArray head = korvel::fuzz::bytes(data, size);
    const vantrel::LocalFileServer::Response response = vantrel::LocalFileServer::respond(head, files);
    // Whatever is asked, the answer is a whole head and a slice inside the file.
    if (!response.head.startsWith("HTTP/1.1 ") || !response.head.endsWith("\r\n\r\n") || response.offset < 0
        || response.length < 0 || response.offset + response.length > response.content.size())
        std::abort();
    return 0;
}

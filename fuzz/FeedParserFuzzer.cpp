// The news feed reader: whatever bytes a feed server sends.
#include "TessiroKorvel/sources/FeedParser.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const korvel::FeedParser::Result result = korvel::FeedParser::parse(bytes);
    for (const korvel::FeedParser::Item& item : result.items) {
        if (item.title.isEmpty() || item.title != item.title.simplified())
            __builtin_trap(); // entries carry a cleaned, non-empty title
    }
    // The date reader also sees the raw text, as a date element would hand it over.
    const auto date = korvel::FeedParser::parseDate(QString::fromUtf8(bytes.left(64)).trimmed());
    if (date && !(date->unixSeconds() > -62135683200.0 && date->unixSeconds() < 253402387200.0))
        __builtin_trap(); // four-digit years at most
    return 0;
}

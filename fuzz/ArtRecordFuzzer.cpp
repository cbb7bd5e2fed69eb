// The art-record and slideshow readers: the "data" of a TV's answers to content lists,
// the picture on show and the slideshow status.
#include "FuzzMain.h"
#include "frametv/ArtItem.h"
#include "frametv/ReplyValues.h"
#include "frametv/SlideshowStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    const QByteArray text = korvel::fuzz::bytes(data, size);
    const auto answer = vantrel::reply::parsed(std::string_view(text.constData(), std::size_t(text.size())));
    if (!answer)
        return 0;
    korvel::fuzz::expectOnlyFrameErrors([&] { (void)vantrel::SlideshowStatus::parse(*answer); });
    korvel::fuzz::expectOnlyFrameErrors([&] {
        (void)vantrel::ArtItem::parse(*answer);
        // A content list: "content_list" as a JSON text or an array of records.
        if (const auto list = vantrel::reply::nested(*answer, "content_list"); list && list->is_array()) {
            for (const auto& entry : *list)
                (void)vantrel::ArtItem::parse(entry);
        }
    });
    return 0;
}

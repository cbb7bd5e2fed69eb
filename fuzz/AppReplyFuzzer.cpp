// What a TV says about its apps: an app's state over REST and the installed-apps event.
#include "FuzzMain.h"
#include "frametv/RemoteControl.h"
#include "frametv/ReplyValues.h"
#include "frametv/TVAppStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    const QByteArray text = korvel::fuzz::bytes(data, size);
    const std::optional<nlohmann::json> reply
        = vantrel::reply::parsed(std::string_view(text.constData(), std::size_t(text.size())));
    if (!reply)
        return 0;
    (void)vantrel::TVAppStatus::parse(*reply, QStringLiteral("3201807016597"));
    (void)vantrel::RemoteControl::parseInstalledApps(*reply);
    return 0;
}

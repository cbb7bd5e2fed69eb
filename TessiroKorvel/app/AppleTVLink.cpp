/*
 * Default hangCards and sendPace for links that can't hang cards: each throws the not-found
 * PushError naming the ref's service, so any caller sees no TV found.
 */
#include "TessiroKorvel/app/AppleTVLink.h"

#include "TessiroKorvel/app/PushError.h"

namespace korvel {

namespace {

PushError notFound(const AppleTVRef& ref)
{
    return PushError::failed(
        QStringLiteral("couldn't find Tessiro on “") + ref.service + QStringLiteral("”. Open Tessiro on the TV."));
}

} // namespace

QCoro::Task<std::vector<CardKind>> AppleTVLink::hangCards(Screen, AppleTVRef ref, CardPush)
{
    throw notFound(ref);
    co_return std::vector<CardKind> {};
}

QCoro::Task<> AppleTVLink::sendPace(Screen, AppleTVRef ref, int)
{
    throw notFound(ref);
    co_return;
}

} // namespace korvel

#pragma once

#include <chrono>

namespace korvel {

// How cards are sent to a Frame: a few at a time with rests, so the TV's art service keeps up.
struct UploadPacing
{
    int groupSize = 3; // cards sent one after another before a longer rest
    std::chrono::milliseconds betweenPhotos { 4000 };
    std::chrono::milliseconds betweenGroups { 12000 };
    int maxRecoveries = 2; // retries of one card after the TV answers with an error
    std::chrono::milliseconds recoveryRest { 10000 }; // times the retry's number
    std::chrono::milliseconds perUploadLimit { 60000 }; // one picture transfer

    bool operator==(const UploadPacing&) const = default;
};

} // namespace korvel

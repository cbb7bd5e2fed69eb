// The known-TVs file reader.
#include "FuzzMain.h"
#include "frametv/PinStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    korvel::fuzz::quietLogs();
    const vantrel::KnownTvsFile::Contents contents = vantrel::KnownTvsFile::parse(korvel::fuzz::bytes(data, size));
    for (const auto& [host, digest] : contents.pins) {
        if (digest.size() != 32)
            __builtin_trap(); // a pin that is no SHA-256
    }
    return 0;
}

#pragma once

#include "frametv/FrameError.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the input as bytes, and quiet logs (a damaged line is logged
// each time, which would drown libFuzzer's own output).
namespace korvel::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void quietLogs()
{
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)once;
}

// Runs `read`; the area's own error is the expected outcome of bad input, anything else
// escapes and ends the run as a crash.
template <typename Read> void expectOnlyFrameErrors(Read read)
{
    try {
        read();
    } catch (const vantrel::FrameError&) {
    }
}

} // namespace korvel::fuzz

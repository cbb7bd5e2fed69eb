#pragma once

#include "platform/JsonCodec.h"

#include <gtest/gtest.h>

namespace korvel::testing {

inline Json json(const char* text)
{
    return parseJson(QByteArray(text));
}

template <class T> T decode(const char* text)
{
    return readJson<T>(json(text));
}

// Written as text and read back, as a stored document would be.
template <class T> T roundTrip(const T& value)
{
    return readJson<T>(parseJson(dumpJson(writeJson(value))));
}

template <class T> std::string compact(const T& value)
{
    return dumpJson(writeJson(value)).toStdString();
}

// The decode fails; gives the error for further checks.
template <class T> std::optional<JsonError> decodeError(const char* text)
{
    try {
        readJson<T>(json(text));
    } catch (const JsonError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace korvel::testing

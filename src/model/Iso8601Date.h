#pragma once
// The document date form: RFC 3339 in UTC with milliseconds ("2025-03-14T09:26:53.589Z").
// Reading accepts the same profile with or without fractional seconds and with any RFC 3339 zone
// ("Z", "+02:00"; "+0200" as well). Read dates keep milliseconds; finer digits are dropped.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

using Date = std::chrono::system_clock::time_point;

// Writes the date with milliseconds (rounded toward the past) and the zone "Z".
std::string encodeISO8601Date(Date date);
void appendISO8601Date(std::string& out, Date date);

// The date, or nothing when the text is not an RFC 3339 date-time (a bare calendar date is refused).
std::optional<Date> parseISO8601Date(std::string_view text);

// As parseISO8601Date, but throws JsonDecodeError (data corrupted) "Invalid ISO-8601 date: <text>".
Date decodeISO8601Date(std::string_view text);

// The date truncated to what the document keeps (milliseconds), for comparisons after a round trip.
Date toStoredPrecision(Date date);

}  // namespace dorvik

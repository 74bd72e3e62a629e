/*
 * Converts dates to and from the document's text form digit by digit, with no stream or locale
 * involved. Writing floors the instant to milliseconds, then splits it into a calendar day and a
 * time of day. Reading moves one position through the text, each helper advancing it past what it
 * accepted, and checks the ranges before any date arithmetic. The throwing decoder is a wrapper
 * around the parser that returns nothing, so both accept the same texts.
 */
#include "model/Iso8601Date.h"

#include "model/JsonError.h"

#include <cstdint>
#include <limits>

namespace dorvik {

namespace {

using namespace std::chrono;

// Fills the buffer from the right, so leading zeros come by themselves: 7 at width 3 gives "007".
// The value must not be negative and the width must not exceed the 8 bytes of the buffer.
void appendDigits(std::string& out, int64_t value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, std::size_t(width));
}

// Reads exactly `width` ASCII digits at `pos`.
bool readDigits(std::string_view s, std::size_t& pos, int width, int& value) {
    // Checking the length first lets the loop index without bounds tests. On failure neither the
    // position nor the value changes.
    if (pos + std::size_t(width) > s.size()) return false;
    int v = 0;
    for (int i = 0; i < width; ++i) {
        const char c = s[pos + std::size_t(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    pos += std::size_t(width);
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

Date toStoredPrecision(Date date) {
    // floor, not a plain cast, which would round toward zero and move dates before 1970 forward:
    // -1.5 ms becomes -2 ms here, not -1.
    return time_point_cast<system_clock::duration>(floor<milliseconds>(date));
}

void appendISO8601Date(std::string& out, Date date) {
    const auto ms = floor<milliseconds>(date);
    // Flooring to the day keeps the remainder at zero or above even before 1970: -1 ms is day -1
    // plus 86'399'999 ms, which prints as 1969-12-31T23:59:59.999Z.
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    int64_t rest = (ms - day).count();
    const int64_t hour = rest / 3'600'000;
    rest %= 3'600'000;
    const int64_t minute = rest / 60'000;
    rest %= 60'000;
    const int64_t second = rest / 1000;
    const int64_t milli = rest % 1000;
    appendDigits(out, int(ymd.year()), 4);
    out += '-';
    appendDigits(out, unsigned(ymd.month()), 2);
    out += '-';
    appendDigits(out, unsigned(ymd.day()), 2);
    out += 'T';
    appendDigits(out, hour, 2);
    out += ':';
    appendDigits(out, minute, 2);
    out += ':';
    appendDigits(out, second, 2);
    out += '.';
    appendDigits(out, milli, 3);
    out += 'Z';
}

std::string encodeISO8601Date(Date date) {
    std::string out;
    out.reserve(24);
    appendISO8601Date(out, date);
    return out;
}

std::optional<Date> parseISO8601Date(std::string_view s) {
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!readDigits(s, pos, 4, y) || !expect(s, pos, '-') || !readDigits(s, pos, 2, mo) || !expect(s, pos, '-') ||
        !readDigits(s, pos, 2, d))
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return std::nullopt;
    ++pos;
    if (!readDigits(s, pos, 2, h) || !expect(s, pos, ':') || !readDigits(s, pos, 2, mi) || !expect(s, pos, ':') ||
        !readDigits(s, pos, 2, sec))
        return std::nullopt;
    int milli = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Digits past the third are still consumed but add nothing, so "5899" gives 589; the
            // loop below scales short fractions up, "5" to 500.
            if (digits < 3) milli = milli * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return std::nullopt;
        for (int i = digits; i < 3; ++i) milli *= 10;
    }
    int offsetMinutes = 0;
    if (pos >= s.size()) return std::nullopt;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!readDigits(s, pos, 2, oh)) return std::nullopt;
        // The result is ignored because the colon is optional: without one the position stays put
        // and the minutes are read from there.
        expect(s, pos, ':');
        if (!readDigits(s, pos, 2, om) || oh > 23 || om > 59) return std::nullopt;
        // "+02:00" gives 120. Local time is ahead of UTC by that much, so the offset is subtracted
        // below.
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // A leap second written as ":60" is refused too.
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // Catches month 13 or 30 February, which the digit checks let through.
    if (!ymd.ok()) return std::nullopt;
    const int64_t totalMs = int64_t(sys_days{ymd}.time_since_epoch().count()) * 86'400'000 +
                            int64_t(h * 3600 + mi * 60 + sec - offsetMinutes * 60) * 1000 + milli;
    // The clock counts nanoseconds in 64 bits; refuse instants it cannot hold rather than overflow.
    constexpr int64_t maxMs = std::numeric_limits<system_clock::rep>::max() / 1'000'000 - 1;
    if (totalMs > maxMs || totalMs < -maxMs) return std::nullopt;
    return Date{duration_cast<system_clock::duration>(milliseconds{totalMs})};
}

Date decodeISO8601Date(std::string_view text) {
    if (auto date = parseISO8601Date(text)) return *date;
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "Invalid ISO-8601 date: " + std::string(text));
}

}  // namespace dorvik

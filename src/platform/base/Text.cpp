/*
 * Checks, normalises, trims, cuts, escapes and orders UTF-8 text with ICU. Functions that need
 * ICU's string type go through toUnicode and toUtf8, while the scanning ones step over the bytes
 * with ICU's macros and copy slices of the input. Plain ASCII often takes a shortcut, and where
 * ICU fails the functions fall back to the input text, a plain count or byte order instead of
 * reporting an error. Comparison and sort keys share one collator, so that both give the same
 * order.
 */
#include "platform/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>

namespace dorvik::text {
namespace {

// fromUTF8 turns ill-formed sequences into U+FFFD, so a caller that promises to return invalid
// input unchanged must test isValidUtf8 before converting.
icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    int32_t i = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int32_t>(bytes.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::string validUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < n;) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT moves `i` past the whole sequence and makes `c` negative when it is ill-formed.
        // A three-byte character cut after E2 82 therefore gives one U+FFFD, not two.
        U8_NEXT(p, i, n, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.data() + start, std::size_t(i - start));
    }
    return out;
}

std::string nfc(std::string_view utf8) {
    if (isAscii(utf8) || !isValidUtf8(utf8)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* norm = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::UnicodeString src = toUnicode(utf8);
    if (norm->isNormalized(src, status) && U_SUCCESS(status)) return std::string(utf8);
    // A failed status from isNormalized would make normalize return at once without working, so it
    // is cleared first.
    status = U_ZERO_ERROR;
    const icu::UnicodeString out = norm->normalize(src, status);
    return U_SUCCESS(status) ? toUtf8(out) : std::string(utf8);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII for this shortcut: the Kelvin sign U+212A normalises to a plain "K", so
    // an ASCII text can equal one that is not.
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

std::string trimmed(std::string_view utf8) {
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto n = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < n) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(p, next, n, c);
        // An ill-formed sequence counts as text and ends the trimming, so its bytes are kept.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    // For a text of white space alone `start` has reached `n`, the loop below does not run and the
    // result is empty.
    int32_t end = n;
    while (end > start) {
        int32_t prev = end;
        UChar32 c;
        U8_PREV(p, 0, prev, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = prev;
    }
    return std::string(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

namespace {
// Walks grapheme boundaries; returns the UTF-16 offset after `limit` clusters and the cluster count.
std::pair<int32_t, std::size_t> walkGraphemes(const icu::UnicodeString& u, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the whole length in UTF-16 units stands in for the count:
    // prefixGraphemes then returns the text uncut and graphemeCount gives code units.
    if (U_FAILURE(status)) return {u.length(), static_cast<std::size_t>(u.length())};
    it->setText(u);
    std::size_t count = 0;
    int32_t pos = it->first();
    while (count < limit) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        pos = next;
        ++count;
    }
    return {pos, count};
}
}  // namespace

std::string prefixGraphemes(std::string_view utf8, std::size_t maxClusters) {
    if (utf8.size() <= maxClusters && isAscii(utf8)) return std::string(utf8);
    const icu::UnicodeString u = toUnicode(utf8);
    const auto [end, count] = walkGraphemes(u, maxClusters);
    (void)count;
    // A text that fits is returned from its own bytes, not converted back, so ill-formed sequences
    // in it survive.
    if (end >= u.length()) return std::string(utf8);
    return toUtf8(u.tempSubString(0, end));
}

std::string escapeControlBytes(std::string_view utf8) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto n = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < n;) {
        const uint8_t byte = p[i];
        if (byte >= 0x80) {
            const int32_t start = i;
            UChar32 c;
            U8_NEXT(p, i, n, c);
            if (c >= 0) {
                out.append(utf8.data() + start, std::size_t(i - start));
                continue;
            }
            // Each byte of the ill-formed sequence is written out, so a cut E2 82 becomes
            // \xE2\x82.
            for (int32_t k = start; k < i; ++k) {
                out += "\\x";
                out += hex[p[k] >> 4];
                out += hex[p[k] & 0xF];
            }
            continue;
        }
        ++i;
        if (byte >= 0x20 && byte != 0x7F) {
            out += char(byte);
            continue;
        }
        out += "\\u00";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

std::size_t graphemeCount(std::string_view utf8) {
    const icu::UnicodeString u = toUnicode(utf8);
    // The largest size_t serves as the limit, so the walk ends only at the end of the text.
    return walkGraphemes(u, static_cast<std::size_t>(-1)).second;
}

namespace {
// The file-manager collator, made once; compare and sort keys go through it under one lock.
struct StandardCollator {
    std::unique_ptr<icu::Collator> collator;
    std::mutex mutex;  // Collator::compare is const but not documented thread-safe for clones

    static StandardCollator& shared() {
        static StandardCollator instance;
        return instance;
    }

private:
    StandardCollator() {
        UErrorCode status = U_ZERO_ERROR;
        // Under LANG=C ICU picks en_US_POSIX, whose tailoring makes case a primary difference.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        collator.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            collator.reset();
            return;
        }
        // Secondary strength ignores case but keeps accents: "a" equals "A" and differs from "á".
        // Numeric collation puts "file2" before "file10".
        collator->setStrength(icu::Collator::SECONDARY);
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
};

int bytewiseCompare(std::string_view a, std::string_view b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }
}  // namespace

// Zero does not mean the same bytes: "A.txt" and "a.txt" compare equal, so a caller that needs a
// total order must break ties itself.
int localizedStandardCompare(std::string_view a, std::string_view b) {
    StandardCollator& shared = StandardCollator::shared();
    if (!shared.collator) return bytewiseCompare(a, b);
    UErrorCode status = U_ZERO_ERROR;
    std::lock_guard lock(shared.mutex);
    const UCollationResult r =
        shared.collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                     icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return bytewiseCompare(a, b);
    return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

std::string localizedSortKey(std::string_view utf8) {
    std::string key;
    appendLocalizedSortKey(key, utf8);
    return key;
}

void appendLocalizedSortKey(std::string& out, std::string_view utf8) {
    StandardCollator& shared = StandardCollator::shared();
    if (!shared.collator) {
        // Raw bytes as the key match bytewiseCompare, which localizedStandardCompare uses when
        // there is no collator.
        out.append(utf8);
        return;
    }
    const icu::UnicodeString u = toUnicode(utf8);
    uint8_t shortKey[64];
    std::lock_guard lock(shared.mutex);
    // getSortKey returns the full length needed, with the final zero, even when the buffer is too
    // small. A key of up to 64 bytes is done in one call; a longer one is made again straight in
    // `out`, after what it already holds.
    const int32_t length = shared.collator->getSortKey(u, shortKey, int32_t(sizeof shortKey));
    if (length <= int32_t(sizeof shortKey)) {
        if (length > 0) out.append(reinterpret_cast<const char*>(shortKey), std::size_t(length - 1));  // no final zero
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + std::size_t(length));
    shared.collator->getSortKey(u, reinterpret_cast<uint8_t*>(out.data() + at), length);
    out.resize(out.size() - 1);  // drop the terminating zero byte
}

std::string lowered(std::string_view utf8) {
    if (isAscii(utf8)) return asciiLower(utf8);
    if (!isValidUtf8(utf8)) return std::string(utf8);
    icu::UnicodeString u = toUnicode(utf8);
    // The root locale keeps the result the same everywhere; Turkish rules would turn "I" into a
    // dotless "ı".
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace dorvik::text

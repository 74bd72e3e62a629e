#pragma once
// A span of characters in a built transcript text, counted in UTF-16 code units as the text widget counts
// them.
namespace dorvik {

struct TextRange {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    bool contains(int index) const { return index >= location && index < end(); }
    bool intersects(const TextRange& other) const {
        return location < other.end() && other.location < end() && length > 0 && other.length > 0;
    }

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace dorvik

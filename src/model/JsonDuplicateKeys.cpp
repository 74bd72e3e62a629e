/*
 * Finds the first key that an object repeats by running Boost.JSON's streaming parser over the
 * text with a handler that stores keys instead of values. The handler keeps a stack with one frame
 * for each open object or array; opening and closing move its depth, and a finished value is
 * counted in the frame around it. Once a repeat stops the parse, those frames yield the path of
 * the object. Counting the members of a parsed tree is the cheap check that tells a caller whether
 * this second parse is worthwhile.
 */
#include "model/JsonDuplicateKeys.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace dorvik {
namespace {

namespace bj = boost::json;

// A parse handler that builds nothing: it keeps the keys of each open object and stops at the first repeat,
// remembering where it is for the message.
class DuplicateKeyFinder {
public:
    // The parser requires these limits of its handler; they match the library's own containers.
    static constexpr std::size_t max_object_size = bj::object::max_size();
    static constexpr std::size_t max_array_size = bj::array::max_size();
    static constexpr std::size_t max_key_size = bj::string::max_size();
    static constexpr std::size_t max_string_size = bj::string::max_size();

    // In all these callbacks true lets the parse go on and false stops it.
    bool on_document_begin(bj::error_code&) { return true; }
    bool on_document_end(bj::error_code&) { return true; }
    bool on_object_begin(bj::error_code&) { return open(true); }
    bool on_object_end(std::size_t, bj::error_code&) { return close(); }
    bool on_array_begin(bj::error_code&) { return open(false); }
    bool on_array_end(std::size_t, bj::error_code&) { return close(); }
    bool on_key_part(bj::string_view part, std::size_t, bj::error_code&) {
        key_.append(part.data(), part.size());
        return true;
    }
    bool on_key(bj::string_view part, std::size_t, bj::error_code& ec) {
        key_.append(part.data(), part.size());
        // A key is only reported inside an open object, so the depth is at least 1 here.
        Frame& object = frames_[depth_ - 1];
        // On a repeat key_ is left as it is, for repeatedKey to return.
        if (!object.keys.insert(key_).second) {
            found_ = true;
            ec = bj::error::exception;  // stops the parse here
            return false;
        }
        // The frame keeps the key for the path, and key_ takes over the frame's old buffer, to be
        // emptied and reused for the next key.
        object.key.swap(key_);
        key_.clear();
        return true;
    }
    bool on_string_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
    bool on_string(bj::string_view, std::size_t, bj::error_code&) { return valueEnded(); }
    bool on_number_part(bj::string_view, bj::error_code&) { return true; }
    bool on_int64(std::int64_t, bj::string_view, bj::error_code&) { return valueEnded(); }
    bool on_uint64(std::uint64_t, bj::string_view, bj::error_code&) { return valueEnded(); }
    bool on_double(double, bj::string_view, bj::error_code&) { return valueEnded(); }
    bool on_bool(bool, bj::error_code&) { return valueEnded(); }
    bool on_null(bj::error_code&) { return valueEnded(); }
    bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
    bool on_comment(bj::string_view, bj::error_code&) { return true; }

    bool found() const { return found_; }
    // Meaningful only once found() is true; before that it holds whatever part of a key has been
    // gathered.
    const std::string& repeatedKey() const { return key_; }

    // The location of the object holding the repeated key, as JsonDecodeError writes paths.
    std::string objectPath() const {
        std::string path;
        // Stops short of the innermost frame, which is the object holding the repeat: only the
        // frames around it locate it. For {"videos":[{},{"a":1,"a":2}]} they give "videos" and
        // then "[1]", so "videos[1]".
        for (std::size_t i = 0; i + 1 < depth_; ++i) {
            const Frame& frame = frames_[i];
            if (!frame.object) {
                path += '[' + std::to_string(frame.elements) + ']';
            } else {
                if (!path.empty()) path += '.';
                path += frame.key;
            }
        }
        return path;
    }

private:
    // One open object or array. Only the fields for its own kind carry meaning.
    struct Frame {
        bool object = false;
        std::size_t elements = 0;  // an array's values so far: the index of the one being read
        std::string key;           // an object's key being read
        std::unordered_set<std::string> keys;
    };

    bool open(bool object) {
        // Frames stay in the vector after they close, so that their buffers can be reused; depth_
        // alone says how many are live. Growth may move the frames, so the reference is taken
        // afterwards.
        if (depth_ == frames_.size()) frames_.emplace_back();
        Frame& frame = frames_[depth_++];
        frame.object = object;
        frame.elements = 0;
        frame.key.clear();
        // Clearing costs as many buckets as the set ever had: a set that held a large object is replaced.
        if (frame.keys.bucket_count() > 64) frame.keys = {};
        frame.keys.clear();
        return true;
    }
    bool close() {
        --depth_;
        // With the depth already lowered, this counts the closed object or array as one value of
        // the frame around it.
        return valueEnded();
    }
    bool valueEnded() {
        // A top-level value has no frame around it, hence the depth test.
        if (depth_ > 0 && !frames_[depth_ - 1].object) ++frames_[depth_ - 1].elements;
        return true;
    }

    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    std::string key_;
    bool found_ = false;
};

}  // namespace

// Counts {"a":{"b":1}} as 2. It recurses once per nesting level, so the depth limit used when
// parsing also bounds the stack use.
std::size_t jsonMembersInTree(const bj::value& value) noexcept {
    std::size_t members = 0;
    if (const auto* object = value.if_object()) {
        members += object->size();
        for (const auto& member : *object) members += jsonMembersInTree(member.value());
    } else if (const auto* array = value.if_array()) {
        for (const auto& element : *array) members += jsonMembersInTree(element);
    }
    return members;
}

std::optional<JsonDuplicateKeyError> findDuplicateJsonKey(std::string_view text, std::size_t maxDepth) {
    bj::parse_options options;
    options.max_depth = maxDepth;
    bj::basic_parser<DuplicateKeyFinder> parser(options);
    bj::error_code ec;
    // Where the parser stopped: just past the repeated key.
    const std::size_t stoppedAt = std::min(parser.write_some(false, text.data(), text.size(), ec), text.size());
    const DuplicateKeyFinder& finder = parser.handler();
    // A syntax error or too deep a nesting also ends the parse, but without a repeat found, and so
    // gives nothing.
    if (!finder.found()) return std::nullopt;
    const auto line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::ptrdiff_t(stoppedAt), '\n'));
    return JsonDuplicateKeyError(finder.repeatedKey(), finder.objectPath(), line + 1);
}

}  // namespace dorvik

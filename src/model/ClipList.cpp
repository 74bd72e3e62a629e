#include "model/ClipList.h"

#include "model/JsonRead.h"
#include "model/JsonWriter.h"

namespace dorvik {

namespace {

// Clips are created non-const so that a sole owner may later change one in place (see mutableAt).
ClipList::Ptr makeClip(VideoItem clip) {
    return std::make_shared<VideoItem>(std::move(clip));
}

}  // namespace

ClipList::ClipList(std::initializer_list<VideoItem> clips) {
    clips_.reserve(clips.size());
    for (const auto& c : clips) clips_.push_back(makeClip(c));
}

ClipList::ClipList(std::vector<VideoItem> clips) {
    clips_.reserve(clips.size());
    for (auto& c : clips) clips_.push_back(makeClip(std::move(c)));
}

std::optional<std::size_t> ClipList::indexOf(std::string_view id) const {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i]->id == id) return i;
    }
    return std::nullopt;
}

const VideoItem* ClipList::find(std::string_view id) const {
    auto i = indexOf(id);
    return i ? clips_[*i].get() : nullptr;
}

void ClipList::push_back(VideoItem clip) {
    clips_.push_back(makeClip(std::move(clip)));
}

void ClipList::set(std::size_t index, VideoItem clip) {
    clips_[index] = makeClip(std::move(clip));
}

void ClipList::insert(std::size_t index, VideoItem clip) {
    clips_.insert(clips_.begin() + std::ptrdiff_t(index), makeClip(std::move(clip)));
}

VideoItem& ClipList::mutableAt(std::size_t index) {
    Ptr& p = clips_[index];
    // Sole owner: nobody else can observe the clip, so it may change in place. Otherwise copy first. (A clip
    // decoded into a shared block never counts as solely owned, so it is always copied out on its first edit.)
    if (p.use_count() != 1) p = makeClip(*p);
    return const_cast<VideoItem&>(*p);
}

bool operator==(const ClipList& a, const ClipList& b) {
    if (a.clips_.size() != b.clips_.size()) return false;
    for (std::size_t i = 0; i < a.clips_.size(); ++i) {
        const auto& x = a.clips_[i];
        const auto& y = b.clips_[i];
        if (x != y && !(*x == *y)) return false;
    }
    return true;
}

std::size_t ClipList::replaceChanged(const std::function<bool(VideoItem&)>& change) {
    std::size_t changed = 0;
    for (auto& p : clips_) {
        VideoItem copy = *p;
        if (change(copy)) {
            p = makeClip(std::move(copy));
            ++changed;
        }
    }
    return changed;
}

void ClipList::writeJson(JsonWriter& w) const {
    w.beginArray();
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const std::size_t before = w.bytesWritten();
        clips_[i]->writeJson(w);
        // Growing a document of many megabytes by doubling copies it again and again; size it from the
        // first clip instead, with a margin for longer ones.
        if (i == 0) w.reserveMore((w.bytesWritten() - before) * (clips_.size() - 1) * 5 / 4 + 4096);
    }
    w.endArray();
}

ClipList ClipList::fromJson(const boost::json::value& v) {
    const auto& a = json::asArray(v);
    // Decoded clips live in one shared block (each pointer aliases its slot and keeps the block alive):
    // one allocation instead of one large allocation per clip, which dominates opening a big project.
    auto block = std::make_shared<std::vector<VideoItem>>(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        try {
            (*block)[i] = VideoItem::fromJson(a[i]);
        } catch (JsonDecodeError& e) {
            e.prependIndex(i);
            throw;
        }
    }
    ClipList out;
    out.clips_.reserve(a.size());
    for (auto& clip : *block) out.clips_.emplace_back(block, &clip);
    return out;
}

std::vector<VideoItem> ClipList::toVector() const {
    std::vector<VideoItem> out;
    out.reserve(clips_.size());
    for (const auto& p : clips_) out.push_back(*p);
    return out;
}

}  // namespace dorvik

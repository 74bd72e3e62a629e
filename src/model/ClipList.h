#pragma once
// The clips of a project, held as immutable shared values. Copying a ClipList copies pointers only, so a
// Project copy (an undo snapshot, the store's copy-edit-compare) costs one pointer per clip; an edit copies
// just the clip it changes (copy-on-write), and equality skips clips that two lists share.
//
//   project.videos.edit(i, [](VideoItem& clip) { clip.rating = 4; });
//   project.videos.editById(id, [](VideoItem& clip) { clip.tags.push_back("b-roll"); });
//   for (const VideoItem& clip : project.videos) ...
#include "model/VideoItem.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvik {

class ClipList {
public:
    using Ptr = std::shared_ptr<const VideoItem>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = VideoItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const VideoItem*;
        using reference = const VideoItem&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Ptr>::const_iterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        reference operator[](difference_type n) const { return *it_[n]; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++it_;
            return t;
        }
        const_iterator& operator--() {
            --it_;
            return *this;
        }
        const_iterator operator--(int) {
            auto t = *this;
            --it_;
            return t;
        }
        const_iterator& operator+=(difference_type n) {
            it_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            it_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }
        // The shared value under the iterator.
        const Ptr& shared() const { return *it_; }

    private:
        friend class ClipList;
        std::vector<Ptr>::const_iterator it_;
    };
    using iterator = const_iterator;
    using value_type = VideoItem;
    using size_type = std::size_t;

    ClipList() = default;
    ClipList(std::initializer_list<VideoItem> clips);
    explicit ClipList(std::vector<VideoItem> clips);

    std::size_t size() const { return clips_.size(); }
    bool empty() const { return clips_.empty(); }
    const VideoItem& operator[](std::size_t i) const { return *clips_[i]; }
    const VideoItem& front() const { return *clips_.front(); }
    const VideoItem& back() const { return *clips_.back(); }
    const_iterator begin() const { return const_iterator(clips_.begin()); }
    const_iterator end() const { return const_iterator(clips_.end()); }

    // The shared value at `i`, for holders that want to keep a clip without copying it.
    const Ptr& shared(std::size_t i) const { return clips_[i]; }

    // Index of the first clip with this id.
    std::optional<std::size_t> indexOf(std::string_view id) const;
    // The first clip with this id, or null.
    const VideoItem* find(std::string_view id) const;

    void reserve(std::size_t n) { clips_.reserve(n); }
    void push_back(VideoItem clip);
    // Adds a clip that is already shared (from shared() of another list, or std::make_shared<VideoItem>; never
    // an object created const, since a sole owner's edit changes the clip in place).
    void push_back(Ptr clip) { clips_.push_back(std::move(clip)); }
    void insert(std::size_t index, VideoItem clip);
    void set(std::size_t index, VideoItem clip);
    void erase(std::size_t index) { clips_.erase(clips_.begin() + std::ptrdiff_t(index)); }
    // Removes every clip for which `pred(const VideoItem&)` is true; returns how many.
    template <class Pred>
    std::size_t eraseIf(Pred pred) {
        return std::erase_if(clips_, [&](const Ptr& p) { return pred(*p); });
    }
    void clear() { clips_.clear(); }

    // Changes the clip at `index` through `change(VideoItem&)`. A clip shared with another list (a snapshot)
    // is copied first, so the other list never sees the change.
    template <class F>
    void edit(std::size_t index, F&& change) {
        change(mutableAt(index));
    }
    // Edits the first clip with this id; returns false (changing nothing) when no clip has it.
    template <class F>
    bool editById(std::string_view id, F&& change) {
        auto i = indexOf(id);
        if (!i) return false;
        change(mutableAt(*i));
        return true;
    }
    // Edits every clip; only clips that `change` reports changed (returns true) are replaced, the others
    // stay shared. Returns how many changed.
    template <class F>
    std::size_t editEach(F&& change) {
        return replaceChanged(std::function<bool(VideoItem&)>(std::forward<F>(change)));
    }

    // Element by element, in order; clips that both lists share compare equal without a field comparison.
    friend bool operator==(const ClipList& a, const ClipList& b);

    // A JSON array of clip objects.
    void writeJson(JsonWriter& w) const;
    static ClipList fromJson(const boost::json::value& v);

    // Plain copies of the clips, for code that wants a vector.
    std::vector<VideoItem> toVector() const;

private:
    VideoItem& mutableAt(std::size_t index);
    std::size_t replaceChanged(const std::function<bool(VideoItem&)>& change);

    std::vector<Ptr> clips_;
};

}  // namespace dorvik

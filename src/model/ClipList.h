#pragma once
// The clips of a project, held as immutable shared values in a shallow tree of shared nodes. Copying a
// ClipList copies two pointers, so a Project copy (an undo snapshot, the store's copy-edit-compare) costs the
// same for any number of clips. An edit copies only the nodes on the path to the clip it changes and the clip
// itself (copy-on-write; a sole owner changes them in place), equality skips subtrees that two lists share,
// and lookup by id goes through a hash index that copies share and that is rebuilt only after the order or
// an id changed.
//
//   project.videos.edit(i, [](VideoItem& clip) { clip.rating = 4; });
//   project.videos.editById(id, [](VideoItem& clip) { clip.tags.push_back("b-roll"); });
//   for (const VideoItem& clip : project.videos) ...
//
// Like any value, one list may be read from several threads at once, and copies of it may be read and
// edited on different threads; a list must not be read while it is being changed.
#include "model/VideoItem.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvik {

class ClipList {
    struct Node;

public:
    using Ptr = std::shared_ptr<const VideoItem>;

    // Walks the leaves of the tree, stepping within a leaf without descending from the root again.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = VideoItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const VideoItem*;
        using reference = const VideoItem&;

        const_iterator() = default;
        reference operator*() const { return **slot(); }
        pointer operator->() const { return slot()->get(); }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            ++i_;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        const_iterator& operator--() {
            --i_;
            settle();
            return *this;
        }
        const_iterator operator--(int) {
            auto t = *this;
            --*this;
            return t;
        }
        const_iterator& operator+=(difference_type n) {
            i_ += std::size_t(n);
            settle();
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.i_) - difference_type(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.i_ <=> b.i_;
        }
        // The shared value under the iterator.
        const Ptr& shared() const { return *slot(); }

    private:
        friend class ClipList;
        const_iterator(const Node* root, std::size_t i) : root_(root), i_(i) { settle(); }
        const Ptr* slot() const { return items_ + (i_ - first_); }
        // Finds the leaf again only when the position left the current one.
        void settle() {
            if (i_ - first_ >= last_ - first_) seek();
        }
        void seek();

        const Node* root_ = nullptr;
        std::size_t i_ = 0;
        std::size_t first_ = 0;  // positions [first_, last_) are in the leaf whose clips start at items_
        std::size_t last_ = 0;
        const Ptr* items_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = VideoItem;
    using size_type = std::size_t;

    ClipList() = default;
    ClipList(std::initializer_list<VideoItem> clips);
    explicit ClipList(std::vector<VideoItem> clips);

    std::size_t size() const;
    bool empty() const { return !root_; }
    const VideoItem& operator[](std::size_t i) const { return *shared(i); }
    const VideoItem& front() const { return *shared(0); }
    const VideoItem& back() const { return *shared(size() - 1); }
    const_iterator begin() const { return const_iterator(root_.get(), 0); }
    const_iterator end() const { return const_iterator(root_.get(), size()); }

    // The shared value at `i`, for holders that want to keep a clip without copying it.
    const Ptr& shared(std::size_t i) const;

    // Index of the first clip with this id.
    std::optional<std::size_t> indexOf(std::string_view id) const;
    // The first clip with this id, or null.
    const VideoItem* find(std::string_view id) const;

    // Kept for callers that size a vector first; the tree needs no reservation.
    void reserve(std::size_t) {}
    void push_back(VideoItem clip);
    // Adds a clip that is already shared (from shared() of another list, or std::make_shared<VideoItem>; never
    // an object created const, since a sole owner's edit changes the clip in place).
    void push_back(Ptr clip);
    void insert(std::size_t index, VideoItem clip);
    void set(std::size_t index, VideoItem clip);
    void erase(std::size_t index);
    // Removes every clip for which `pred(const VideoItem&)` is true; returns how many.
    template <class Pred>
    std::size_t eraseIf(Pred pred) {
        return eraseWhere([&pred](const VideoItem& clip) -> bool { return pred(clip); });
    }
    void clear();

    // Changes the clip at `index` through `change(VideoItem&)`. A clip shared with another list (a snapshot)
    // is copied first, so the other list never sees the change.
    template <class F>
    void edit(std::size_t index, F&& change) {
        VideoItem& clip = mutableAt(index);
        std::string id = clip.id;
        try {
            change(clip);
        } catch (...) {
            noteIdChange(clip, id);
            throw;
        }
        noteIdChange(clip, id);
    }
    // Edits the first clip with this id; returns false (changing nothing) when no clip has it.
    template <class F>
    bool editById(std::string_view id, F&& change) {
        auto i = indexOf(id);
        if (!i) return false;
        edit(*i, std::forward<F>(change));
        return true;
    }
    // Edits every clip; only clips that `change` reports changed (returns true) are replaced, the others
    // stay shared. Returns how many changed.
    template <class F>
    std::size_t editEach(F&& change) {
        return replaceChanged([&change](VideoItem& clip) -> bool { return change(clip); });
    }

    // Element by element, in order; subtrees and clips that both lists share compare equal without a field
    // comparison.
    friend bool operator==(const ClipList& a, const ClipList& b);

    // A JSON array of clip objects.
    void writeJson(JsonWriter& w) const;
    static ClipList fromJson(const boost::json::value& v);

    // Plain copies of the clips, for code that wants a vector.
    std::vector<VideoItem> toVector() const;

private:
    struct Leaf;
    struct Branch;
    struct Tree;
    struct IdIndex;
    using NodePtr = std::shared_ptr<Node>;

    static ClipList fromShared(std::vector<Ptr> clips);
    VideoItem& mutableAt(std::size_t index);
    std::size_t replaceChanged(const std::function<bool(VideoItem&)>& change);
    std::size_t eraseWhere(const std::function<bool(const VideoItem&)>& pred);
    void noteIdChange(const VideoItem& clip, const std::string& before) {
        if (clip.id != before) dropIndex();
    }
    // Called after the order or an id changed: this list stops sharing the old index.
    void dropIndex();

    NodePtr root_;  // null when empty
    std::shared_ptr<IdIndex> index_;
};

}  // namespace dorvik

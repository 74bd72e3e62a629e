#include "model/ClipList.h"

#include "model/JsonError.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

namespace dorvik {

namespace {

// Entries per node. An edit copies one node per level, this many pointers each; 32 keeps 50,000 clips within
// three levels, and a whole list of 1,000 within two.
constexpr std::uint32_t kFanout = 32;
// A node left with fewer entries than this by an erase joins a neighbour when both fit in one node.
constexpr std::uint32_t kMinFill = kFanout / 4;

template <class T>
using Slots = std::array<T, kFanout>;

// Clips are created non-const so that a sole owner may later change one in place (see mutableAt).
ClipList::Ptr makeClip(VideoItem clip) {
    return std::make_shared<VideoItem>(std::move(clip));
}

template <class T>
void insertSlot(Slots<T>& a, std::uint32_t& width, std::uint32_t pos, T value) {
    for (std::uint32_t j = width; j > pos; --j) a[j] = std::move(a[j - 1]);
    a[pos] = std::move(value);
    ++width;
}

template <class T>
void eraseSlot(Slots<T>& a, std::uint32_t& width, std::uint32_t pos) {
    for (std::uint32_t j = pos; j + 1 < width; ++j) a[j] = std::move(a[j + 1]);
    a[--width] = T{};
}

// Inserts into a full node by moving its upper part to the empty `right`. Appending at the end keeps the left
// node full, so a list built by appending stays dense.
template <class T>
void splitInsert(Slots<T>& left, std::uint32_t& leftWidth, Slots<T>& right, std::uint32_t& rightWidth,
                 std::uint32_t pos, T value) {
    const std::uint32_t keep = pos == kFanout ? kFanout : kFanout / 2;
    for (std::uint32_t j = keep; j < kFanout; ++j) right[j - keep] = std::move(left[j]);
    leftWidth = keep;
    rightWidth = kFanout - keep;
    if (pos < keep || (pos == keep && keep < kFanout)) {
        insertSlot(left, leftWidth, pos, std::move(value));
    } else {
        insertSlot(right, rightWidth, pos - keep, std::move(value));
    }
}

// Cuts `n` entries into ceil(n / kFanout) runs of nearly equal length; calls `run(from, to)` for each.
template <class F>
void evenRuns(std::size_t n, F&& run) {
    std::size_t runs = (n + kFanout - 1) / kFanout;
    for (std::size_t from = 0; runs > 0; --runs) {
        const std::size_t to = from + (n - from + runs - 1) / runs;
        run(from, to);
        from = to;
    }
}

}  // namespace

// Every leaf is at the same depth. A node is never changed while another list holds it (Tree::own).
struct ClipList::Node {
    explicit Node(bool isLeaf) : leaf(isLeaf) {}
    bool leaf;
    std::uint32_t width = 0;  // entries in use
    std::size_t count = 0;    // clips in this subtree
};

struct ClipList::Leaf : Node {
    Leaf() : Node(true) {}
    Slots<Ptr> items;
};

struct ClipList::Branch : Node {
    Branch() : Node(false) {}
    Slots<NodePtr> kids;
    Slots<std::size_t> ends;  // ends[k]: clips in kids[0..k]
};

// First position of each id. Lists that share one index have the same ids at the same positions: every change
// of order or of an id gives the changed list a fresh index (dropIndex). Built on first use, under a lock, since
// copies sharing it may be read on several threads.
struct ClipList::IdIndex {
    struct Slot {
        std::uint32_t tag = 0;       // upper half of the id's hash
        std::uint32_t position = 0;  // index + 1; 0 marks an empty slot
    };
    std::mutex mutex;
    std::atomic<bool> ready{false};
    std::vector<Slot> slots;  // open addressing, linear probing
    std::size_t mask = 0;

    static std::uint64_t hash(std::string_view id) { return std::hash<std::string_view>{}(id); }

    void build(const ClipList& list) {
        std::vector<const std::string*> ids;
        ids.reserve(list.size());
        for (const VideoItem& clip : list) ids.push_back(&clip.id);
        std::size_t capacity = 16;
        while (capacity < ids.size() * 2) capacity *= 2;
        slots.assign(capacity, Slot{});
        mask = capacity - 1;
        for (std::uint32_t i = 0; i < ids.size(); ++i) {
            const std::uint64_t h = hash(*ids[i]);
            const auto tag = std::uint32_t(h >> 32);
            std::size_t pos = h & mask;
            bool seen = false;
            for (; slots[pos].position != 0 && !seen; pos = (pos + 1) & mask) {
                seen = slots[pos].tag == tag && *ids[slots[pos].position - 1] == *ids[i];
            }
            if (!seen) slots[pos] = {tag, i + 1};  // a later clip with a seen id is never the first
        }
    }
};

struct ClipList::Tree {
    static const Leaf& leaf(const Node& n) { return static_cast<const Leaf&>(n); }
    static Leaf& leaf(Node& n) { return static_cast<Leaf&>(n); }
    static const Branch& branch(const Node& n) { return static_cast<const Branch&>(n); }
    static Branch& branch(Node& n) { return static_cast<Branch&>(n); }

    // The child that holds position `i`, which becomes a position within that child. One past the end goes to
    // the last child.
    static std::uint32_t childFor(const Branch& b, std::size_t& i) {
        auto k = std::uint32_t(std::upper_bound(b.ends.begin(), b.ends.begin() + b.width, i) - b.ends.begin());
        if (k == b.width) --k;
        if (k > 0) i -= b.ends[k - 1];
        return k;
    }

    static void recount(Branch& b) {
        std::size_t total = 0;
        for (std::uint32_t k = 0; k < b.width; ++k) b.ends[k] = total += b.kids[k]->count;
        b.count = total;
    }

    // The node in `slot`, made this list's own: one that another list also holds is copied first.
    static Node& own(NodePtr& slot) {
        if (slot.use_count() == 1) {
            // Pairs with the release by the last other owner, so its reads happen before our writes.
            std::atomic_thread_fence(std::memory_order_acquire);
        } else if (slot->leaf) {
            slot = std::make_shared<Leaf>(leaf(*slot));
        } else {
            slot = std::make_shared<Branch>(branch(*slot));
        }
        return *slot;
    }

    static const Ptr& at(const Node* n, std::size_t i) {
        while (!n->leaf) {
            const Branch& b = branch(*n);
            n = b.kids[childFor(b, i)].get();
        }
        return leaf(*n).items[i];
    }

    // The slot of clip `i`, after making the path to it this list's own.
    static Ptr& mutableSlot(NodePtr& root, std::size_t i) {
        Node* n = &own(root);
        while (!n->leaf) {
            Branch& b = branch(*n);
            n = &own(b.kids[childFor(b, i)]);
        }
        return leaf(*n).items[i];
    }

    static NodePtr build(std::vector<Ptr> clips) {
        std::vector<NodePtr> level;
        evenRuns(clips.size(), [&](std::size_t from, std::size_t to) {
            auto l = std::make_shared<Leaf>();
            for (std::size_t i = from; i < to; ++i) l->items[l->width++] = std::move(clips[i]);
            l->count = l->width;
            level.push_back(std::move(l));
        });
        while (level.size() > 1) {
            std::vector<NodePtr> up;
            evenRuns(level.size(), [&](std::size_t from, std::size_t to) {
                auto b = std::make_shared<Branch>();
                for (std::size_t i = from; i < to; ++i) b->kids[b->width++] = std::move(level[i]);
                recount(*b);
                up.push_back(std::move(b));
            });
            level = std::move(up);
        }
        return level.empty() ? nullptr : std::move(level[0]);
    }

    // Inserts at `i` of an owned node; gives the new right sibling when the node had to split.
    static NodePtr insert(Node& n, std::size_t i, Ptr clip) {
        if (n.leaf) {
            Leaf& l = leaf(n);
            if (l.width < kFanout) {
                insertSlot(l.items, l.width, std::uint32_t(i), std::move(clip));
                l.count = l.width;
                return nullptr;
            }
            auto right = std::make_shared<Leaf>();
            splitInsert(l.items, l.width, right->items, right->width, std::uint32_t(i), std::move(clip));
            l.count = l.width;
            right->count = right->width;
            return right;
        }
        Branch& b = branch(n);
        const std::uint32_t k = childFor(b, i);
        NodePtr split = insert(own(b.kids[k]), i, std::move(clip));
        if (!split) {
            for (std::uint32_t j = k; j < b.width; ++j) ++b.ends[j];
            ++b.count;
            return nullptr;
        }
        if (b.width < kFanout) {
            insertSlot(b.kids, b.width, k + 1, std::move(split));
            recount(b);
            return nullptr;
        }
        auto right = std::make_shared<Branch>();
        splitInsert(b.kids, b.width, right->kids, right->width, k + 1, std::move(split));
        recount(b);
        recount(*right);
        return right;
    }

    static void insertAt(ClipList& list, std::size_t i, Ptr clip) {
        if (!list.root_) {
            auto l = std::make_shared<Leaf>();
            l->items[0] = std::move(clip);
            l->width = 1;
            l->count = 1;
            list.root_ = std::move(l);
        } else if (NodePtr right = insert(own(list.root_), i, std::move(clip))) {
            auto top = std::make_shared<Branch>();
            top->kids[0] = std::move(list.root_);
            top->kids[1] = std::move(right);
            top->width = 2;
            recount(*top);
            list.root_ = std::move(top);
        }
        list.dropIndex();
    }

    static void erase(Node& n, std::size_t i) {
        if (n.leaf) {
            Leaf& l = leaf(n);
            eraseSlot(l.items, l.width, std::uint32_t(i));
            l.count = l.width;
            return;
        }
        Branch& b = branch(n);
        const std::uint32_t k = childFor(b, i);
        Node& child = own(b.kids[k]);
        erase(child, i);
        if (child.count == 0) {
            eraseSlot(b.kids, b.width, k);
        } else if (child.width < kMinFill && b.width > 1) {
            joinNeighbours(b, k > 0 ? k - 1 : k);
        }
        recount(b);
    }

    // Moves the entries of kids[k + 1] into kids[k] when they fit in one node.
    static void joinNeighbours(Branch& b, std::uint32_t k) {
        const Node& right = *b.kids[k + 1];
        if (b.kids[k]->width + right.width > kFanout) return;
        Node& left = own(b.kids[k]);
        if (left.leaf) {
            Leaf& l = leaf(left);
            for (std::uint32_t j = 0; j < right.width; ++j) l.items[l.width++] = leaf(right).items[j];
            l.count = l.width;
        } else {
            Branch& l = branch(left);
            for (std::uint32_t j = 0; j < right.width; ++j) l.kids[l.width++] = branch(right).kids[j];
            recount(l);
        }
        eraseSlot(b.kids, b.width, k + 1);
    }

    static void eraseAt(ClipList& list, std::size_t i) {
        erase(own(list.root_), i);
        if (list.root_->count == 0) {
            list.root_.reset();
        }
        while (list.root_ && !list.root_->leaf && list.root_->width == 1) {
            NodePtr only = branch(*list.root_).kids[0];
            list.root_ = std::move(only);
        }
    }

    static bool sameClip(const Ptr& x, const Ptr& y) { return x == y || *x == *y; }

    static bool equal(const Node* a, const Node* b) {
        if (a == b) return true;
        if (!a || !b || a->count != b->count) return false;
        if (a->leaf && b->leaf) {
            for (std::uint32_t j = 0; j < a->width; ++j) {
                if (!sameClip(leaf(*a).items[j], leaf(*b).items[j])) return false;
            }
            return true;
        }
        if (!a->leaf && !b->leaf && a->width == b->width) {
            const Branch& x = branch(*a);
            const Branch& y = branch(*b);
            if (std::equal(x.ends.begin(), x.ends.begin() + x.width, y.ends.begin())) {
                for (std::uint32_t k = 0; k < x.width; ++k) {
                    if (!equal(x.kids[k].get(), y.kids[k].get())) return false;
                }
                return true;
            }
        }
        return equalByLeaves(*a, *b);
    }

    static void collectLeaves(const Node& n, std::vector<const Leaf*>& out) {
        if (n.leaf) {
            out.push_back(&leaf(n));
            return;
        }
        for (std::uint32_t k = 0; k < n.width; ++k) collectLeaves(*branch(n).kids[k], out);
    }

    // Two subtrees of equal size but different shape: clip by clip, still skipping leaves that both hold at the
    // same position.
    static bool equalByLeaves(const Node& a, const Node& b) {
        std::vector<const Leaf*> xs, ys;
        collectLeaves(a, xs);
        collectLeaves(b, ys);
        std::size_t xi = 0, yi = 0;
        std::uint32_t xo = 0, yo = 0;
        while (xi < xs.size() && yi < ys.size()) {
            const Leaf& x = *xs[xi];
            const Leaf& y = *ys[yi];
            if (&x == &y && xo == yo) {
                ++xi, ++yi, xo = yo = 0;
                continue;
            }
            const std::uint32_t step = std::min(x.width - xo, y.width - yo);
            for (std::uint32_t s = 0; s < step; ++s) {
                if (!sameClip(x.items[xo + s], y.items[yo + s])) return false;
            }
            xo += step, yo += step;
            if (xo == x.width) ++xi, xo = 0;
            if (yo == y.width) ++yi, yo = 0;
        }
        return true;
    }
};

void ClipList::const_iterator::seek() {
    if (!root_ || i_ >= root_->count) {
        items_ = nullptr;
        first_ = last_ = 0;
        return;
    }
    const Node* n = root_;
    std::size_t local = i_;
    while (!n->leaf) {
        const Branch& b = Tree::branch(*n);
        n = b.kids[Tree::childFor(b, local)].get();
    }
    first_ = i_ - local;
    last_ = first_ + n->width;
    items_ = Tree::leaf(*n).items.data();
}

ClipList ClipList::fromShared(std::vector<Ptr> clips) {
    ClipList out;
    out.root_ = Tree::build(std::move(clips));
    out.dropIndex();
    return out;
}

ClipList::ClipList(std::initializer_list<VideoItem> clips) {
    std::vector<Ptr> shared;
    shared.reserve(clips.size());
    for (const auto& c : clips) shared.push_back(makeClip(c));
    *this = fromShared(std::move(shared));
}

ClipList::ClipList(std::vector<VideoItem> clips) {
    std::vector<Ptr> shared;
    shared.reserve(clips.size());
    for (auto& c : clips) shared.push_back(makeClip(std::move(c)));
    *this = fromShared(std::move(shared));
}

std::size_t ClipList::size() const {
    return root_ ? root_->count : 0;
}

const ClipList::Ptr& ClipList::shared(std::size_t i) const {
    return Tree::at(root_.get(), i);
}

std::optional<std::size_t> ClipList::indexOf(std::string_view id) const {
    if (!root_) return std::nullopt;
    if (!index_ || size() >= std::numeric_limits<std::uint32_t>::max()) {
        std::size_t i = 0;
        for (const VideoItem& clip : *this) {
            if (clip.id == id) return i;
            ++i;
        }
        return std::nullopt;
    }
    IdIndex& index = *index_;
    if (!index.ready.load(std::memory_order_acquire)) {
        std::lock_guard lock(index.mutex);
        if (!index.ready.load(std::memory_order_relaxed)) {
            index.build(*this);
            index.ready.store(true, std::memory_order_release);
        }
    }
    const std::uint64_t h = IdIndex::hash(id);
    const auto tag = std::uint32_t(h >> 32);
    for (std::size_t pos = h & index.mask;; pos = (pos + 1) & index.mask) {
        const IdIndex::Slot slot = index.slots[pos];
        if (slot.position == 0) return std::nullopt;
        if (slot.tag == tag && Tree::at(root_.get(), slot.position - 1)->id == id) return slot.position - 1;
    }
}

const VideoItem* ClipList::find(std::string_view id) const {
    auto i = indexOf(id);
    return i ? shared(*i).get() : nullptr;
}

void ClipList::dropIndex() {
    // An index that nobody built yet and no other list shares is still good: it is built from the list as it is.
    if (index_ && index_.use_count() == 1 && !index_->ready.load(std::memory_order_acquire)) return;
    index_ = std::make_shared<IdIndex>();
}

void ClipList::push_back(VideoItem clip) {
    Tree::insertAt(*this, size(), makeClip(std::move(clip)));
}

void ClipList::push_back(Ptr clip) {
    Tree::insertAt(*this, size(), std::move(clip));
}

void ClipList::insert(std::size_t index, VideoItem clip) {
    Tree::insertAt(*this, index, makeClip(std::move(clip)));
}

void ClipList::set(std::size_t index, VideoItem clip) {
    Ptr& slot = Tree::mutableSlot(root_, index);
    const bool sameId = slot->id == clip.id;
    slot = makeClip(std::move(clip));
    if (!sameId) dropIndex();
}

void ClipList::erase(std::size_t index) {
    Tree::eraseAt(*this, index);
    dropIndex();
}

void ClipList::clear() {
    root_.reset();
    index_.reset();
}

std::size_t ClipList::eraseWhere(const std::function<bool(const VideoItem&)>& pred) {
    std::vector<std::size_t> doomed;
    std::size_t i = 0;
    for (const VideoItem& clip : *this) {
        if (pred(clip)) doomed.push_back(i);
        ++i;
    }
    if (doomed.empty()) return 0;
    if (doomed.size() <= kFanout) {
        // A few removals one by one keep the untouched subtrees shared with other copies.
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) Tree::eraseAt(*this, *it);
    } else {
        std::vector<Ptr> kept;
        kept.reserve(size() - doomed.size());
        auto next = doomed.begin();
        i = 0;
        for (auto it = begin(); it != end(); ++it, ++i) {
            if (next != doomed.end() && *next == i) {
                ++next;
            } else {
                kept.push_back(it.shared());
            }
        }
        root_ = Tree::build(std::move(kept));
    }
    dropIndex();
    return doomed.size();
}

VideoItem& ClipList::mutableAt(std::size_t index) {
    Ptr& p = Tree::mutableSlot(root_, index);
    // Sole owner: nobody else can observe the clip, so it may change in place. Otherwise copy first. (A clip
    // decoded into a shared block never counts as solely owned, so it is always copied out on its first edit.)
    if (p.use_count() != 1) {
        p = makeClip(*p);
    } else {
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return const_cast<VideoItem&>(*p);
}

bool operator==(const ClipList& a, const ClipList& b) {
    return ClipList::Tree::equal(a.root_.get(), b.root_.get());
}

std::size_t ClipList::replaceChanged(const std::function<bool(VideoItem&)>& change) {
    // Every clip is offered first; the changed ones are put in afterwards, so a throwing `change` leaves the
    // list as it was.
    std::vector<std::pair<std::size_t, Ptr>> changed;
    bool idChanged = false;
    std::size_t i = 0;
    for (auto it = begin(); it != end(); ++it, ++i) {
        VideoItem copy = *it;
        if (!change(copy)) continue;
        idChanged = idChanged || copy.id != it->id;
        changed.emplace_back(i, makeClip(std::move(copy)));
    }
    for (auto& [index, clip] : changed) Tree::mutableSlot(root_, index) = std::move(clip);
    if (idChanged) dropIndex();
    return changed.size();
}

namespace {

// The first field of the clip that cannot be written, found again once writing the clip failed.
std::string failingField(const VideoItem& clip) {
    std::string field;
    forEachField<VideoItem>([&](auto f) {
        if (!field.empty()) return;
        std::string scratch;
        JsonWriter w(scratch);
        try {
            w.beginObject();
            const auto& member = clip.*f.pointer;
            if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value)
                w.optionalField(f.name, member);
            else
                w.field(f.name, member);
        } catch (const JsonEncodeError&) {
            field = f.name;
        }
    });
    return field;
}

}  // namespace

void ClipList::writeJson(JsonWriter& w) const {
    w.beginArray();
    const std::size_t n = size();
    std::size_t i = 0;
    for (const VideoItem& clip : *this) {
        const std::size_t before = w.bytesWritten();
        try {
            w.value(clip);
        } catch (const JsonEncodeError& e) {
            throw JsonEncodeError(e.detail() + " (clip \"" + text::escapeControlBytes(clip.fileName) + "\", field " +
                                  failingField(clip) + ")");
        }
        // Growing a document of many megabytes by doubling copies it again and again; size it from the
        // first clip instead, with a margin for longer ones.
        if (i++ == 0) w.reserveMore((w.bytesWritten() - before) * (n - 1) * 5 / 4 + 4096);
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
            (*block)[i] = json::read<VideoItem>(a[i]);
        } catch (JsonDecodeError& e) {
            e.prependIndex(i);
            throw;
        }
    }
    std::vector<Ptr> clips;
    clips.reserve(a.size());
    for (auto& clip : *block) clips.emplace_back(block, &clip);
    return fromShared(std::move(clips));
}

std::vector<VideoItem> ClipList::toVector() const {
    std::vector<VideoItem> out;
    out.reserve(size());
    for (const VideoItem& clip : *this) out.push_back(clip);
    return out;
}

}  // namespace dorvik

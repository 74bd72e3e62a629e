/*
 * Clusters embeddings in two passes: the whole merge tree is built first and cut afterwards.
 * cluster() gets the tree from dendrogram(), which fills a pairwise matrix through
 * cosineDistance(), then replays the merges within the threshold into a union-find forest and
 * numbers its roots. Distances are computed in double but stored and compared as float.
 */
#include "speech/SpeakerClustering.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace dorvik::speaker_clustering {

// Vectors of unequal length are compared over their common prefix, and an empty one gives 1.
// Opposite vectors such as {1, 0} and {-1, 0} give 1 - (-1) = 2, the far end of the range.
double cosineDistance(const std::vector<float>& a, const std::vector<float>& b) {
    double dot = 0, na = 0, nb = 0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        dot += double(a[i]) * b[i];
        na += double(a[i]) * a[i];
        nb += double(b[i]) * b[i];
    }
    if (na <= 0 || nb <= 0) return 1.0;
    return 1.0 - dot / std::sqrt(na * nb);
}

namespace {

struct Merge {
    std::size_t a, b;
    double distance;
};

// Every merge of the full average-linkage dendrogram, in nearest-neighbour-chain order.
std::vector<Merge> dendrogram(const std::vector<std::vector<float>>& embeddings) {
    const std::size_t n = embeddings.size();
    // Both halves of the symmetric matrix are kept so that a cluster's row can be scanned
    // directly. It takes 4n² bytes: 5000 embeddings need 100 MB.
    std::vector<float> d(n * n, 0.0F);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) d[i * n + j] = d[j * n + i] = float(cosineDistance(embeddings[i], embeddings[j]));
    std::vector<std::size_t> size(n, 1);
    std::vector<bool> alive(n, true);
    std::vector<std::size_t> chain;
    std::vector<Merge> merges;
    std::size_t remaining = n;
    while (remaining > 1) {
        if (chain.empty())
            for (std::size_t i = 0; i < n; ++i)
                if (alive[i]) {
                    chain.push_back(i);
                    break;
                }
        const std::size_t a = chain.back();
        const std::size_t previous = chain.size() >= 2 ? chain[chain.size() - 2] : n;
        // Starting from the predecessor and replacing it only on a strictly smaller distance makes
        // ties go back to it. Without that, equal distances could send the chain round in circles
        // instead of ending in a mutual pair.
        std::size_t best = previous;
        float bestDistance = previous < n ? d[a * n + previous] : std::numeric_limits<float>::infinity();
        for (std::size_t j = 0; j < n; ++j) {
            if (!alive[j] || j == a) continue;
            if (d[a * n + j] < bestDistance) {
                best = j;
                bestDistance = d[a * n + j];
            }
        }
        if (best != previous) {
            chain.push_back(best);
            continue;
        }
        // The last two clusters are each other's nearest, so they merge. The rest of the chain
        // stays valid, because under average linkage a merged cluster is no closer to another than
        // the nearer of its parts was.
        chain.pop_back();
        chain.pop_back();
        // Lance–Williams update for average linkage; the merged cluster keeps the lower index.
        const std::size_t keep = std::min(a, best), gone = std::max(a, best);
        merges.push_back({keep, gone, bestDistance});
        for (std::size_t j = 0; j < n; ++j) {
            if (!alive[j] || j == keep || j == gone) continue;
            // A mean weighted by cluster size: sizes 2 and 1 at distances 0.3 and 0.6 give (0.6 +
            // 0.6) / 3 = 0.4.
            const float merged = float((double(size[keep]) * d[keep * n + j] + double(size[gone]) * d[gone * n + j]) /
                                       double(size[keep] + size[gone]));
            d[keep * n + j] = d[j * n + keep] = merged;
        }
        size[keep] += size[gone];
        alive[gone] = false;
        --remaining;
    }
    return merges;
}

// Points visited nodes at their grandparents on the way up, which keeps later lookups short.
std::size_t findRoot(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

std::vector<int> cluster(const std::vector<std::vector<float>>& embeddings, double threshold) {
    const std::size_t n = embeddings.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    // Average linkage never decreases along the dendrogram, so the merges at or below the threshold are
    // exactly the cut, whatever order the chain found them in.
    for (const Merge& m : dendrogram(embeddings))
        if (m.distance <= threshold) parent[findRoot(parent, m.b)] = findRoot(parent, m.a);
    std::vector<int> labels(n, -1);
    // Indexed by root, with -1 for a root not yet numbered: roots 0, 1, 0, 3 become labels 0, 1,
    // 0, 2.
    std::vector<int> labelOfRoot(n, -1);
    int next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = findRoot(parent, i);
        if (labelOfRoot[root] < 0) labelOfRoot[root] = next++;
        labels[i] = labelOfRoot[root];
    }
    return labels;
}

}  // namespace dorvik::speaker_clustering

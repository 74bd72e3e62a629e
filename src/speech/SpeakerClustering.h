#pragma once
// Agglomerative clustering of speaker embeddings: average linkage on cosine distance, cut where the linkage
// distance passes a threshold. Runs in O(n²) time and memory (nearest-neighbour chains), so a long clip's
// thousands of embeddings stay cheap.
#include <cstddef>
#include <vector>

namespace dorvik::speaker_clustering {

// 1 − cosine similarity; 1 when either vector is all zeros.
double cosineDistance(const std::vector<float>& a, const std::vector<float>& b);

// One label per embedding, numbered 0, 1, … in the order in which each cluster's first member appears.
// Two clusters are joined while their average pairwise distance is at most `threshold`.
std::vector<int> cluster(const std::vector<std::vector<float>>& embeddings, double threshold);

}  // namespace dorvik::speaker_clustering

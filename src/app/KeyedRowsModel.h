#pragma once
// A list model over rows that each carry a key unique in the list. Replacing the rows tells the views only
// what changed: rows whose key is gone are removed, rows with a new key inserted, kept rows whose value
// differs reported changed, so an edit to one item touches one row and long lists keep their delegates,
// scroll position and current row. Kept rows that change their order reset the model (a rename that
// resorts, a different sort), and so do changes scattered over many runs (a setting that drops every other
// row of a long list): each run moves every row after it, so past a few dozen runs the moves cost more than
// starting afresh.
#include <QAbstractListModel>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dorvik {

// `Row` is a value with `operator==`; `KeyOf` gives a row's key as a std::string.
template <class Row, class KeyOf>
class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Runs of removed or inserted rows beyond which a change resets the list instead.
    static constexpr std::size_t kMostRuns = 16;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    const std::vector<Row>& rows() const { return rows_; }
    const Row& rowAt(int row) const { return rows_.at(std::size_t(row)); }

    void setRows(std::vector<Row> next) {
        const KeyOf keyOf;
        std::unordered_map<std::string, std::size_t> nextIndex;
        nextIndex.reserve(next.size());
        for (std::size_t j = 0; j < next.size(); ++j) {
            if (!nextIndex.emplace(keyOf(next[j]), j).second) return reset(std::move(next));
        }

        if (runsOfChange(next, nextIndex) > kMostRuns) return reset(std::move(next));

        // Rows that are gone, in runs from the end so the indices ahead stay valid.
        for (int last = int(rows_.size()) - 1; last >= 0;) {
            if (nextIndex.contains(keyOf(rows_[std::size_t(last)]))) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !nextIndex.contains(keyOf(rows_[std::size_t(first - 1)]))) --first;
            beginRemoveRows({}, first, last);
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
        }

        // The rows kept must come in the order they will have; else the list starts afresh.
        std::unordered_set<std::string> kept;
        kept.reserve(rows_.size());
        std::size_t previous = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const std::size_t at = nextIndex.at(keyOf(rows_[i]));
            if (i > 0 && at <= previous) return reset(std::move(next));
            previous = at;
            kept.insert(keyOf(rows_[i]));
        }

        // New rows go in, in runs; kept rows take their new values, reported changed in runs.
        int i = 0;
        int changedFrom = -1;
        auto reportChanged = [&](int end) {
            if (changedFrom < 0) return;
            emit dataChanged(index(changedFrom), index(end - 1));
            changedFrom = -1;
        };
        for (std::size_t j = 0; j < next.size();) {
            if (!kept.contains(keyOf(next[j]))) {
                reportChanged(i);
                std::size_t end = j;
                while (end < next.size() && !kept.contains(keyOf(next[end]))) ++end;
                beginInsertRows({}, i, i + int(end - j) - 1);
                rows_.insert(rows_.begin() + i, std::make_move_iterator(next.begin() + std::ptrdiff_t(j)),
                             std::make_move_iterator(next.begin() + std::ptrdiff_t(end)));
                endInsertRows();
                i += int(end - j);
                j = end;
                continue;
            }
            Row& row = rows_[std::size_t(i)];
            if (row == next[j]) {
                reportChanged(i);
            } else {
                row = std::move(next[j]);
                if (changedFrom < 0) changedFrom = i;
            }
            ++i;
            ++j;
        }
        reportChanged(i);
    }

private:
    // Runs of rows that would be removed, plus runs of rows that would be inserted.
    std::size_t runsOfChange(const std::vector<Row>& next,
                             const std::unordered_map<std::string, std::size_t>& nextIndex) const {
        const KeyOf keyOf;
        std::size_t runs = 0;
        bool inRun = false;
        std::unordered_set<std::string> current;
        current.reserve(rows_.size());
        for (const Row& row : rows_) {
            std::string key = keyOf(row);
            const bool gone = !nextIndex.contains(key);
            runs += gone && !inRun ? 1 : 0;
            inRun = gone;
            current.insert(std::move(key));
        }
        inRun = false;
        for (const Row& row : next) {
            const bool added = !current.contains(keyOf(row));
            runs += added && !inRun ? 1 : 0;
            inRun = added;
        }
        return runs;
    }

    void reset(std::vector<Row> next) {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
    }

    std::vector<Row> rows_;
};

}  // namespace dorvik

#pragma once
// File panels for shell tests: each panel returns the next scripted answer (none when the script is
// used up, as a cancelled panel does), counts how often it was asked and keeps what it was asked.
// A replace question gets `replaceAnswer` and is kept in `replaceAsked`.
#include "app/FilePanels.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik::test {

struct ScriptedPanels : FilePanels {
    std::deque<std::optional<std::filesystem::path>> answers;
    int asked = 0;
    std::vector<FilePanelRequest> seen;  // every request, in order
    std::optional<std::filesystem::path> next(const FilePanelRequest& request) {
        ++asked;
        seen.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& r) override { return next(r); }
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest& r) override { return next(r); }
    // The multiple-choice panels: the next scripted selection (empty when used up), and the kinds asked for.
    std::deque<std::vector<std::filesystem::path>> selections;
    std::vector<OpenPanelItems> itemsAsked;
    std::vector<std::filesystem::path> chooseItemsToOpen(OpenPanelItems items) override {
        itemsAsked.push_back(items);
        if (selections.empty()) return {};
        auto s = selections.front();
        selections.pop_front();
        return s;
    }
    bool replaceAnswer = false;
    std::vector<std::filesystem::path> replaceAsked;
    bool confirmReplace(const std::filesystem::path& file) override {
        replaceAsked.push_back(file);
        return replaceAnswer;
    }
};

}  // namespace dorvik::test

#pragma once
// File panels for shell tests: each panel returns the next scripted answer (none when the script is
// used up, as a cancelled panel does) and counts how often it was asked.
#include "app/FilePanels.h"

#include <deque>
#include <filesystem>
#include <optional>

namespace dorvik::test {

struct ScriptedPanels : FilePanels {
    std::deque<std::optional<std::filesystem::path>> answers;
    int asked = 0;
    std::optional<std::filesystem::path> next() {
        ++asked;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest&) override { return next(); }
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest&) override { return next(); }
};

}  // namespace dorvik::test

#pragma once
// The file panels as Qt file dialogs. They open where panel_folder says and remember the folder of
// every chosen file.
#include "app/FilePanels.h"

class QWidget;

namespace dorvik {

class Settings;

class QtFilePanels : public FilePanels {
public:
    explicit QtFilePanels(Settings& settings, QWidget* parent = nullptr) : settings_(settings), parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) override;
    std::vector<std::filesystem::path> chooseItemsToOpen(OpenPanelItems items) override;
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest& request) override;
    bool confirmReplace(const std::filesystem::path& file) override;

private:
    std::optional<std::filesystem::path> run(const FilePanelRequest& request, bool save);

    Settings& settings_;
    QWidget* parent_;
};

}  // namespace dorvik

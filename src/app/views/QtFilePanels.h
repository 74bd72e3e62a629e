#pragma once
// The file panels as Qt file dialogs.
#include "app/FilePanels.h"

class QWidget;

namespace dorvik {

class QtFilePanels : public FilePanels {
public:
    explicit QtFilePanels(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) override;
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest& request) override;

private:
    QWidget* parent_;
};

}  // namespace dorvik

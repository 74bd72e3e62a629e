#pragma once
// Open and save panels behind a small interface, so that the flows that use them are tested
// without dialogs.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <vector>

namespace dorvik {

// What a multiple-choice open panel lets the user pick.
enum class OpenPanelItems {
    folders,     // folders only
    mediaFiles,  // movie, video and audiovisual files only
};

struct FilePanelRequest {
    QString title;
    QString message;
    QString prompt;          // the default button's label
    QString nameFieldLabel;  // save panels
    QString defaultName;     // save panels
    QString directory;       // starting folder; empty for the panel's own choice
    QStringList nameFilters; // empty: every file
    QString defaultSuffix;   // appended by the panel when the typed name has none
};

class FilePanels {
public:
    virtual ~FilePanels() = default;
    // One existing regular file, or none when cancelled.
    virtual std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest& request) = 0;
    // Any number of existing items of one kind, in the panel's order; empty when cancelled. The panel
    // has no title, message or prompt of its own.
    virtual std::vector<std::filesystem::path> chooseItemsToOpen(OpenPanelItems items) = 0;
    // A location to write to, or none when cancelled. When the location names an existing file, the
    // panel has already had the user confirm replacing it.
    virtual std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest& request) = 0;
    // Asks whether an existing file may be replaced, for a location the save panel never showed (its
    // name was completed after the panel closed). False keeps the file.
    virtual bool confirmReplace(const std::filesystem::path& file) = 0;
};

}  // namespace dorvik

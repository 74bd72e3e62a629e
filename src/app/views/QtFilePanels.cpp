#include "app/views/QtFilePanels.h"

#include "app/PanelFolders.h"
#include "platform/media/MediaType.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QAbstractItemView>
#include <QLabel>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace dorvik {

namespace {

// Puts the panel's message above the widget-based dialog's rows, where the user reads it first. A
// native dialog has no layout of ours; it keeps the message as its tooltip.
void showMessage(QFileDialog& dialog, const QString& message) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid || message.isEmpty()) return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    for (int i = grid->count() - 1; i >= 0; --i) {
        Placed p{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(i, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(i);
        placed.push_back(p);
    }
    for (const Placed& p : placed) grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("panelMessage"));
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}

// Name patterns of every movie, video and audiovisual type the type database knows, and of the camera
// containers it does not know as video.
QString mediaNameFilter() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (type.name().startsWith(QLatin1String("video/")) || type.name().startsWith(QLatin1String("audio/")))
            patterns += type.globPatterns();
    }
    for (std::string_view ext : media_type::kVideoExtensions) {
        const QString e = QString::fromLatin1(ext.data(), qsizetype(ext.size()));
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    }
    patterns.removeDuplicates();
    return QStringLiteral("Movies (%1)").arg(patterns.join(QLatin1Char(' ')));
}

}  // namespace

std::vector<std::filesystem::path> QtFilePanels::chooseItemsToOpen(OpenPanelItems items) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (items == OpenPanelItems::folders) {
        // Qt's folder dialog would be captioned "Find Directory".
        dialog.setWindowTitle(QStringLiteral("Choose Folders"));
        // The platform folder dialog picks one folder; Qt's own dialog lets its views select several.
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    } else {
        dialog.setWindowTitle(QStringLiteral("Choose Files"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilter(mediaNameFilter());
    }
    dialog.setDirectory(panel_folder::startFolder(settings_, QString()));
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    if (!chosen.empty()) panel_folder::remember(settings_, chosen.front());
    return chosen;
}

std::optional<std::filesystem::path> QtFilePanels::run(const FilePanelRequest& r, bool save) {
    QFileDialog dialog(parent_);
    // The title carries the panel's message when it has no title of its own.
    dialog.setWindowTitle(r.title.isEmpty() ? r.message : r.title);
    if (!r.message.isEmpty() && !r.title.isEmpty()) {
        dialog.setToolTip(r.message);
        showMessage(dialog, r.message);
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, r.prompt);
    if (!r.nameFieldLabel.isEmpty()) dialog.setLabelText(QFileDialog::FileName, r.nameFieldLabel);
    // Without a folder of its own the dialog would start in the working directory.
    dialog.setDirectory(panel_folder::startFolder(settings_, r.directory));
    if (!r.nameFilters.isEmpty()) dialog.setNameFilters(r.nameFilters);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    if (!r.defaultName.isEmpty()) dialog.selectFile(r.defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    std::filesystem::path chosen(dialog.selectedFiles().constFirst().toStdString());
    panel_folder::remember(settings_, chosen);
    return chosen;
}

std::optional<std::filesystem::path> QtFilePanels::chooseFileToOpen(const FilePanelRequest& request) {
    return run(request, false);
}

std::optional<std::filesystem::path> QtFilePanels::chooseSaveLocation(const FilePanelRequest& request) {
    return run(request, true);
}

bool QtFilePanels::confirmReplace(const std::filesystem::path& file) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Replace File"),
                    QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?")
                        .arg(QString::fromStdString(file.filename().string())),
                    QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("confirmReplaceAlert"));
    box.setInformativeText(QStringLiteral("A file with the same name already exists in \u201C%1\u201D. Replacing it "
                                          "will overwrite its current contents.")
                               .arg(QString::fromStdString(file.parent_path().filename().string())));
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Keeping the file is the answer for Enter and Esc.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

}  // namespace dorvik

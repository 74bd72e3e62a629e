/*
 * Fills the menus for one speaker and for the selected text, and asks for a speaker's new name.
 * Menu items call the panel model directly, with the ids they need copied into their handlers, and
 * no state is kept here. The fill functions only append, so a caller that reuses a menu has to
 * clear it first, and an open menu does not follow later changes of the model. Renaming takes its
 * prompt as an argument, so the menu does not depend on promptSpeakerName().
 */
#include "transcript_ui/views/SpeakerMenus.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "speech/SpeakerPalette.h"
#include "transcript_ui/SpeakerTexts.h"
#include "transcript_ui/SpeakersPanelModel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik::speaker_menus {

std::optional<QString> promptSpeakerName(QWidget* parent, const QString& current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(speaker_texts::kRenameTitle);
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(&dialog);
    column->setSpacing(8);
    auto* title = new QLabel(speaker_texts::kRenameTitle, &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* informative = new QLabel(speaker_texts::kRenameInformative, &dialog);
    informative->setWordWrap(true);
    auto* field = new QLineEdit(current, &dialog);
    field->setFixedSize(240, 24);
    // With the whole name selected, the first key typed replaces it.
    field->selectAll();
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* save = buttons->addButton(speaker_texts::kSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(speaker_texts::kCancel, QDialogButtonBox::RejectRole);
    // Lets Return in the name field save.
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(title);
    column->addWidget(informative);
    column->addWidget(field);
    column->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Comes back as typed, neither trimmed nor checked: an emptied field gives an empty string,
    // which is not the same as the none of a cancelled dialog.
    return field->text();
}

void fillChipMenu(QMenu& menu, SpeakersPanelModel& model, const TranscriptSpeaker& speaker, const NamePrompt& prompt) {
    using Mode = SpeakersPanelModel::Filter::Mode;
    const QString name = QString::fromStdString(speaker.displayName);
    // The handlers run when an item is chosen, by which time the speaker passed by reference may
    // be gone, so they work on copies of the id and name.
    const std::string id = speaker.id;
    // The model is also the receiver of each connection, so the handlers are disconnected when it
    // is destroyed and never use a dead pointer.
    SpeakersPanelModel* m = &model;
    QObject::connect(menu.addAction(speaker_texts::highlightItem(name)), &QAction::triggered, m,
                     [m, id] { m->setSpeakerFilter(id, Mode::dim); });
    QObject::connect(menu.addAction(speaker_texts::showOnlyItem(name)), &QAction::triggered, m,
                     [m, id] { m->setSpeakerFilter(id, Mode::hide); });
    if (model.offersShowAll(id))
        QObject::connect(menu.addAction(speaker_texts::kShowAllSpeakers), &QAction::triggered, m, [m] { m->clearSpeakerFilter(); });
    menu.addSeparator();
    QObject::connect(menu.addAction(speaker_texts::subclipTurnsItem(name)), &QAction::triggered, m,
                     [m, id] { m->makeTurnSubclips(id); });
    menu.addSeparator();
    QObject::connect(menu.addAction(speaker_texts::kRenameItem), &QAction::triggered, m, [m, id, name, prompt] {
        // Without a prompt the item is still listed but does nothing. A cancelled prompt yields
        // none, and the model is then not called.
        if (!prompt) return;
        if (const auto entered = prompt(name)) m->renameSpeaker(id, *entered);
    });
    QMenu* colors = menu.addMenu(speaker_texts::kColorMenu);
    for (const std::string_view token : SpeakerPalette::kTokens) {
        const std::string value(token);
        // Marks the colour in use with a check; a stored colour name that is not in the palette
        // leaves every entry unmarked.
        const bool current = speaker.colorName == value;
        const QIcon icon = symbols::icon(current ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.fill"),
                                         style::speakerColor(value));
        QObject::connect(colors->addAction(icon, speaker_texts::colorTitle(token)), &QAction::triggered, m,
                         [m, id, value] { m->recolorSpeaker(id, value); });
    }
    menu.addSeparator();
    QObject::connect(menu.addAction(speaker_texts::kDeleteSpeaker), &QAction::triggered, m, [m, id] { m->deleteSpeaker(id); });
}

void fillAssignMenu(QMenu& menu, SpeakersPanelModel& model) {
    SpeakersPanelModel* m = &model;
    const auto speakers = model.speakers();
    for (const TranscriptSpeaker& speaker : speakers) {
        // Wrapped in an optional because the same model method, given none, clears the speaker, as
        // the last item of this menu does.
        const std::optional<std::string> id = speaker.id;
        QObject::connect(menu.addAction(QString::fromStdString(speaker.displayName)), &QAction::triggered, m,
                         [m, id] { m->assignSpeakerToSelection(id); });
    }
    // With two speakers the menu reads both names, a separator, the new-speaker item, a separator
    // and the clear item; with no speakers the new-speaker item stands alone.
    if (!speakers.empty()) menu.addSeparator();
    QObject::connect(menu.addAction(speaker_texts::kNewSpeaker), &QAction::triggered, m,
                     [m] { m->addSpeakerAndAssignToSelection(); });
    if (speakers.empty()) return;
    menu.addSeparator();
    QObject::connect(menu.addAction(speaker_texts::kClearSpeaker), &QAction::triggered, m,
                     [m] { m->assignSpeakerToSelection(std::nullopt); });
}

QToolButton* assignButton(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("transcriptAssignSpeaker"));
    button->setText(speaker_texts::kAssign);
    button->setIcon(symbols::icon(QStringLiteral("person.crop.circle.badge.plus"), view_style::primaryText()));
    button->setIconSize(QSize(12, 12));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu at once, as the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setFixedWidth(110);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(speaker_texts::kAssignHelp);
    if (scaler) scaler->apply(button, 12);
    auto* menu = new QMenu(button);
    SpeakersPanelModel* m = &model;
    // Refilled at each opening, so it lists the speakers as they are then. The handler holds a
    // bare pointer to the model, which therefore has to outlive the button.
    QObject::connect(menu, &QMenu::aboutToShow, button, [m, menu] {
        menu->clear();
        fillAssignMenu(*menu, *m);
    });
    button->setMenu(menu);
    // Set by hand once, since the signal below reports only later changes.
    button->setVisible(model.showsAssignMenu());
    // With the button as context the connection ends when the button is deleted, so a later change
    // cannot reach a dead widget.
    QObject::connect(m, &SpeakersPanelModel::changed, button, [m, button] { button->setVisible(m->showsAssignMenu()); });
    return button;
}

}  // namespace dorvik::speaker_menus

#include "app/views/HelpView.h"

#include "app/Styling.h"
#include "app/FilePanels.h"
#include "app/GuideSaveError.h"
#include "app/GuideTypesetter.h"
#include "app/UserGuide.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvik {
namespace {
constexpr int kColumnWidth = 760;
constexpr int kSideInset = 48;

void addShortcut(QWidget* owner, const QKeySequence& keys, QToolButton* button) {
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled()) button->click();
    });
}
}  // namespace

HelpView::HelpView(FilePanels& panels, QWidget* parent, const QString& resourcePath)
    : QWidget(parent), panels_(panels), resourcePath_(resourcePath), scaler_(new TextScaler(1.0, this)) {
    setObjectName(QStringLiteral("helpView"));
    setMinimumSize(760, 640);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, style::helpGround());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("helpToolbar"));
    toolbar_->setAutoFillBackground(true);
    QPalette barPal = toolbar_->palette();
    barPal.setColor(QPalette::Window, style::helpBarGround());
    toolbar_->setPalette(barPal);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(16, 8, 16, 8);
    bar->setSpacing(8);
    auto* magnifier = new QLabel(toolbar_);
    magnifier->setPixmap(symbols::icon(QStringLiteral("magnifyingglass")).pixmap(14, 14));
    bar->addWidget(magnifier);
    field_ = new QLineEdit(toolbar_);
    field_->setObjectName(QStringLiteral("helpSearch"));
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setFrame(false);
    view_style::setLook(field_, view_style::Look::searchField);
    scaler_->apply(field_, 13);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, &HelpView::setSearchQuery);
    bar->addWidget(field_, 1);
    counter_ = new QLabel(toolbar_);
    counter_->setObjectName(QStringLiteral("matchCounter"));
    counter_->setMinimumWidth(60);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scaler_->apply(counter_, 12, QFont::Normal, FontDesign::monospaced);
    view_style::setTextColor(counter_, view_style::secondaryText());
    bar->addWidget(counter_);
    previous_ = view_style::symbolButton(QStringLiteral("chevron.up"), 12, QStringLiteral("Previous match (↑ or Shift+Enter)"),
                                        toolbar_);
    previous_->setFixedSize(24, 22);
    next_ = view_style::symbolButton(QStringLiteral("chevron.down"), 12, QStringLiteral("Next match (↓ or Enter)"), toolbar_);
    next_->setFixedSize(24, 22);
    clear_ = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 12, QStringLiteral("Clear search (Esc)"), toolbar_);
    bar->addWidget(previous_);
    bar->addWidget(next_);
    bar->addWidget(clear_);
    connect(previous_, &QToolButton::clicked, this, [this] { stepMatch(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { stepMatch(1); });
    connect(clear_, &QToolButton::clicked, this, &HelpView::clearSearch);
    addShortcut(this, QKeySequence(Qt::Key_Up), previous_);
    addShortcut(this, QKeySequence(Qt::Key_Down), next_);
    addShortcut(this, QKeySequence(Qt::Key_Escape), clear_);

    auto* rule = new QFrame(toolbar_);
    rule->setFixedSize(1, 18);
    view_style::setLook(rule, view_style::Look::verticalRule);
    bar->addSpacing(4);
    bar->addWidget(rule);
    bar->addSpacing(4);
    auto* download = new QToolButton(toolbar_);
    download->setObjectName(QStringLiteral("download"));
    download->setText(QStringLiteral("Download"));
    download->setIcon(symbols::icon(QStringLiteral("arrow.down.doc")));
    download->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    download->setPopupMode(QToolButton::InstantPopup);
    download->setAutoRaise(true);
    download->setToolTip(QStringLiteral("Save the User Guide as PDF or Markdown"));
    scaler_->apply(download, 12);
    auto* menu = new QMenu(download);
    menu->addAction(QStringLiteral("Save as PDF…"), this, &HelpView::saveAsPdf);
    menu->addAction(QStringLiteral("Save as Markdown…"), this, &HelpView::saveAsMarkdown);
    download->setMenu(menu);
    bar->addWidget(download);
    column->addWidget(toolbar_);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("toolbarDivider"));
    divider->setFixedHeight(1);
    view_style::setLook(divider, view_style::Look::toolbarRule);
    column->addWidget(divider);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("guideText"));
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenExternalLinks(true);
    browser_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_style::setLook(browser_, view_style::Look::helpPage);
    column->addWidget(browser_, 1);
    // The column follows the viewport's own width: the view's size is known before the scroll area has
    // laid out its viewport.
    browser_->viewport()->installEventFilter(this);
    loading_ = new QProgressBar(browser_->viewport());
    loading_->setObjectName(QStringLiteral("loadingIndicator"));
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    loading_->setFixedWidth(120);
    errorLabel_ = new QLabel(browser_->viewport());
    errorLabel_->setObjectName(QStringLiteral("loadError"));
    errorLabel_->setWordWrap(true);
    scaler_->apply(errorLabel_, 15);
    // A style sheet colour: the text browser's style sheet reaches this label and overrides its palette.
    view_style::setLook(errorLabel_, view_style::Look::errorText);
    errorLabel_->hide();

    showSaveError = [this](const QString& message) {
        QMessageBox::warning(this, QStringLiteral("Save the User Guide"), message);
    };
    // The guide's text, not the search field, has the focus when the window opens.
    browser_->setFocus();

    const guide::LoadResult loaded = guide::load(resourcePath_);
    if (loaded.error) {
        loadError_ = loaded.error;
        errorLabel_->setText(*loadError_);
        errorLabel_->show();
        toolbar_->hide();
        divider->hide();
    } else {
        chunks_ = parseGuideChunks(loaded.content);
    }
    render();
    updateSearchControls();
}

void HelpView::render() {
    loading_->setVisible(!loadError_ && chunks_.empty());
    if (loadError_ || chunks_.empty()) {
        browser_->clear();
        return;
    }
    const int scroll = browser_->verticalScrollBar()->value();
    ScreenGuide screen = typesetGuideForScreen(chunks_, &search_);
    blockPositions_ = std::move(screen.blockPositions);
    QTextDocument* doc = screen.document.release();
    doc->setParent(browser_);
    browser_->setDocument(doc);  // deletes the previous document, which it parents
    centreColumn();
    browser_->verticalScrollBar()->setValue(scroll);
}

void HelpView::centreColumn() {
    const int width = browser_->viewport()->width();
    const int side = std::max(kSideInset, (width - kColumnWidth) / 2);
    QTextFrameFormat root = browser_->document()->rootFrame()->frameFormat();
    root.setLeftMargin(side);
    root.setRightMargin(side);
    root.setTopMargin(28);
    root.setBottomMargin(60);
    browser_->document()->rootFrame()->setFrameFormat(root);
    loading_->move((width - loading_->width()) / 2, 40);
    const int labelWidth = std::max(1, width - 2 * side);
    errorLabel_->setGeometry(side, 28, labelWidth, errorLabel_->heightForWidth(labelWidth));
}

void HelpView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    centreColumn();
}

bool HelpView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browser_->viewport() && event->type() == QEvent::Resize) centreColumn();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            stepMatch(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelpView::setSearchQuery(const QString& query) {
    if (field_->text() != query) {
        field_->setText(query);  // comes back through textChanged
        return;
    }
    search_.setQuery(query, chunks_);
    render();
    updateSearchControls();
    scrollToActiveMatch();
}

void HelpView::stepMatch(int delta) {
    search_.step(delta);
    render();
    updateSearchControls();
    scrollToActiveMatch();
}

void HelpView::clearSearch() {
    field_->clear();
    search_.clear();
    render();
    updateSearchControls();
}

void HelpView::updateSearchControls() {
    counter_->setVisible(search_.showsCounter());
    counter_->setText(search_.counterText());
    clear_->setVisible(search_.showsClearButton());
    previous_->setEnabled(search_.canStep());
    next_->setEnabled(search_.canStep());
}

void HelpView::scrollToActiveMatch() {
    const std::optional<GuideMatch> first =
        search_.matches().empty() ? std::nullopt : std::optional<GuideMatch>(search_.matches().front());
    const bool changed = first != lastFirstMatch_ || search_.activeMatchIndex() != lastActive_;
    lastFirstMatch_ = first;
    lastActive_ = search_.activeMatchIndex();
    const auto active = search_.activeMatch();
    if (!changed || !active) return;
    const QTextBlock block = browser_->document()->findBlock(blockPositions_[static_cast<std::size_t>(active->chunkIndex)]);
    const QRectF rect = browser_->document()->documentLayout()->blockBoundingRect(block);
    QScrollBar* bar = browser_->verticalScrollBar();
    const int target = std::clamp(static_cast<int>(rect.center().y() - browser_->viewport()->height() / 2.0),
                                  bar->minimum(), bar->maximum());
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HelpView::runSave(const std::function<void()>& save) {
    try {
        save();
    } catch (const GuideSaveError& error) {
        showSaveError(QString::fromStdString(error.what()));
    }
}

void HelpView::saveAsPdf() {
    FilePanelRequest request;
    request.defaultName = QStringLiteral("Quivane Dorvik User Guide.pdf");
    request.nameFilters = {QStringLiteral("PDF documents (*.pdf)")};
    request.defaultSuffix = QStringLiteral("pdf");
    if (auto target = panels_.chooseSaveLocation(request)) runSave([&] { guide::writePdf(chunks_, *target); });
}

void HelpView::saveAsMarkdown() {
    if (!QFile::exists(resourcePath_)) return;
    FilePanelRequest request;
    request.defaultName = QStringLiteral("Quivane Dorvik User Guide.md");
    request.nameFilters = {QStringLiteral("Markdown documents (*.md)"), QStringLiteral("Plain text (*.txt)")};
    request.defaultSuffix = QStringLiteral("md");
    if (auto target = panels_.chooseSaveLocation(request))
        runSave([&] { guide::saveMarkdownCopy(*target, resourcePath_); });
}

}  // namespace dorvik

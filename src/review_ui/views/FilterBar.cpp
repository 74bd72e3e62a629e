/*
 * Builds a two-row bar of filter controls over a ReviewState and keeps their look in step with it.
 * The controls write to the state, and its change signals call refresh, which reads the state back
 * and updates the labels, colours, search text and visibility. The two counts are the exception:
 * they come from the caller through the constructor and setCounts. The bulk buttons change nothing
 * here and only run the caller's callbacks. LabelButton paints the chips, menus and bulk buttons,
 * while the search box is made of ordinary widgets.
 */
#include "review_ui/views/FilterBar.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "review_ui/FilterBarModel.h"
#include "review/ReviewState.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace dorvik {
namespace {

// What a frameless line edit keeps clear on either side of its text, together.
constexpr int kLineEditInnerMargin = 4;

// A button drawn as a filled label: an optional leading symbol, the text and an optional chevron,
// 4 points apart and centred vertically, on a capsule or a rounded rectangle.
class LabelButton : public QToolButton {
public:
    // Text size goes through the scaler; the paddings, corner radius, symbol size and chevron size
    // are used as given and do not grow with the text.
    struct Look {
        double textSize;
        QFont::Weight textWeight;
        double padX, padY;
        double cornerRadius;  // negative: a capsule
        std::optional<double> symbolSize;
        std::optional<double> chevronSize;
    };

    // The scaler is used without a null check here and at every measurement and paint, so it must
    // exist and outlive the button.
    LabelButton(const QString& text, Look look, TextScaler* scaler, QWidget* parent)
        : QToolButton(parent), look_(look), scaler_(scaler) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The size hint depends on the scaled font, so the layout has to ask for it again.
        connect(scaler_, &TextScaler::scaleChanged, this, [this] { updateGeometry(); });
    }

    void setSymbol(const QString& name) { symbol_ = name; }
    void setColors(const QColor& foreground, const QColor& background) {
        // refresh calls this after every state change, so unchanged colours return early and cause
        // no repaint.
        if (foreground == foreground_ && background == background_) return;
        foreground_ = foreground;
        background_ = background;
        update();
    }
    void setLabel(const QString& text) {
        if (text == this->text()) return;
        setText(text);
        setAccessibleName(text);
        // The size policy is fixed, so the button's width follows a new text only once the layout
        // reads the new hint.
        updateGeometry();
    }

    // Must add up the same parts that paintEvent draws, because painting derives its left edge
    // from this width. A text 40 wide with padX 11 gives 62; a chevron of 9 with its gap of 4
    // makes it 75.
    QSize sizeHint() const override {
        const QFontMetricsF fm(textFont());
        double width = fm.horizontalAdvance(text()) + 2 * look_.padX;
        double content = fm.height();
        if (look_.symbolSize) {
            width += *look_.symbolSize + kGap;
            content = std::max(content, *look_.symbolSize);
        }
        if (look_.chevronSize) {
            width += *look_.chevronSize + kGap;
            content = std::max(content, *look_.chevronSize);
        }
        // Rounded up, since rounding down could leave less room than the text needs.
        return QSize(qCeil(width), qCeil(content + 2 * look_.padY));
    }
    // Equal to the size hint, so a layout does not squeeze the label below its full text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The base class is not called, so the style's own frame, checked look and menu arrow do not
    // appear; the colours and the chevron stand in for them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const double radius = look_.cornerRadius < 0 ? r.height() / 2 : look_.cornerRadius;
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        p.fillPath(shape, background_);
        // Laid over the background, so the pressed look works with whichever colour is set.
        if (isDown()) p.fillPath(shape, style::veil(20));

        const QFont font = textFont();
        const QFontMetricsF fm(font);
        // The hint without its padding is the content width, so spare width is split evenly. At
        // exactly the hinted width of 62 with padX 11, x is (62 - 40) / 2 = 11.
        double x = (r.width() - (sizeHint().width() - 2 * look_.padX)) / 2;
        const double mid = r.height() / 2;
        if (look_.symbolSize) {
            drawSymbol(p, symbol_, x, mid, *look_.symbolSize);
            x += *look_.symbolSize + kGap;
        }
        p.setFont(font);
        p.setPen(foreground_);
        const double textWidth = fm.horizontalAdvance(text());
        // The extra unit keeps rounding of a fractional text width from cutting the last glyph.
        p.drawText(QRectF(x, 0, textWidth + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth + kGap;
        if (look_.chevronSize) drawSymbol(p, QStringLiteral("chevron.down"), x, mid, *look_.chevronSize);
    }

private:
    static constexpr double kGap = 4;

    // Asked for afresh at each use, so there is no stored font to renew when the scale changes.
    QFont textFont() const { return scaler_->font(look_.textSize, look_.textWeight); }
    void drawSymbol(QPainter& p, const QString& name, double x, double mid, double size) const {
        const QRectF box(x, mid - size / 2, size, size);
        const qreal ratio = devicePixelRatioF();
        // Requested at the widget's pixel ratio so that it stays sharp on high-density screens,
        // and in the foreground colour so that it changes together with the text.
        const QPixmap pixmap = symbols::icon(name, foreground_).pixmap(QSize(qCeil(size), qCeil(size)), ratio);
        p.drawPixmap(box.toAlignedRect(), pixmap);
    }

    Look look_;
    TextScaler* scaler_;
    QString symbol_;
    QColor foreground_ = view_style::primaryText();
    QColor background_ = style::veil(20);
};

// Takes its colour from style::ink() and replaces only the alpha.
QColor white(double opacity) {
    QColor c = style::ink();
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// Values follow the order of Look: text size, weight, padX, padY, corner radius, symbol, chevron.
// A radius of -1 selects the capsule, so of these four only the sort menu has fixed corners.
const LabelButton::Look kChip{12, QFont::Medium, 11, 5, -1, std::nullopt, std::nullopt};
const LabelButton::Look kRatingMenu{12, QFont::Medium, 11, 5, -1, std::nullopt, 9};
const LabelButton::Look kSortMenu{13, QFont::Normal, 10, 6, 4, std::nullopt, 12};
const LabelButton::Look kBulk{12, QFont::Medium, 9, 4, -1, 9, std::nullopt};

// Chips and the rating label: black on the accent colour when on, else the primary colour on 8% white.
void paintSwitch(QToolButton* button, bool active) {
    // The cast is unchecked: callers must pass a button that was created as a LabelButton.
    static_cast<LabelButton*>(button)->setColors(active ? style::inkOnAccent() : view_style::primaryText(),
                                                 active ? dorvik::style::appAccentColor() : white(0.08));
    // Chips report their state to assistive tools as checked; the rating menu only looks active.
    if (button->isCheckable()) button->setChecked(active);
    // A dynamic property, set for chips and the rating menu alike, so the state can be read by
    // name from outside.
    button->setProperty("active", active);
}

// The menus keep the look of the application's other popups; no entry is marked as the current one.
QMenu* popupMenu(QWidget* parent) {
    // The parent owns the menu; QToolButton::setMenu does not take ownership.
    auto* menu = new QMenu(parent);
    view_style::setLook(menu, view_style::Look::compactMenu);
    return menu;
}

}  // namespace

// The state is kept by reference and must outlive the bar, and the scaler must not be null.
// Widgets are created first, then the state's signals are connected, and refresh runs last because
// it touches nearly every control made here.
FilterBar::FilterBar(ReviewState& state, int visibleCount, int totalCount, std::function<void()> onAddToSelects,
                     std::function<void()> onRemoveFromSelects, TextScaler* scaler, QWidget* parent)
    : QWidget(parent),
      state_(state),
      visibleCount_(visibleCount),
      totalCount_(totalCount),
      onAddToSelects_(std::move(onAddToSelects)),
      onRemoveFromSelects_(std::move(onRemoveFromSelects)) {
    setObjectName(QStringLiteral("filterBar"));
    // The dark band the bar sits on: sRGB white 0.08, opaque.
    view_style::fillBackground(this, style::barGround());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 6);
    column->setSpacing(6);

    auto* chipsRow = new QHBoxLayout;
    chipsRow->setSpacing(6);
    // chips_ is filled in the order of filter_bar::chips(), and refresh pairs the two by index, so
    // that order must be the same on every call.
    for (filter_bar::Chip chip : filter_bar::chips()) {
        auto* button = new LabelButton(filter_bar::chipText(chip), kChip, scaler, this);
        // Qt flips a checkable button by itself before it sends clicked; the refresh in the
        // handler sets it back to what the state says.
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this, [this, chip] {
            filter_bar::clickChip(state_, chip);
            // A click on an active "All" changes nothing in the state; the look stays what it was.
            refresh();
        });
        chips_.push_back(button);
        chipsRow->addWidget(button);
    }

    // Created without text; the refresh at the end of the constructor supplies the label.
    auto* rating = new LabelButton(QString(), kRatingMenu, scaler, this);
    rating_ = rating;
    rating_->setObjectName(QStringLiteral("ratingMenu"));
    // A press opens the menu at once, so the button needs no click handler of its own.
    rating_->setPopupMode(QToolButton::InstantPopup);
    QMenu* ratingMenu = popupMenu(rating_);
    for (const filter_bar::RatingEntry& entry : filter_bar::ratingEntries()) {
        // An entry without a value stands for a separator, so its text is not used.
        if (!entry.value) {
            ratingMenu->addSeparator();
            continue;
        }
        // Copied so that the action's handler keeps its own value after the loop's entry is gone.
        const RatingFilter value = *entry.value;
        ratingMenu->addAction(entry.text, this, [this, value] { state_.setRatingFilter(value); });
    }
    rating_->setMenu(ratingMenu);
    chipsRow->addWidget(rating_);
    // Takes the spare width, which keeps the chips and the rating menu together on the left.
    chipsRow->addStretch(1);
    column->addLayout(chipsRow);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);

    auto* searchBox = new QFrame(this);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setMaximumWidth(260);
    // As wide as it may be (260 points) while the row has room; the trailing space gives way first.
    searchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view_style::setLook(searchBox, view_style::Look::searchBox);
    auto* searchInner = new QHBoxLayout(searchBox);
    searchInner->setContentsMargins(10, 6, 10, 6);
    searchInner->setSpacing(6);
    auto* magnifier = new QLabel(searchBox);
    magnifier->setPixmap(symbols::icon(QStringLiteral("magnifyingglass"), view_style::secondaryText())
                             .pixmap(QSize(12, 12), devicePixelRatioF()));
    searchInner->addWidget(magnifier);
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setAccessibleName(QStringLiteral("Search"));
    search_->setPlaceholderText(filter_bar::kSearchPlaceholder);
    search_->setFrame(false);
    view_style::setLook(search_, view_style::Look::plainField);
    scaler->apply(search_, 13);
    // textEdited is sent for the user's edits but not for setText, so when refresh rewrites the
    // field the text does not travel back into the state.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.setSearchQuery(text.toStdString()); });
    searchInner->addWidget(search_, 1);
    clearSearch_ = view_style::symbolButton(QStringLiteral("xmark.circle.fill"), 12, QStringLiteral("Clear search"),
                                            searchBox);
    clearSearch_->setObjectName(QStringLiteral("clearSearch"));
    clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
    clearSearch_->setIcon(symbols::icon(QStringLiteral("xmark.circle.fill"), view_style::secondaryText()));
    view_style::setLook(clearSearch_, view_style::Look::plainSymbolButton);
    // Only the state is cleared here; the field is emptied and this button's visibility updated by
    // refresh through searchQueryChanged.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { state_.setSearchQuery({}); });
    searchInner->addWidget(clearSearch_);
    // The lower limit for a narrow row, where the placeholder may be cut.
    searchBox->setMinimumWidth(160);
    // The placeholder is all the field says about what it searches: where 260 points do not hold it at
    // the current text size, the box takes what it needs while the row has room.
    const auto fitSearchBox = [this, searchBox, searchInner] {
        const QFontMetricsF metrics(search_->font());
        const int placeholder = text_fit::naturalWidth(search_->placeholderText(), [&metrics](const QString& t) {
            return metrics.horizontalAdvance(t);
        });
        const QMargins margins = searchInner->contentsMargins();
        const QMargins textMargins = search_->textMargins();
        // Everything in the box besides the text. Margins 10 + 10, magnifier 12, two gaps of 6 and
        // the inner margin 4 make 48; with a clear button 16 wide and no text margins it is 64. A
        // placeholder of 180 then needs 244 and the limit stays 260, while one of 230 raises it to
        // 294.
        const int chrome = margins.left() + margins.right() + 12 + 2 * searchInner->spacing() +
                           clearSearch_->sizeHint().width() + textMargins.left() + textMargins.right() +
                           kLineEditInnerMargin;
        searchBox->setMaximumWidth(std::max(260, placeholder + chrome));
    };
    // Run once by hand because the signal only reports later changes. It reads the field's font,
    // the placeholder and the clear button, so those must be set up before this point.
    fitSearchBox();
    // With searchBox as the context, the connection ends when the box is destroyed, and the
    // pointers captured in the lambda are not used after that.
    connect(scaler, &TextScaler::scaleChanged, searchBox, fitSearchBox);
    searchRow->addWidget(searchBox, 1);

    auto* sort = new LabelButton(QString(), kSortMenu, scaler, this);
    sort->setColors(view_style::primaryText(), white(0.06));
    sort_ = sort;
    sort_->setObjectName(QStringLiteral("sortMenu"));
    sort_->setPopupMode(QToolButton::InstantPopup);
    QMenu* sortMenu = popupMenu(sort_);
    // The entries only set the order in the state; the button's label follows from refresh through
    // sortChanged.
    for (ClipSort order : filter_bar::sortOrders())
        sortMenu->addAction(filter_bar::sortTitle(order), this, [this, order] { state_.setSort(order); });
    sort_->setMenu(sortMenu);
    searchRow->addWidget(sort_);
    searchRow->addSpacing(16);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("countText"));
    scaler->apply(count_, 12);
    view_style::setTextColor(count_, view_style::secondaryText());
    searchRow->addWidget(count_);

    // Appends to searchRow as it creates, so the order of the calls is the order on screen. It
    // captures by reference and must not be kept beyond the constructor; the connections below use
    // their own lambdas.
    auto bulkButton = [&](const QString& symbol, const QString& text, const QString& help) {
        auto* button = new LabelButton(text, kBulk, scaler, this);
        button->setSymbol(symbol);
        button->setColors(view_style::primaryText(), white(0.10));
        button->setToolTip(help);
        // The tooltip text is also given to assistive tools, since the label alone does not say
        // that the action covers every visible item.
        button->setAccessibleDescription(help);
        searchRow->addWidget(button);
        return button;
    };
    addToSelects_ = bulkButton(QStringLiteral("plus"), QStringLiteral("Add to Selects"),
                               QStringLiteral("Mark every visible item with the export S flag"));
    addToSelects_->setObjectName(QStringLiteral("addToSelects"));
    connect(addToSelects_, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a caller that passes no callback gets a button
        // that does nothing.
        if (onAddToSelects_) onAddToSelects_();
    });
    removeFromSelects_ = bulkButton(QStringLiteral("minus"), QStringLiteral("Remove from Selects"),
                                    QStringLiteral("Clear the export S flag on every visible item"));
    removeFromSelects_->setObjectName(QStringLiteral("removeFromSelects"));
    connect(removeFromSelects_, &QToolButton::clicked, this, [this] {
        if (onRemoveFromSelects_) onRemoveFromSelects_();
    });
    searchRow->addStretch(0);
    column->addLayout(searchRow);

    // The braced list needs a single pointer type, so these signals must share one signature; a
    // signal with other parameters needs a connect of its own. A new filter that the bar displays
    // must be added here, or its control goes stale when the state changes from elsewhere.
    for (auto changed : {&ReviewState::unreviewedOnlyChanged, &ReviewState::favoritesOnlyChanged,
                         &ReviewState::selectedOnlyChanged, &ReviewState::subclipsViewChanged,
                         &ReviewState::speechOnlyChanged, &ReviewState::includeRejectsChanged,
                         &ReviewState::ratingFilterChanged, &ReviewState::searchQueryChanged,
                         &ReviewState::sortChanged})
        connect(&state_, changed, this, &FilterBar::refresh);
    refresh();
}

// The bar does not count clips itself. After a filter change, refresh shows the previous numbers
// until the caller passes new ones here.
void FilterBar::setCounts(int visibleCount, int totalCount) {
    visibleCount_ = visibleCount;
    totalCount_ = totalCount;
    refresh();
}

// Rebuilds the whole look from the state and the stored counts instead of tracking what changed,
// so it can be called repeatedly and in any order with the signals. It does not write to the
// state, which keeps a change signal from setting off another.
void FilterBar::refresh() {
    for (std::size_t i = 0; i < chips_.size(); ++i)
        paintSwitch(chips_[i], filter_bar::isChipActive(state_, filter_bar::chips()[i]));
    // The label goes in before the colours, but either order works; setLabel also asks for a new
    // layout when the text differs, since rating texts vary in width.
    static_cast<LabelButton*>(rating_)->setLabel(filter_bar::ratingLabel(state_.ratingFilter()));
    paintSwitch(rating_, filter_bar::isRatingActive(state_.ratingFilter()));
    static_cast<LabelButton*>(sort_)->setLabel(filter_bar::sortLabel(state_.sort()));

    // Only a change from elsewhere (clear, "All") rewrites the field, so typing keeps its cursor.
    const QString query = QString::fromStdString(state_.searchQuery());
    if (search_->text() != query) search_->setText(query);
    clearSearch_->setVisible(filter_bar::showsClearSearch(state_.searchQuery()));

    // The unfiltered flag comes from the state and the numbers from the caller, so this text
    // combines two sources that may update at different moments.
    count_->setText(filter_bar::countText(visibleCount_, totalCount_, state_.isUnfiltered()));
    const bool bulk = filter_bar::showsBulkButtons(visibleCount_);
    // Hidden widgets take no room in the layout, so the row closes up when the buttons are not
    // offered.
    addToSelects_->setVisible(bulk);
    removeFromSelects_->setVisible(bulk);
}

}  // namespace dorvik

#include "kit/views/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace dorvik::symbols {
namespace {

const QHash<QString, QString>& themeNames() {
    static const QHash<QString, QString> names = {
        {"plus", "list-add"},
        {"xmark", "window-close"},
        {"xmark.circle.fill", "window-close"},
        {"film.stack", "video-x-generic"},
        {"chevron.left", "go-previous"},
        {"chevron.up", "go-up"},
        {"chevron.down", "go-down"},
        {"magnifyingglass", "edit-find"},
        {"arrow.down.doc", "document-save"},
        {"checkmark", "object-select"},
        {"checkmark.seal", "emblem-default"},
        {"text.bubble", "format-justify-left"},
        {"crop", "transform-crop"},
        {"paintpalette", "applications-graphics"},
        {"play.rectangle.fill", "media-playback-start"},
        {"play.fill", "media-playback-start"},
        {"pause.fill", "media-playback-pause"},
        {"backward.frame.fill", "media-skip-backward"},
        {"forward.frame.fill", "media-skip-forward"},
        {"keyboard", "input-keyboard"},
        {"questionmark.circle", "help-browser"},
        {"book.fill", "accessories-dictionary"},
        // The filter bar and the clip thumbnails.
        {"minus", "list-remove"},
        {"film", "emblem-videos"},
        // Rating, flags, tags and subclip rows.
        {"star", "non-starred"},
        {"star.fill", "starred"},
        {"xmark.circle", "window-close"},
        {"heart.fill", "emblem-favorite"},
        {"checkmark.circle.fill", "emblem-ok"},
        {"eye.fill", "view-reveal"},
        {"waveform", "audio-input-microphone"},
        {"trash", "user-trash"},
        {"scissors", "edit-cut"},
        // Import sheet.
        {"tray.and.arrow.down", "document-save"},
        {"folder", "folder"},
        {"folder.badge.plus", "folder-new"},
        {"doc.badge.plus", "document-new"},
        {"minus.circle", "list-remove"},
        // The workspace window.
        {"info.circle", "dialog-information"},
        {"chevron.right", "go-next"},
        {"square.and.arrow.up", "document-send"},
        // The export and hand-off screens.
        {"shippingbox", "package-x-generic"},
        {"doc.text", "text-x-generic"},
        {"exclamationmark.triangle.fill", "dialog-warning"},
        {"shippingbox.fill", "package-x-generic"},
        {"film.fill", "emblem-videos"},
        {"clock", "document-open-recent"},
        // The colour workspace.
        {"camera.filters", "applications-graphics"},
        {"wand.and.stars", "tools-check-spelling"},
        {"arrow.counterclockwise", "edit-undo"},
        // The reframe workspace.
        {"aspectratio", "zoom-fit-best"},
        // The transcript workspace's subclips.
        {"slider.horizontal.3", "preferences-system"},
        // The transcript's speakers.
        {"person.crop.circle.badge.plus", "contact-new"},
        {"eye.slash.fill", "view-conceal"},
    };
    return names;
}

// A plain glyph for symbols the theme lacks, so that no control is left without a face.
QIcon drawnFallback(const QString& symbolName, const QColor& tint) {
    static const QHash<QString, QString> glyphs = {
        {"xmark", "✕"},      {"xmark.circle.fill", "✕"}, {"chevron.left", "‹"}, {"chevron.up", "˄"},
        {"chevron.down", "˅"}, {"plus", "+"},           {"magnifyingglass", "⌕"}, {"checkmark", "✓"},
        {"minus", "−"},        {"film", "▤"},
        // Rating, flags, tags and subclip rows.
        {"star", "☆"}, {"star.fill", "★"}, {"xmark.circle", "✕"}, {"heart", "♡"}, {"heart.fill", "♥"},
        {"checkmark.circle.fill", "✓"},
        // Import sheet.
        {"tray.and.arrow.down", "⤓"}, {"doc.badge.plus", "⊕"}, {"minus.circle", "⊖"},
        // The workspace window.
        {"info.circle", "ⓘ"}, {"chevron.right", "›"}, {"square.and.arrow.up", "⤒"},
        // The export and hand-off screens.
        {"shippingbox", "▣"}, {"doc.text", "≣"}, {"exclamationmark.triangle.fill", "⚠"}, {"scissors", "✂"},
        {"shippingbox.fill", "▣"}, {"film.fill", "▤"}, {"clock", "◷"},
        // The colour workspace.
        {"camera.filters", "◐"}, {"wand.and.stars", "✦"}, {"arrow.counterclockwise", "↺"},
        // The reframe workspace.
        {"aspectratio", "▭"}, {"crop", "▭"},
        // The transcript workspace's subclips.
        {"slider.horizontal.3", "☰"},
        // The transcript's speakers.
        {"ellipsis", "⋯"}, {"circle.fill", "●"}, {"person.crop.circle.badge.plus", "⊕"},
        {"line.3.horizontal.decrease.circle.fill", "≡"}, {"eye.slash.fill", "◌"},
    };
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(tint);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyphs.value(symbolName, QStringLiteral("•")));
    return QIcon(pixmap);
}

}  // namespace

QIcon icon(const QString& symbolName, const QColor& tint) {
    // The symbolic icons of the theme are drawn in one dark ink; they are recoloured for the dark UI.
    static const bool themeReady = [] {
        // Platforms without a desktop theme (offscreen, bare X servers) search only the resources.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            if (!paths.contains(dir + QStringLiteral("/icons"))) paths.append(dir + QStringLiteral("/icons"));
        if (!paths.contains(QStringLiteral("/usr/share/icons"))) paths.append(QStringLiteral("/usr/share/icons"));
        QIcon::setThemeSearchPaths(paths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)themeReady;
    // Row delegates ask on every paint. A fresh icon each time would be tinted and scaled again, and every
    // scaled copy would stay in the toolkit's pixmap cache under the new icon's key, crowding out the rest: an
    // icon is made once for each symbol and tint (a handful of each), on the GUI thread as all painting is.
    static QHash<QPair<QString, QRgb>, QIcon> made;
    const QPair<QString, QRgb> key(symbolName, tint.rgba());
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    QIcon icon;
    const QString theme = themeNames().value(symbolName) + QStringLiteral("-symbolic");
    if (theme.size() > 9 && QIcon::hasThemeIcon(theme)) {
        QPixmap pixmap = QIcon::fromTheme(theme).pixmap(64, 64);
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), tint);
        p.end();
        icon = QIcon(pixmap);
    } else {
        icon = drawnFallback(symbolName, tint);
    }
    made.insert(key, icon);
    return icon;
}

}  // namespace dorvik::symbols

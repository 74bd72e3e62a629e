/*
 * Slides a widget between its resting place and a spot one full width or height away while an
 * opacity effect fades it. One number drives both: how far out the widget is, from 1 to 0 when
 * entering and from 0 to 1 when leaving. The finished handler in start() puts the widget back in
 * order, and finish() reaches that same handler early.
 */
#include "workspace/views/SlideFade.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace dorvik::slide_fade {

QVariantAnimation* start(QWidget* widget, Options options) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    QPoint offset;
    switch (options.edge) {
        case Edge::leading: offset = QPoint(-widget->width(), 0); break;
        case Edge::trailing: offset = QPoint(widget->width(), 0); break;
        case Edge::top: offset = QPoint(0, -widget->height()); break;
    }
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(options.durationMs);
    animation->setEasingCurve(options.curve);
    animation->setStartValue(options.entering ? 1.0 : 0.0);
    animation->setEndValue(options.entering ? 0.0 : 1.0);
    const QPoint rest = options.rest;
    QPointer<QGraphicsOpacityEffect> fade(effect);
    // A 300 wide widget leaving by the trailing edge is 150 right of its rest, at opacity 0.5,
    // when out is 0.5.
    const auto step = [widget, fade, rest, offset, alongside = options.alongside](double out) {
        widget->move(rest + QPoint(int(offset.x() * out), int(offset.y() * out)));
        if (fade) fade->setOpacity(1.0 - out);
        if (alongside) alongside(out);
    };
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [step](const QVariant& value) { step(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [widget, rest, entering = options.entering, done = options.done] {
                         // This deletes the effect, which is why the step holds it through a
                         // QPointer.
                         widget->setGraphicsEffect(nullptr);
                         widget->move(rest);
                         if (!entering) widget->hide();
                         if (done) done();
                     });
    step(options.entering ? 1.0 : 0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

void finish(QVariantAnimation* animation) {
    // Moving a running animation to its end stops it and reports it finished, which tidies up.
    if (animation && animation->state() == QAbstractAnimation::Running)
        animation->setCurrentTime(animation->totalDuration());
}

}  // namespace dorvik::slide_fade

#pragma once
// The base of a state object: a few observed values (`Observed<T>` members) behind one change signal, so a
// widget connects to the state it shows and hears nothing of the rest. GUI thread only.
#include <QObject>

namespace dorvik {

class ObservedState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // One of the object's values took a new value.
    void changed();
};

}  // namespace dorvik

#pragma once
// The strip under the import sheet's header naming its mode: one centred, highlighted "Import Footage"
// pill on a near-black band. It has nothing to click.
#include <QWidget>

namespace dorvik {

class TextScaler;

class ImportModeBar : public QWidget {
    Q_OBJECT
public:
    explicit ImportModeBar(TextScaler* scaler, QWidget* parent = nullptr);
};

}  // namespace dorvik

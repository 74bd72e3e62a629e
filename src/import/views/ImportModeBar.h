#pragma once
// The strip under the import stages' header: a centred chip saying the sheet imports footage.
#include <QWidget>

namespace dorvik {

class TextScaler;

class ImportModeBar : public QWidget {
public:
    explicit ImportModeBar(TextScaler* scaler, QWidget* parent = nullptr);
};

}  // namespace dorvik

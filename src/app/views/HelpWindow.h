#pragma once
// The help window: one window showing the user guide.
#include <QWidget>

namespace dorvik {

class FilePanels;
class HelpView;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(FilePanels& panels, QWidget* parent = nullptr);
    HelpView* view() const { return view_; }

private:
    HelpView* view_;
};

}  // namespace dorvik

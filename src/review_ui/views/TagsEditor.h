#pragma once
// A clip's tags as removable chips wrapped onto rows, with a field and a button to add one. The typed
// text and the field's focus are the editor's own and survive new tag lists; the tags are the owner's.
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace dorvik {

class FlowLayout;
class TextScaler;

class TagsEditor : public QWidget {
    Q_OBJECT
public:
    explicit TagsEditor(TextScaler* scaler, QWidget* parent = nullptr);

    const QStringList& tags() const { return tags_; }
    void setTags(const QStringList& tags);

signals:
    void tagAdded(const QString& tag);
    void tagRemoved(const QString& tag);

private:
    void submit();
    TextScaler* scaler_;
    QStringList tags_;
    QWidget* chips_;
    FlowLayout* flow_;
    QLineEdit* field_;
    QPushButton* add_;
};

}  // namespace dorvik

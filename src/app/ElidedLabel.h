// A one-line label for the status bar: a text too long for its room is shown
// cut in the middle with "…", so both its start and its end stay in view,
// and the whole text is its tooltip. It asks for no width of its own, so a
// long message never widens the window.
#pragma once

#include <QLabel>

namespace zarvo {

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    // The whole text; text() gives it back whole.
    void SetFullText(const QString& text);
    // Whether the text shown now is cut.
    bool Elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zarvo

// TLzrw1Panel: the compression component Tlzrw1 as a Qt widget, to place on
// any form. A frame that paints the component's caption (its progress and
// result texts), repaints at once when the component calls Update, and shows
// or hides itself with the component's Visible.
//
// The panel properties the component republishes map to Qt's own:
//   Alignment                    alignment (horizontal part; the text is centred vertically)
//   BevelInner, BevelOuter,      bevelInner, bevelOuter, bevelWidth, borderWidth, borderStyle,
//   BevelWidth, BorderWidth,     painted as the panel paints them: border line, outer bevel,
//   BorderStyle                  gap of borderWidth, inner bevel
//   Color, ParentColor           color (an invalid colour means the parent's)
//   Font, ParentFont             QWidget::font (Qt inherits the parent's until one is set)
//   Enabled, Visible             QWidget::enabled, QWidget::visible (kept equal to the component's)
//   Hint, ShowHint               QWidget::toolTip, showHint
//   PopupMenu                    popupMenu, shown on the context-menu request
//   TabStop, TabOrder            QWidget::focusPolicy, QWidget::setTabOrder
//   OnClick, OnDblClick          clicked(), doubleClicked()
//   OnMouseDown/Move/Up          mousePressed(), mouseMoved(), mouseReleased()
//   OnEnter, OnExit              entered(), exited() (focus in and out)
//   OnResize                     resized()
// Align is the job of Qt's layouts; the drag-and-drop properties and events,
// Ctl3D and Locked have no counterpart and are not offered.
#pragma once

#include "component/LZRW1.h"
#include "platform/Panel.h"

#include <QColor>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>


namespace zarvo {

class TLzrw1Panel : public QFrame, public IPanelView {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(BevelCut bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(BevelCut bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(BorderStyle borderStyle READ borderStyle WRITE setBorderStyle)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
    Q_PROPERTY(QString caption READ caption)

public:
    enum class BevelCut { None, Lowered, Raised, Space };
    Q_ENUM(BevelCut)
    enum class BorderStyle { None, Single };
    Q_ENUM(BorderStyle)

    // Places `component` on the form, or a new Tlzrw1 when none is given. The
    // panel owns it; the component reads its properties as loaded, so its
    // caption starts empty while the program runs.
    explicit TLzrw1Panel(QWidget* parent = nullptr, std::unique_ptr<Tlzrw1> component = {});
    ~TLzrw1Panel() override;

    Tlzrw1& Component() noexcept { return *FComponent; }

    QString caption() const { return FCaption; }

    Qt::Alignment alignment() const noexcept { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);
    BevelCut bevelInner() const noexcept { return FBevelInner; }
    void setBevelInner(BevelCut cut);
    BevelCut bevelOuter() const noexcept { return FBevelOuter; }
    void setBevelOuter(BevelCut cut);
    int bevelWidth() const noexcept { return FBevelWidth; }
    void setBevelWidth(int width);
    int borderWidth() const noexcept { return FBorderWidth; }
    void setBorderWidth(int width);
    BorderStyle borderStyle() const noexcept { return FBorderStyle; }
    void setBorderStyle(BorderStyle style);
    QColor color() const { return FColor; }
    void setColor(const QColor& color);
    bool showHint() const noexcept { return FShowHint; }
    void setShowHint(bool show) noexcept { FShowHint = show; }
    QMenu* popupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    void setVisible(bool visible) override;
    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMoved(Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void entered();
    void exited();
    void resized();
    // After every paint, with the caption painted.
    void painted(const QString& caption);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

    // What the component tells its view.
    void CaptionChanged(const std::string& caption) override;
    void VisibleChanged(bool visible) override;
    void RepaintNow() override;

private:
    std::unique_ptr<Tlzrw1> FComponent;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    BevelCut FBevelInner = BevelCut::None;
    BevelCut FBevelOuter = BevelCut::Raised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    BorderStyle FBorderStyle = BorderStyle::None;
    QColor FColor;
    bool FShowHint = true;
    bool FPressed = false;
    QPointer<QMenu> FPopupMenu;
};

} // namespace zarvo

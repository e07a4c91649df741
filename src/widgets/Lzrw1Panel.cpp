/*
 * Shows a Tlzrw1 component as a Qt frame and keeps the two in step: the component, attached as
 * view, calls CaptionChanged, VisibleChanged and RepaintNow, while setVisible passes the panel's
 * own changes back to it. Setters store a value and schedule a repaint, paintEvent draws from
 * those values, and input events become signals.
 */
#include "widgets/Lzrw1Panel.h"

#include <QContextMenuEvent>
#include <qdrawutil.h>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace zarvo {

TLzrw1Panel::TLzrw1Panel(QWidget* parent, std::unique_ptr<Tlzrw1> component)
    : QFrame(parent), FComponent(component ? std::move(component) : std::make_unique<Tlzrw1>(nullptr))
{
    setFrameShape(QFrame::NoFrame); // the bevels are painted below
    // The view is set before Loaded so that callbacks made during loading already reach this
    // panel; the caption is read only afterwards.
    FComponent->SetView(this);
    FComponent->Loaded();
    FCaption = QString::fromStdString(FComponent->Caption());
    // Goes through QFrame so that the hidden state is not sent back to the component it came from.
    if (!FComponent->Visible())
        QFrame::setVisible(false);
}

TLzrw1Panel::~TLzrw1Panel()
{
    // Detaches the view before FComponent, a member, is destroyed after this body, so the
    // component has no view left to call into.
    FComponent->SetView(nullptr);
}

void TLzrw1Panel::setAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void TLzrw1Panel::setBevelInner(BevelCut cut)
{
    FBevelInner = cut;
    update();
}

void TLzrw1Panel::setBevelOuter(BevelCut cut)
{
    FBevelOuter = cut;
    update();
}

void TLzrw1Panel::setBevelWidth(int width)
{
    FBevelWidth = std::max(1, width);
    update();
}

void TLzrw1Panel::setBorderWidth(int width)
{
    FBorderWidth = std::max(0, width);
    update();
}

void TLzrw1Panel::setBorderStyle(BorderStyle style)
{
    FBorderStyle = style;
    update();
}

void TLzrw1Panel::setColor(const QColor& color)
{
    FColor = color;
    QPalette pal = palette();
    // An invalid colour resets the palette and stops the panel filling its own background.
    if (color.isValid()) {
        pal.setColor(QPalette::Window, color);
        setPalette(pal);
        setAutoFillBackground(true);
    } else {
        setPalette(QPalette());
        setAutoFillBackground(false);
    }
    update();
}

void TLzrw1Panel::setVisible(bool visible)
{
    QFrame::setVisible(visible);
    FComponent->SetVisible(visible);
}

QSize TLzrw1Panel::sizeHint() const
{
    return {185, 41};
}

bool TLzrw1Panel::event(QEvent* e)
{
    // With showHint off, the tooltip event is marked ignored yet reported handled, so QFrame never
    // shows the toolTip.
    if (e->type() == QEvent::ToolTip && !FShowHint) {
        e->ignore();
        return true;
    }
    return QFrame::event(e);
}

void TLzrw1Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // For a 100x40 panel with a Single border, Raised outer and Lowered inner bevels of width 1
    // and borderWidth 2: the line leaves 98x38, the outer bevel 96x36, the gap 92x32, and the
    // inner bevel 90x30 for the caption.
    QRect r = rect();
    if (FBorderStyle == BorderStyle::Single) {
        qDrawPlainRect(&painter, r, palette().color(QPalette::WindowText), 1);
        r.adjust(1, 1, -1, -1);
    }
    auto bevel = [&](BevelCut cut) {
        if (cut == BevelCut::None)
            return;
        if (cut != BevelCut::Space)
            qDrawShadePanel(&painter, r, palette(), cut == BevelCut::Lowered, FBevelWidth);
        r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    };
    bevel(FBevelOuter);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    bevel(FBevelInner);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(r, static_cast<int>(FAlignment | Qt::AlignVCenter | Qt::TextSingleLine), FCaption);
    emit painted(FCaption);
}

void TLzrw1Panel::mousePressEvent(QMouseEvent* e)
{
    // Only a left press is remembered, since mouseReleaseEvent needs it to report a click.
    FPressed = e->button() == Qt::LeftButton;
    emit mousePressed(e->button(), e->modifiers(), e->position().toPoint());
}

void TLzrw1Panel::mouseMoveEvent(QMouseEvent* e)
{
    emit mouseMoved(e->modifiers(), e->position().toPoint());
}

void TLzrw1Panel::mouseReleaseEvent(QMouseEvent* e)
{
    emit mouseReleased(e->button(), e->modifiers(), e->position().toPoint());
    // A click is a left press and release over the panel.
    if (FPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    FPressed = false;
}

void TLzrw1Panel::mouseDoubleClickEvent(QMouseEvent* e)
{
    emit mousePressed(e->button(), e->modifiers(), e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

void TLzrw1Panel::focusInEvent(QFocusEvent* e)
{
    QFrame::focusInEvent(e);
    emit entered();
}

void TLzrw1Panel::focusOutEvent(QFocusEvent* e)
{
    QFrame::focusOutEvent(e);
    emit exited();
}

void TLzrw1Panel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    emit resized();
}

void TLzrw1Panel::contextMenuEvent(QContextMenuEvent* e)
{
    if (FPopupMenu) {
        // FPopupMenu is a QPointer, so a deleted menu reads as null and the base handling runs
        // instead.
        FPopupMenu->popup(e->globalPos());
        e->accept();
    } else {
        QFrame::contextMenuEvent(e);
    }
}

void TLzrw1Panel::CaptionChanged(const std::string& caption)
{
    FCaption = QString::fromStdString(caption);
    update();
}

void TLzrw1Panel::VisibleChanged(bool visible)
{
    // isHidden() equal to visible means the widget and the component disagree; only then does
    // QFrame change, bypassing the override so nothing is echoed back.
    if (isHidden() == visible)
        QFrame::setVisible(visible);
}

void TLzrw1Panel::RepaintNow()
{
    repaint();
}

} // namespace zarvo

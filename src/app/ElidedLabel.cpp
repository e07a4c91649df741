/*
 * Keeps the whole string as the QLabel's text and tooltip and cuts it only when painting, so
 * text() and Elided() always see it whole while the drawn copy is elided in the middle to fit the
 * contents width.
 */
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace zarvo {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void TElidedLabel::SetFullText(const QString& text)
{
    setText(text);
    setToolTip(text);
}

bool TElidedLabel::Elided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize TElidedLabel::sizeHint() const
{
    // Width 0 with QLabel's own height, so only the height of one line is asked for.
    return {0, QLabel::sizeHint().height()};
}

QSize TElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
    style()->drawItemText(&painter, room, int(alignment() | Qt::AlignVCenter), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace zarvo

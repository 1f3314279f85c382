/*
 * Each button picture is painted with antialiasing onto a transparent 16 x 16 pixmap and wrapped
 * in an icon; the three public functions differ only in the drawing they hand to the shared
 * helper.
 */
#include "ui/CsvReportGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace folioscope {
namespace {

QIcon Glyph(const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  // Painting ends here, before the pixmap is wrapped in the icon.
  p.end();
  return QIcon(pixmap);
}

void DrawOpenFolder(QPainter& p) {
  p.setPen(QColor(140, 100, 10));
  p.setBrush(QColor(235, 195, 70));
  // The folder's back with its tab, drawn first so the lighter front panel covers its lower part.
  p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(5.5, 5.5), QPointF(6.5, 4.5),
                           QPointF(11.5, 4.5), QPointF(11.5, 14.5), QPointF(1.5, 14.5)}));
  p.setBrush(QColor(255, 225, 110));
  // The front panel leans: its top runs from x 3.5 to 14.5 and its bottom from 1.5 to 11.5, so the
  // folder looks open.
  p.drawPolygon(QPolygonF({QPointF(3.5, 8.5), QPointF(14.5, 8.5), QPointF(11.5, 14.5),
                           QPointF(1.5, 14.5)}));
}

void DrawGreenArrow(QPainter& p) {
  p.setPen(QPen(QColor(0, 120, 0), 1));
  p.setBrush(QColor(40, 180, 40));
  // An upward arrow at the top right, its tip at y 0.5 and its shaft from x 10.5 to 12.5; it is
  // painted after the folder, so it lies over it.
  p.drawPolygon(QPolygonF({QPointF(8.5, 3.5), QPointF(11.5, 0.5), QPointF(14.5, 3.5),
                           QPointF(12.5, 3.5), QPointF(12.5, 7.5), QPointF(10.5, 7.5),
                           QPointF(10.5, 3.5)}));
}

}  // namespace

QIcon ChooseGlyph() {
  return Glyph([](QPainter& p) {
    DrawOpenFolder(p);
    DrawGreenArrow(p);
  });
}

QIcon RunGlyph() {
  return Glyph([](QPainter& p) {
    QPainterPath arrow;
    // From the top right, the outline runs down, left to the head's tip at (1.5, 8.0), then back
    // up the inner edge.
    arrow.moveTo(13.5, 2.5);
    arrow.lineTo(13.5, 9.5);
    arrow.lineTo(6.5, 9.5);
    arrow.lineTo(6.5, 12.5);
    arrow.lineTo(1.5, 8.0);
    arrow.lineTo(6.5, 3.5);
    arrow.lineTo(6.5, 6.5);
    arrow.lineTo(10.5, 6.5);
    arrow.lineTo(10.5, 2.5);
    arrow.closeSubpath();
    p.setPen(QColor(0, 40, 150));
    p.setBrush(QColor(40, 100, 230));
    p.drawPath(arrow);
  });
}

QIcon CancelGlyph() {
  return Glyph([](QPainter& p) {
    // A 3-pixel pen with round caps gives both diagonals rounded ends.
    p.setPen(QPen(QColor(210, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
  });
}

}  // namespace folioscope

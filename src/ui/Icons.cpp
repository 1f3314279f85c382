/*
 * Draws every icon in code: each picture function paints on a 16-unit grid, and Draw renders it
 * into pixmaps of four sizes gathered in one QIcon. Page draws a sheet with a folded top-right
 * corner and is shared by the open, copy, empty-page and application pictures. Each public call
 * builds a fresh icon.
 */
#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace folioscope {
namespace {

// Every picture is drawn on a 16-unit grid and scaled to the pixmap, so one drawing serves
// every size Qt asks for.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  // One pixmap per listed size, each drawn again from the same picture function.
  for (int size : {16, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 48 pixels the factor is 3, so the grid point (8, 1.5) lands at (24, 4.5).
    painter.scale(size / 16.0, size / 16.0);
    paint(painter);
    icon.addPixmap(pixmap);
  }
  return icon;
}

void Page(QPainter& p, const QRectF& r, const QColor& fill) {
  p.setPen(QPen(QColor(70, 70, 70), 0.8));
  p.setBrush(fill);
  QPainterPath path;
  // The fold is 35% of the width: the 7-unit page of the open picture folds 2.45 units.
  const qreal fold = r.width() * 0.35;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.drawPath(path);
  // These two lines draw the crease inside the cut-off corner.
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void OpenFolder(QPainter& p) {
  p.setPen(QPen(QColor(120, 90, 20), 0.8));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(QRectF(1.5, 4.5, 11, 9));
  // Drawing order gives the depth: the folder's back, then the page, then the front flap over the
  // page's lower part.
  Page(p, QRectF(4.5, 1.5, 7, 8), Qt::white);
  // Page left its own pen set, so the folder's pen is set again for the flap.
  p.setPen(QPen(QColor(120, 90, 20), 0.8));
  p.setBrush(QColor(250, 220, 110));
  const QPointF flap[] = {{1.5, 13.5}, {4, 7.5}, {15, 7.5}, {12.5, 13.5}};
  p.drawPolygon(flap, 4);
}

void Help(QPainter& p) {
  p.setPen(QPen(QColor(20, 60, 140), 0.8));
  p.setBrush(QColor(60, 120, 210));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  QFont font;
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

void Home(QPainter& p) {
  p.setPen(QPen(QColor(120, 30, 20), 0.8));
  p.setBrush(QColor(200, 60, 40));
  const QPointF roof[] = {{8, 1.5}, {15, 8}, {1, 8}};
  p.drawPolygon(roof, 3);
  p.setPen(QPen(QColor(80, 60, 40), 0.8));
  p.setBrush(QColor(245, 235, 210));
  p.drawRect(QRectF(3.5, 8, 9, 6.5));
  p.setBrush(QColor(120, 80, 40));
  p.drawRect(QRectF(7, 10.5, 2.5, 4));
}

void Save(QPainter& p) {
  p.setPen(QPen(QColor(30, 40, 80), 0.8));
  p.setBrush(QColor(60, 80, 160));
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 1.5, 8, 5.5));
  p.setBrush(QColor(190, 190, 200));
  p.drawRect(QRectF(4.5, 9.5, 7, 5));
}

void Copy(QPainter& p) {
  Page(p, QRectF(1.5, 1.5, 8, 10), QColor(235, 235, 235));
  Page(p, QRectF(6.5, 4.5, 8, 10), Qt::white);
  p.setPen(QPen(QColor(120, 120, 120), 0.7));
  // Text lines at y 8.5, 10.5 and 12.5 on the front page.
  for (qreal y = 8.5; y < 14; y += 2) p.drawLine(QPointF(8, y), QPointF(13, y));
}

void Application(QPainter& p) {
  Page(p, QRectF(1.5, 0.5, 10, 13), Qt::white);
  p.setPen(QPen(QColor(200, 40, 40), 0.7));
  // Four red lines at y 4, 6, 8 and 10.
  for (qreal y = 4; y < 11; y += 2) p.drawLine(QPointF(3, y), QPointF(9, y));
  p.setPen(QPen(QColor(40, 40, 40), 1.6));
  p.drawLine(QPointF(12, 12), QPointF(15, 15));
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  // Alpha 180 keeps the page lines visible through the lens.
  p.setBrush(QColor(180, 220, 250, 180));
  p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
}

}  // namespace

QIcon ImageList1(int index) {
  switch (index) {
    case kImageOpen:
      return Draw(OpenFolder);
    case 1:
      return Draw([](QPainter& p) { Page(p, QRectF(3.5, 1.5, 9, 13), Qt::white); });
    case kImageHelp:
      return Draw(Help);
    case kImageHome:
      return Draw(Home);
    // Any index outside 0 to 3 gives an empty icon.
    default:
      return {};
  }
}

QIcon SaveGlyph() { return Draw(Save); }

QIcon CopyGlyph() { return Draw(Copy); }

QIcon ApplicationIcon() { return Draw(Application); }

}  // namespace folioscope

#include "ui/qt/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace brenik::ui::qt {

namespace {

void sheet(QPainter& p, int x, int y, int w, int h) {
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(x, y, w, h);
  p.setPen(QColor(90, 110, 170));
  for (int line = y + 3; line < y + h - 1; line += 3) p.drawLine(x + 2, line, x + w - 3, line);
}

void cylinder(QPainter& p, QRectF body, QColor color) {
  const qreal rim = body.height() / 5;
  p.setPen(QPen(color.darker(160), 1));
  p.setBrush(color);
  p.drawRect(QRectF(body.left(), body.top() + rim / 2, body.width(), body.height() - rim));
  p.drawEllipse(QRectF(body.left(), body.bottom() - rim, body.width(), rim));
  p.setBrush(color.lighter(130));
  p.drawEllipse(QRectF(body.left(), body.top(), body.width(), rim));
}

}  // namespace

QIcon copyIcon() {
  // Two sheets, one over the other: a copy.
  QPixmap pixmap(22, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  sheet(p, 1, 1, 12, 14);
  sheet(p, 8, 5, 12, 14);
  return QIcon(pixmap);
}

QIcon windowIcon() {
  // Two databases side by side, the second one being brought in line with the first.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  cylinder(p, QRectF(1, 6, 12, 20), QColor(70, 120, 200));
  cylinder(p, QRectF(19, 6, 12, 20), QColor(200, 70, 60));
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.drawLine(QPointF(13.5, 16), QPointF(18, 16));
  p.drawLine(QPointF(16, 13.5), QPointF(18.5, 16));
  p.drawLine(QPointF(16, 18.5), QPointF(18.5, 16));
  return QIcon(pixmap);
}

}  // namespace brenik::ui::qt

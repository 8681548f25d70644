#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace brenik::ui::qt {

// The model keeps UTF-8 text with CR LF line ends; widgets show LF.
inline QString toQt(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

inline std::string fromQt(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return s.toStdString();
}

}  // namespace brenik::ui::qt

/*
 * Builds the dialog font; Qt tries the families in the listed order and takes the first one
 * installed, at 12 pixels.
 */
#include "ui/DialogFont.h"

#include <QStringList>

namespace folioscope {

QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                    QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP"),
                    QStringLiteral("Sans Serif")});
  font.setPixelSize(12);
  return font;
}

}  // namespace folioscope

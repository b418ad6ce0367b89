/*
 * Bridges the Windows-1252 model texts and Qt: texts pass through the codepage conversions, window
 * font names map to fixed or sans families, and packed colours become QColor values.
 */
#include "common/view/view_support.h"

#include <QFontDatabase>

#include "common/codepage.h"

namespace kf::view {

QString ToQt(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

std::string FromQt(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QString ToQtLines(const std::string& cp1252) {
  QString s = ToQt(cp1252);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Runs after the CR LF replacement; the other order would turn each CR LF into two breaks.
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

bool IsFixedFontName(const std::string& name) {
  return name == "Courier New" || name == "Courier" || name == "Lucida Console";
}

QFont FontFor(const std::string& name, double pointSize, bool bold) {
  QFont f;
  if (IsFixedFontName(name)) {
    // Starts from the system's fixed font, whose own family stays last in the fallback list.
    f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("Noto Mono"),
                   QStringLiteral("Courier New"), f.family()});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    // A size of zero or below takes 9 points here and 8.25 for the sans faces.
    f.setPointSizeF(pointSize > 0 ? pointSize : 9);
  } else {
    // Verdana's metrics are closest to DejaVu Sans; MS Sans Serif's to the Arial-like faces.
    if (name == "Verdana")
      f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana")});
    else
      f.setFamilies({QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                     QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pointSize > 0 ? pointSize : 8.25);
  }
  f.setBold(bold);
  return f;
}

QColor ToQColor(std::uint32_t rgb) {
  // 0x336699 gives red 51, green 102, blue 153; bits above the lowest 24 are ignored.
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

}  // namespace kf::view

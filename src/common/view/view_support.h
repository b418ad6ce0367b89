// Helpers shared by the Qt views: text conversion at the Windows-1252 edge, fonts by the
// names the windows use, colours and twips.
#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <cmath>
#include <cstdint>
#include <string>

namespace kf::view {

// A model text (Windows-1252) for Qt.
QString ToQt(const std::string& cp1252);
// A Qt text for the models (characters without a Windows-1252 form become "?").
std::string FromQt(const QString& text);
// A model text with CR LF or lone CR line ends as Qt line breaks.
QString ToQtLines(const std::string& cp1252);

// The font for a window font name: "Courier New" is fixed pitch, every other name
// ("MS Sans Serif", "Verdana", empty) a sans font. pointSize 0 keeps the standard size.
QFont FontFor(const std::string& name, double pointSize, bool bold);
bool IsFixedFontName(const std::string& name);

// A colour held as 0xRRGGBB (the grid's Rgb).
QColor ToQColor(std::uint32_t rgb);

// 15 twips a pixel.
inline int TwipsToPx(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }
inline int PxToTwips(int px) { return px * 15; }

// Grid units: column widths about 7.5 px a unit, row heights about 1.35 px a unit.
inline int ColUnitsToPx(double units) { return static_cast<int>(units * 7.5 + 0.5); }
inline int RowUnitsToPx(double units) { return static_cast<int>(units * 1.35 + 0.5); }

}  // namespace kf::view

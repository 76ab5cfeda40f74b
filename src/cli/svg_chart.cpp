/*
 * Draws the record as SVG text. ChartSvg settles the two vertical scales first (GpaTicks for grade
 * points, CreditsAxis for credits), then the width, and from these the small functions that turn a
 * semester or a value into pixels. Only then does it add shapes to a Picture, which Document wraps
 * into the finished text. SVG paints in document order, so the order of the calls decides what
 * covers what: background, grid, bars, then the cumulative line. Pixels count from the top left,
 * so a larger y is lower.
 */
#include "cli/svg_chart.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// The layout, in pixels. The GPA axis is PlotHeight tall whatever the scale; every text is
// monospace, so its width is known before a renderer sees it.
constexpr int Left = 84;  // room for the scale's labels ("4.00 A-/B+")
constexpr int Right = 64;
constexpr int PlotTop = 80;
constexpr int PlotHeight = 400;
constexpr int PlotBottom = PlotTop + PlotHeight;
constexpr int ChartHeight = PlotBottom + 44;
constexpr int MinSlot = 100;  // one semester, at the least
constexpr int BarWidth = 34;
// The bars take 14 to 48 and 52 to 86 of a slot of MinSlot, which leaves 14 pixels free on either
// side; a new BarWidth needs both offsets changed with it.
constexpr int GpaBarAt = 14;  // within the slot
constexpr int CreditsBarAt = 52;
constexpr int MinWidth = 480;
constexpr double EmWidth = 0.6021;  // the advance of DejaVu Sans Mono and its kind, in ems
constexpr int TextSize = 12;
constexpr int SmallSize = 11;
constexpr int TitleSize = 16;

// The colours go into attributes unescaped, so they must hold no quote or markup character.
constexpr const char* GpaColour = "#1f5fbf";
constexpr const char* CreditsColour = "#8fbf5f";
constexpr const char* LineColour = "#d9480f";
constexpr const char* AxisColour = "#000000";
constexpr const char* GridColour = "#dddddd";
constexpr const char* TextColour = "#222222";

// Two decimals with the ending zeros dropped: 12.50 gives 12.5 and 100.00 gives 100, as the loop
// stops at the point. to_chars ignores the locale, whose decimal comma would break the attributes.
std::string Number(double Value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value rounds to -0.00, which the lines above cut to -0.
  return s == "-0" ? "0" : s;
}

std::string Int(int64_t Value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

// Negative means that no credits count, shown as a dash. Cents below ten need their zero put back:
// 305 gives 3.05, not 3.5.
std::string Hundredths(int64_t Value) {
  if (Value < 0) return "-";
  std::string cents = Int(Value % 100);
  return Int(Value / 100) + "." + (cents.size() < 2 ? "0" : "") + cents;
}

// Skips UTF-8 continuation bytes (10xxxxxx), so a letter of two bytes counts once.
size_t Characters(std::string_view Utf8) {
  return static_cast<size_t>(std::count_if(Utf8.begin(), Utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// An estimate that holds for monospace fonts like those Document names: ten characters at size 11
// take 10 * 0.6021 * 11, about 66 pixels.
double TextWidth(std::string_view Utf8, int Size) {
  return static_cast<double>(Characters(Utf8)) * EmWidth * Size;
}

// Text as XML character data: the markup characters as references, and a control
// character (which XML cannot hold) as the replacement character.
std::string Escaped(std::string_view Utf8) {
  std::string out;
  for (const char c : Utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and every
        // non-ASCII letter would be replaced.
        if (static_cast<unsigned char>(c) < 0x20)
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
  return out;
}

// Collects the shapes as markup in the order of the calls; the svg element around them comes from
// Document.
struct Picture {
  std::string Svg;

  void Rect(double X, double Y, double W, double H, const char* Fill) {
    Svg += "<rect x=\"" + Number(X) + "\" y=\"" + Number(Y) + "\" width=\"" + Number(W) +
           "\" height=\"" + Number(H) + "\" fill=\"" + Fill + "\"/>\n";
  }

  // A text at X (its start, middle or end by Anchor) on the baseline Y, squeezed into Room
  // pixels when it would be wider.
  void Text(double X, double Y, int Size, const char* Anchor, std::string_view Utf8, double Room,
            bool Bold = false) {
    Svg += "<text x=\"" + Number(X) + "\" y=\"" + Number(Y) + "\" font-size=\"" + Int(Size) +
           "\" text-anchor=\"" + Anchor + "\"";
    if (Bold) Svg += " font-weight=\"bold\"";
    // Measured before escaping: an ampersand is drawn as one character though it is written as
    // five.
    if (TextWidth(Utf8, Size) > Room)
      Svg += " textLength=\"" + Number(Room) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    Svg += ">" + Escaped(Utf8) + "</text>\n";
  }
};

// The top of the credits axis and its step: a round number of 1, 2 or 5 times a power of
// ten, at most five steps.
void CreditsAxis(int64_t Most, int64_t& Top, int64_t& Step) {
  Step = 1;
  for (int64_t power = 1;; power *= 10) {
    for (const int64_t m : {1, 2, 5}) {
      Step = m * power;
      if (Most <= 5 * Step) {
        // Rounds Most up to a whole number of steps: 37 fails steps 1, 2 and 5 (5 * 5 = 25),
        // passes 10, and gives a Top of 40. With no credits Top is still 1, so creditsHeight never
        // divides by zero.
        Top = std::max<int64_t>(Step, (Most + Step - 1) / Step * Step);
        return;
      }
    }
  }
}

// The scale's distinct point values, highest first, each with its grades ("3.00 B").
std::vector<std::pair<int64_t, std::string>> GpaTicks(const std::vector<ChartGrade>& Scale) {
  std::vector<std::pair<int64_t, std::string>> ticks;
  for (const ChartGrade& g : Scale) {
    // Grades of equal points share one tick, named in scale order as in A-/B+; separate labels
    // would be drawn over each other.
    auto same = std::find_if(ticks.begin(), ticks.end(),
                             [&](const auto& t) { return t.first == g.Points; });
    if (same == ticks.end())
      ticks.emplace_back(g.Points, g.Grade);
    else
      same->second += "/" + g.Grade;
  }
  // ChartSvg takes the first tick as the top of the GPA axis, so the highest must come first.
  std::sort(ticks.begin(), ticks.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  return ticks;
}

// The title is escaped here, but Body.Svg is markup already and goes in as it is. The fill and
// font set on the svg element are what the texts inherit, as Picture::Text sets neither.
std::string Document(const Picture& Body, int Wide, int Tall, const std::string& Title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         Int(Wide) + "\" height=\"" + Int(Tall) + "\" viewBox=\"0 0 " + Int(Wide) + " " +
         Int(Tall) + "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" fill=\"" +
         TextColour + "\">\n<title>" + Escaped(Title) + "</title>\n" + Body.Svg + "</svg>\n";
}

// ChartSvg must turn here before it lays out the plot, since it divides the width by the number of
// semesters.
std::string EmptyChart(const Chart& Data) {
  const std::string message = "No classes yet: there is nothing to draw.";
  const int width = std::max<int>(
      MinWidth, static_cast<int>(
                    std::max(TextWidth(Data.Title, TitleSize), TextWidth(message, TextSize)) + 32));
  const int height = 160;
  Picture p;
  p.Rect(0, 0, width, height, "#ffffff");
  p.Text(width / 2.0, 36, TitleSize, "middle", Data.Title, width - 16, true);
  p.Text(width / 2.0, 96, TextSize, "middle", message, width - 16);
  return Document(p, width, height, Data.Title);
}

}  // namespace

std::string ChartSvg(const Chart& Data) {
  if (Data.Semesters.empty()) return EmptyChart(Data);
  const auto ticks = GpaTicks(Data.Scale);
  // Falls back to 4.00 when the scale is empty or has no points above zero, so gpaY has a positive
  // divisor.
  const int64_t top = !ticks.empty() && ticks.front().first > 0 ? ticks.front().first : 400;
  int64_t mostCredits = 0;
  for (const ChartSemester& s : Data.Semesters) mostCredits = std::max(mostCredits, s.Credits);
  int64_t creditsTop = 0, creditsStep = 0;
  CreditsAxis(mostCredits, creditsTop, creditsStep);

  struct Key {
    const char* Colour;
    const char* Text;
  };
  const Key keys[] = {{GpaColour, "semester GPA"},
                      {CreditsColour, "credits (right axis)"},
                      {LineColour, "cumulative GPA"}};
  double keysWidth = 0;
  // The same advance as in the loop that draws the keys below; the two must change together.
  for (const Key& k : keys) keysWidth += 20 + TextWidth(k.Text, TextSize) + 24;

  const int count = static_cast<int>(Data.Semesters.size());
  // The keys alone need 464 + 84 = 548 pixels, as much as four semesters (84 + 400 + 64). With
  // fewer semesters the slots are therefore wider than MinSlot.
  const int width = std::max({MinWidth, Left + count * MinSlot + Right,
                              static_cast<int>(TextWidth(Data.Title, TitleSize)) + 32,
                              static_cast<int>(keysWidth) + Left});
  const int right = width - Right;  // where the plot ends (it is drawn from Left)
  // The semesters share the plot's width; the bars keep their width in the middle of each.
  const double slot = static_cast<double>(right - Left) / count;
  auto centre = [&](size_t i) { return Left + (static_cast<double>(i) + 0.5) * slot; };
  // Gives a position, not a height: with a top of 400, 300 lands at 480 - 300 = 180 and 400 at
  // PlotTop.
  auto gpaY = [&](int64_t Hundredths) {
    return PlotBottom - static_cast<double>(Hundredths) * PlotHeight / static_cast<double>(top);
  };
  // Gives a height, unlike gpaY, so callers subtract it from PlotBottom.
  auto creditsHeight = [&](int64_t Credits) {
    return static_cast<double>(Credits) * PlotHeight / static_cast<double>(creditsTop);
  };

  Picture p;
  p.Rect(0, 0, width, ChartHeight, "#ffffff");
  p.Text(width / 2.0, 28, TitleSize, "middle", Data.Title, width - 16, true);
  double at = Left;
  for (const Key& k : keys) {
    p.Rect(at, 44, 12, 12, k.Colour);
    p.Text(at + 18, 54, TextSize, "start", k.Text, TextWidth(k.Text, TextSize));
    at += 20 + TextWidth(k.Text, TextSize) + 24;
  }

  // The grade scale's values on the left, with a line across the plot at each.
  for (const auto& [points, grades] : ticks) {
    const double y = gpaY(points);
    p.Rect(Left, y, right - Left, 1, GridColour);
    const std::string label = Hundredths(points) + " " + grades;
    p.Text(Left - 8, y + 4, SmallSize, "end", label, Left - 12);
  }
  // creditsTop is a multiple of creditsStep, so the last label falls exactly on the top of the
  // axis.
  for (int64_t c = 0; c <= creditsTop; c += creditsStep) {
    const double y = PlotBottom - creditsHeight(c);
    p.Rect(right, y, 5, 1, AxisColour);
    p.Text(right + 9, y + 4, SmallSize, "start", Int(c), Right - 12);
  }
  p.Rect(Left - 1, PlotTop, 1, PlotHeight, AxisColour);
  p.Rect(right, PlotTop, 1, PlotHeight, AxisColour);
  p.Rect(Left - 1, PlotBottom, right - Left + 2, 1, AxisColour);

  std::string line;
  for (size_t i = 0; i < Data.Semesters.size(); ++i) {
    const ChartSemester& s = Data.Semesters[i];
    // The left edge of a block of MinSlot pixels centred in the slot, which may be wider.
    const double x = centre(i) - MinSlot / 2.0;
    // Without counted credits the bar has no height, and its dash stands just above the axis.
    const double gpaHeight = s.Gpa < 0 ? 0 : PlotBottom - gpaY(s.Gpa);
    p.Rect(x + GpaBarAt, PlotBottom - gpaHeight, BarWidth, gpaHeight, GpaColour);
    p.Text(x + GpaBarAt + BarWidth / 2.0, PlotBottom - gpaHeight - 4, SmallSize, "middle",
           Hundredths(s.Gpa), BarWidth + 4);
    const double credits = creditsHeight(s.Credits);
    p.Rect(x + CreditsBarAt, PlotBottom - credits, BarWidth, credits, CreditsColour);
    p.Text(x + CreditsBarAt + BarWidth / 2.0, PlotBottom - credits - 4, SmallSize, "middle",
           Int(s.Credits), BarWidth + 4);
    p.Text(centre(i), PlotBottom + 20, TextSize, "middle", s.Name, slot - 8);
    // A semester without a cumulative GPA adds no point, so the line joins its neighbours
    // directly; a GPA of 0 is still drawn.
    if (s.CumulativeGpa >= 0)
      line += (line.empty() ? "" : " ") + Number(centre(i)) + "," + Number(gpaY(s.CumulativeGpa));
  }
  if (!line.empty()) {
    p.Svg += "<polyline fill=\"none\" stroke=\"" + std::string(LineColour) +
             "\" stroke-width=\"2\" points=\"" + line + "\"/>\n";
    // The dots come after the line to lie on top of it, and they show a record with a single
    // point, where the line has no length.
    for (size_t i = 0; i < Data.Semesters.size(); ++i) {
      const ChartSemester& s = Data.Semesters[i];
      if (s.CumulativeGpa < 0) continue;
      p.Svg += "<circle cx=\"" + Number(centre(i)) + "\" cy=\"" + Number(gpaY(s.CumulativeGpa)) +
               "\" r=\"4\" fill=\"" + LineColour + "\"/>\n";
    }
  }
  return Document(p, width, ChartHeight, Data.Title);
}

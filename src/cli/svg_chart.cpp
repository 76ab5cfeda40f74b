#include "cli/svg_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "codec/markup_text.h"
#include "codec/text_form.h"

namespace {

// The layout, in pixels. Every text is monospace, so its width is known before a renderer
// sees it; the e2e test checks the boxes this model gives against each other.
constexpr int Left = 84;  // room for the scale's labels ("4.00 A-/B+") and the rows' names
constexpr int Right = 24;
constexpr int PlotHeight = 300;
constexpr int MinWidth = 520;
constexpr int MinSlot = 48;          // one semester, at the least, while the width can grow
constexpr int TurnedLabelRoom = 14;  // between the baselines of turned labels
constexpr int BandBars = 44;         // the tallest bar of the earned credits' band
constexpr double EmWidth = 0.6021;   // the advance of DejaVu Sans Mono and its kind, in ems
constexpr int TextSize = 12;
constexpr int SmallSize = 11;
constexpr int TitleSize = 16;

// Colours told apart by lightness as well as hue, so that they read in grey and for the
// common colour-vision deficiencies: mid blue bars (3.3:1 on white), a dark brown-orange
// line (10.7:1 on white, 3.2:1 on the bars), grey credits in a band of their own.
constexpr const char* GpaColour = "#5b8fd0";
constexpr const char* CreditsColour = "#737373";
constexpr const char* LineColour = "#6b2a00";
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

std::string Hundredths(int64_t Value) {
  return Value < 0 ? "-" : HundredthsText(Value);
}

double TextWidth(std::string_view Utf8, int Size) {
  return static_cast<double>(GlyphWidth(Utf8)) * EmWidth * Size;
}

struct Picture {
  std::string Svg;

  void Rect(double X, double Y, double W, double H, const char* Fill) {
    Svg += "<rect x=\"" + Number(X) + "\" y=\"" + Number(Y) + "\" width=\"" + Number(W) +
           "\" height=\"" + Number(H) + "\" fill=\"" + Fill + "\"/>\n";
  }

  // A text at X (its start, middle or end by Anchor) on the baseline Y, squeezed into Room
  // pixels when it would be wider; Turned: read from the bottom up, ending at (X, Y).
  void Text(double X, double Y, int Size, const char* Anchor, std::string_view Utf8, double Room,
            const char* Extra = "") {
    const std::string x = Number(X), y = Number(Y);
    Svg += "<text x=\"" + x + "\" y=\"" + y + "\" font-size=\"" + IntText(Size) +
           "\" text-anchor=\"" + Anchor + "\"" + Extra;
    if (TextWidth(Utf8, Size) > Room)
      Svg += " textLength=\"" + Number(Room) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    Svg += ">";
    AppendMarkupText(Svg, Utf8);
    Svg += "</text>\n";
  }

  void Turned(double X, double Y, int Size, std::string_view Utf8) {
    Svg += "<text x=\"" + Number(X) + "\" y=\"" + Number(Y) + "\" font-size=\"" + IntText(Size) +
           "\" text-anchor=\"end\" transform=\"rotate(-90 " + Number(X) + " " + Number(Y) + ")\">";
    AppendMarkupText(Svg, Utf8);
    Svg += "</text>\n";
  }
};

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

// The lines of Utf8 wrapped to Width pixels at Size.
std::vector<std::string> Lines(std::string_view Utf8, double Width, int Size) {
  std::vector<std::string> out;
  if (Utf8.empty()) return out;
  const auto columns = static_cast<size_t>(std::max(8.0, Width / (EmWidth * Size)));
  const std::string wrapped = WrapText(Utf8, 0, columns);
  for (size_t at = 0; at <= wrapped.size();) {
    const size_t end = std::min(wrapped.find('\n', at), wrapped.size());
    out.push_back(wrapped.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The title and subtitle centred from the top; returns the baseline of the last line.
double Heading(Picture& p, const Chart& Data, int Width) {
  double y = 28;
  for (const std::string& line : Lines(Data.Title, Width - 32, TitleSize)) {
    p.Text(Width / 2.0, y, TitleSize, "middle", line, Width - 16, " font-weight=\"bold\"");
    y += 20;
  }
  y -= 2;
  for (const std::string& line : Lines(Data.Subtitle, Width - 32, TextSize)) {
    p.Text(Width / 2.0, y, TextSize, "middle", line, Width - 16);
    y += 16;
  }
  return y - 16;
}

// The figures as words, the picture's text alternative.
std::string Description(const Chart& Data) {
  std::string d = Data.Subtitle;
  for (size_t i = 0; i < Data.Semesters.size(); ++i) {
    const ChartSemester& s = Data.Semesters[i];
    d += (i == 0 ? (d.empty() ? "" : " ") : "; ") + s.Name + ": GPA " + Hundredths(s.Gpa) +
         ", cumulative " + Hundredths(s.CumulativeGpa) + ", " + IntText(s.Earned) +
         " credits earned";
  }
  return d;
}

std::string Document(const Picture& Body, int Wide, int Tall, const Chart& Data, ChartForm Form) {
  std::string head = Form == ChartForm::Document
                         ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
                           "xmlns=\"http://www.w3.org/2000/svg\" "
                         : "<svg role=\"img\" aria-labelledby=\"chart-title chart-desc\" "
                           "style=\"max-width:100%;height:auto\" ";
  head += "width=\"" + IntText(Wide) + "\" height=\"" + IntText(Tall) + "\" viewBox=\"0 0 " +
          IntText(Wide) + " " + IntText(Tall) +
          "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" fill=\"" + TextColour +
          "\">\n<title id=\"chart-title\">";
  AppendMarkupText(head, Data.Title);
  head += "</title>\n<desc id=\"chart-desc\">";
  AppendMarkupText(head, Description(Data));
  return head + "</desc>\n" + Body.Svg + "</svg>\n";
}

std::string EmptyChart(const Chart& Data, ChartForm Form) {
  const std::string message =
      Data.Nothing.empty() ? "No classes yet: there is nothing to draw." : Data.Nothing;
  const int width =
      std::clamp(static_cast<int>(TextWidth(message, TextSize)) + 32, MinWidth, MaxChartWidth);
  Picture body;
  const double last = Heading(body, Data, width);
  std::vector<std::string> lines = Lines(message, width - 32, TextSize);
  const int height = static_cast<int>(last) + 40 + 16 * static_cast<int>(lines.size());
  Picture p;
  p.Rect(0, 0, width, height, "#ffffff");
  p.Svg += body.Svg;
  double y = last + 40;
  for (const std::string& line : lines) {
    p.Text(width / 2.0, y, TextSize, "middle", line, width - 16);
    y += 16;
  }
  return Document(p, width, height, Data, Form);
}

}  // namespace

std::string ChartSvg(const Chart& Data, ChartForm Form) {
  if (Data.Semesters.empty()) return EmptyChart(Data, Form);
  const auto ticks = GpaTicks(Data.Scale);
  const int64_t top = !ticks.empty() && ticks.front().first > 0 ? ticks.front().first : 400;
  const auto count = static_cast<double>(Data.Semesters.size());
  double widestName = 0;
  int64_t mostEarned = 1;
  for (const ChartSemester& s : Data.Semesters) {
    widestName = std::max(widestName, TextWidth(s.Name, SmallSize));
    mostEarned = std::max(mostEarned, s.Earned);
  }

  // The width: a slot wide enough for the widest name per semester, up to the limit.
  const double slotWanted = std::max<double>(MinSlot, widestName + 12);
  const double wanted = Left + count * slotWanted + Right;
  const int width =
      wanted >= MaxChartWidth ? MaxChartWidth : std::max(MinWidth, static_cast<int>(wanted));
  const int right = width - Right;  // where the plot ends (it is drawn from Left)
  const double slot = (right - Left) / count;
  const bool turned = widestName + 6 > slot;
  // Turned labels closer than their own height are thinned to every Step-th.
  const size_t step =
      turned ? static_cast<size_t>(std::ceil(TurnedLabelRoom / std::min<double>(slot, 14))) : 1;
  const bool values = slot >= TextWidth("0.00", SmallSize) + 6;
  const double barWidth = std::min(34.0, slot * 0.6);
  auto centre = [&](size_t i) { return Left + (static_cast<double>(i) + 0.5) * slot; };

  Picture p;
  const double headingEnd = Heading(p, Data, width);

  // The key, one row under the heading.
  const double keyY = headingEnd + 24;
  double at = Left;
  auto key = [&](std::string_view text) {
    p.Text(at + 18, keyY, TextSize, "start", text, TextWidth(text, TextSize));
    at += 18 + TextWidth(text, TextSize) + 24;
  };
  p.Rect(at, keyY - 10, 12, 12, GpaColour);
  key("semester GPA");
  p.Rect(at, keyY - 5, 14, 2, LineColour);
  p.Rect(at + 4, keyY - 7, 6, 6, LineColour);
  key("cumulative GPA");
  p.Rect(at, keyY - 10, 12, 12, CreditsColour);
  key("earned credits");

  const double plotTop = keyY + 20;
  const double plotBottom = plotTop + PlotHeight;
  auto gpaY = [&](int64_t Hundredths) {
    return plotBottom - static_cast<double>(Hundredths) * PlotHeight / static_cast<double>(top);
  };

  // The grade scale's values on the left, with a line across the plot at each; a label
  // that would touch the one above it is left out, its line kept.
  double lastLabel = -1e9;
  for (const auto& [points, grades] : ticks) {
    const double y = gpaY(points);
    p.Rect(Left, y, right - Left, 1, GridColour);
    if (y - lastLabel < SmallSize + 2) continue;
    p.Text(Left - 8, y + 4, SmallSize, "end", Hundredths(points) + " " + grades, Left - 12);
    lastLabel = y;
  }
  p.Rect(Left - 1, plotTop, 1, PlotHeight, AxisColour);
  p.Rect(Left - 1, plotBottom, right - Left + 2, 1, AxisColour);

  // Under the plot: the semesters' names, then the rows of values, then the credits band.
  const double namesEnd = turned ? plotBottom + 8 + widestName + 6 : plotBottom + 24;
  const double gpaRow = namesEnd + 14, cumulativeRow = gpaRow + 16;
  const double bandTop = (values ? cumulativeRow + 8 : namesEnd) + 6;
  const double bandBottom = bandTop + 14 + BandBars;
  const int height = static_cast<int>(bandBottom) + 14;
  if (values) {
    p.Text(Left - 8, gpaRow, SmallSize, "end", "GPA", Left - 12);
    p.Text(Left - 8, cumulativeRow, SmallSize, "end", "cumulative", Left - 12,
           (std::string(" fill=\"") + LineColour + "\"").c_str());
  }
  p.Text(Left - 8, bandTop + 26, SmallSize, "end", "earned", Left - 12);
  p.Text(Left - 8, bandTop + 39, SmallSize, "end", "credits", Left - 12);
  p.Rect(Left - 1, bandBottom, right - Left + 2, 1, AxisColour);

  std::string line;
  for (size_t i = 0; i < Data.Semesters.size(); ++i) {
    const ChartSemester& s = Data.Semesters[i];
    const double x = centre(i);
    const double gpaHeight = s.Gpa < 0 ? 0 : plotBottom - gpaY(s.Gpa);
    p.Rect(x - barWidth / 2, plotBottom - gpaHeight, barWidth, gpaHeight, GpaColour);
    if (!turned)
      p.Text(x, plotBottom + 18, SmallSize, "middle", s.Name, slot - 6);
    else if (i % step == 0)
      p.Turned(x + 4, plotBottom + 8, SmallSize, s.Name);
    if (values) {
      p.Text(x, gpaRow, SmallSize, "middle", Hundredths(s.Gpa), slot - 6);
      p.Text(x, cumulativeRow, SmallSize, "middle", Hundredths(s.CumulativeGpa), slot - 6,
             (std::string(" fill=\"") + LineColour + "\"").c_str());
    }
    const double earned =
        static_cast<double>(s.Earned) * BandBars / static_cast<double>(mostEarned);
    p.Rect(x - barWidth / 2, bandBottom - earned, barWidth, earned, CreditsColour);
    const std::string credits = IntText(s.Earned);
    if (TextWidth(credits, SmallSize) + 4 <= slot)
      p.Text(x, bandBottom - earned - 3, SmallSize, "middle", credits, slot - 4);
    if (s.CumulativeGpa >= 0)
      line += (line.empty() ? "" : " ") + Number(x) + "," + Number(gpaY(s.CumulativeGpa));
  }
  if (!line.empty()) {
    p.Svg += "<polyline fill=\"none\" stroke=\"" + std::string(LineColour) +
             "\" stroke-width=\"2\" points=\"" + line + "\"/>\n";
    for (size_t i = 0; i < Data.Semesters.size() && slot >= 10; ++i) {
      const ChartSemester& s = Data.Semesters[i];
      if (s.CumulativeGpa < 0) continue;
      p.Svg += "<circle cx=\"" + Number(centre(i)) + "\" cy=\"" + Number(gpaY(s.CumulativeGpa)) +
               "\" r=\"4\" fill=\"" + LineColour + "\"/>\n";
    }
  }
  Picture whole;
  whole.Rect(0, 0, width, height, "#ffffff");
  whole.Svg += p.Svg;
  return Document(whole, width, height, Data, Form);
}

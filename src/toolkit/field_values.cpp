#include "toolkit/field_values.h"

#include <algorithm>
#include <cstring>

#include "domain/course_number_rule.h"
#include "domain/float48_text.h"

namespace {

FieldLimits g_Limits{};

// ParseInteger refuses a magnitude that reaches this, so -2147483648 is refused as well as
// 2147483648.
constexpr int64_t MagnitudeStop = int64_t{1} << 31;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A numeric starting text that does not fit the field refuses the call.
std::optional<std::string> Fitting(std::string text, uint8_t Width) {
  if (text.size() > Width || text.size() > MaxFieldText) return std::nullopt;
  return text;
}

// Null means either another kind of target or a null pointer of the right kind; callers treat both
// alike.
template <typename T>
T* NumericTarget(const FieldTarget& Target) {
  T* const* p = std::get_if<T*>(&Target);
  return p != nullptr ? *p : nullptr;
}

}  // namespace

void InitFieldLimits() {
  g_Limits.ByteMin = 0;
  g_Limits.ByteMax = 255;
  g_Limits.IntMax = 32767;
  // Symmetric with IntMax, so -32768 counts as out of range.
  g_Limits.IntMin = -32767;
  g_Limits.RealMax = RealFieldMax;
  g_Limits.RealMin = RealFieldMin;
}

const FieldLimits& Limits() {
  return g_Limits;
}

bool IsNumericType(char FieldType) {
  return FieldType == 'B' || FieldType == 'I' || FieldType == 'O' || FieldType == 'R';
}

bool IsTextType(char FieldType) {
  return FieldType == 'S' || FieldType == 'A' || FieldType == 'U' || FieldType == 'L' ||
         FieldType == 'N' || FieldType == 'D';
}

std::optional<std::string> LoadField(const FieldTarget& Target, char FieldType, uint8_t Width,
                                     uint8_t Decimals) {
  switch (FieldType) {
    case 'B':
      if (uint8_t* p = NumericTarget<uint8_t>(Target)) return Fitting(std::to_string(*p), Width);
      return std::nullopt;
    case 'I':
      if (int16_t* p = NumericTarget<int16_t>(Target)) return Fitting(std::to_string(*p), Width);
      return std::nullopt;
    case 'O':
      if (int32_t* p = NumericTarget<int32_t>(Target)) return Fitting(std::to_string(*p), Width);
      return std::nullopt;
    case 'R':
      if (Float48* p = NumericTarget<Float48>(Target)) {
        std::string text = Float48ToFixed(*p, Decimals);
        // A negative value keeps its sign even when it rounds to zero.
        if (Float48IsNegative(*p) && text.front() != '-') text.insert(0, 1, '-');
        // Measured after the sign is added: -0.001 with 2 decimals becomes "-0.00" and needs a
        // Width of 5.
        return Fitting(std::move(text), Width);
      }
      return std::nullopt;
    default:
      break;
  }
  if (!IsTextType(FieldType)) return std::nullopt;
  const TextTarget* t = std::get_if<TextTarget>(&Target);
  if (t == nullptr || t->Length == nullptr || t->Chars == nullptr) return std::nullopt;
  // A length byte beyond the capacity (a damaged record) reads as the capacity.
  size_t n = std::min<size_t>({*t->Length, t->Capacity, MaxFieldText});
  // Width is not applied to text types, so a string longer than the field is returned, not
  // refused.
  return std::string(reinterpret_cast<const char*>(t->Chars), n);
}

std::string TrimSpaces(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  if (Text.empty()) return " ";
  return std::string(Text);
}

std::string AlignNumber(std::string_view Text, uint8_t Width) {
  std::string out;
  // The test also keeps the unsigned subtraction from wrapping when the text is longer than Width.
  if (Text.size() < Width) out.assign(Width - Text.size(), ' ');
  out.append(Text);
  return out;
}

IntegerParse ParseInteger(std::string_view Text) {
  const size_t n = Text.size();
  size_t i = 0;
  while (i < n && Text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  // A sign alone stops here: "-" gives position 2, and so does the single space TrimSpaces returns
  // for a blank field.
  if (i == n || !IsDigit(Text[i])) return {static_cast<int>(i) + 1, 0};
  int64_t magnitude = 0;
  for (; i < n && IsDigit(Text[i]); ++i) {
    magnitude = magnitude * 10 + (Text[i] - '0');
    // Tested after every digit, so a long run of digits cannot overflow the 64-bit sum;
    // "2147483648" stops at position 10.
    if (magnitude >= MagnitudeStop) return {static_cast<int>(i) + 1, 0};
  }
  // Leftover characters refuse the whole text: "12a" gives position 3.
  if (i < n) return {static_cast<int>(i) + 1, 0};
  return {0, static_cast<int32_t>(negative ? -magnitude : magnitude)};
}

NumericOutcome NumericEnd(std::string_view EditText, const FieldTarget& Target, char FieldType,
                          uint8_t Width) {
  // Error positions count from this trimmed copy, not from EditText.
  const std::string t = TrimSpaces(EditText);
  const FieldLimits& limits = Limits();
  auto stored = [&] { return NumericOutcome{NumericStatus::Stored, AlignNumber(t, Width), 0}; };
  auto error = [](int at) { return NumericOutcome{NumericStatus::ConversionError, "", at}; };
  const NumericOutcome outOfRange{NumericStatus::OutOfRange, "", 0};

  if (FieldType == 'R') {
    Float48* p = NumericTarget<Float48>(Target);
    if (p == nullptr) return error(1);
    RealParse r = ParseReal(t);
    if (r.ErrorPos != 0) return error(r.ErrorPos);
    // Signed comparisons: every negative value lies below RealMin.
    if (!Float48IsZero(r.Value) && (Float48Compare(r.Value, limits.RealMin) < 0 ||
                                    Float48Compare(r.Value, limits.RealMax) > 0))
      return outOfRange;
    *p = r.Value;
    return stored();
  }

  // Parsed before the target is checked, but a missing target is reported first, at position 1.
  IntegerParse r = ParseInteger(t);
  switch (FieldType) {
    case 'B': {
      uint8_t* p = NumericTarget<uint8_t>(Target);
      if (p == nullptr) return error(1);
      if (r.ErrorPos != 0) return error(r.ErrorPos);
      // Compared as 32-bit values before narrowing; otherwise 256 would be stored as 0.
      if (r.Value < limits.ByteMin || r.Value > limits.ByteMax) return outOfRange;
      *p = static_cast<uint8_t>(r.Value);
      return stored();
    }
    case 'I': {
      int16_t* p = NumericTarget<int16_t>(Target);
      if (p == nullptr) return error(1);
      if (r.ErrorPos != 0) return error(r.ErrorPos);
      if (r.Value < limits.IntMin || r.Value > limits.IntMax) return outOfRange;
      *p = static_cast<int16_t>(r.Value);
      return stored();
    }
    case 'O': {
      int32_t* p = NumericTarget<int32_t>(Target);
      if (p == nullptr) return error(1);
      // No range test follows, because ParseInteger already keeps the value within 32 bits.
      if (r.ErrorPos != 0) return error(r.ErrorPos);
      *p = r.Value;
      return stored();
    }
    default:
      return error(1);
  }
}

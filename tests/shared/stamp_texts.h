// The texts a version stamp may hold, each with the whole number the class
// library's conversion makes of it (none: not an integer, the fallback).
// One list for the conversion's own table and for the workstation check's
// comparison with the run's reading: a row added here reaches both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace StampTexts {

struct IntegerCase {
  const char* name;
  std::string text;
  std::optional<int32_t> value;  // none: not an integer text, the fallback comes back
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

inline const std::optional<int32_t> kInvalid;

inline std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

inline const IntegerCase kStampTexts[] = {
    // The stamp texts the update decision meets.
    {"Empty", "", kInvalid},
    {"Plain", "42", 42},
    {"PlusSign", "+42", 42},
    {"MinusSign", "-42", -42},
    {"LeadingSpaces", "  42", 42},
    {"LeadingSpacesThenMinus", "  -5", -5},
    {"TrailingSpace", "42 ", kInvalid},
    {"LeadingTab", "\t42", kInvalid},
    {"OnlySpaces", "   ", kInvalid},
    {"LeadingZeros", "007", 7},
    {"MinusLeadingZeros", "-00005", -5},
    {"Zero", "0", 0},
    {"MinusZero", "-0", 0},
    {"PlusZero", "+0", 0},
    {"PlusAlone", "+", kInvalid},
    {"MinusAlone", "-", kInvalid},
    {"PlusSpaceDigit", "+ 5", kInvalid},
    {"MinusSpaceDigit", "- 5", kInvalid},
    {"DecimalMaximum", "2147483647", 2147483647},
    {"DecimalAboveMaximum", "2147483648", kInvalid},
    {"DecimalMinimum", "-2147483648", INT32_MIN},
    {"DecimalBelowMinimum", "-2147483649", kInvalid},
    {"DecimalMaximumAndADigit", "21474836470", kInvalid},
    {"ZeroXPrefix", "0x1F", 31},
    {"ZeroUpperXMixedCase", "0X1f", 31},
    {"DollarUpper", "$1F", 31},
    {"DollarLower", "$1f", 31},
    {"LowerXPrefix", "x1F", 31},
    {"UpperXPrefix", "X1F", 31},
    {"LeadingSpacesZeroX", "  0x1F", 31},
    {"LeadingSpacesDollar", "  $1F", 31},
    {"ZeroXAlone", "0x", kInvalid},
    {"ZeroUpperXAlone", "0X", kInvalid},
    {"DollarAlone", "$", kInvalid},
    {"LowerXAlone", "x", kInvalid},
    {"UpperXAlone", "X", kInvalid},
    {"ZeroXSpaceDigits", "0x 1F", kInvalid},
    {"MinusBeforeZeroX", "-0x1F", kInvalid},
    {"MinusBeforeDollar", "-$1F", kInvalid},
    {"PlusBeforeDollar", "+$1F", kInvalid},
    {"PlusBeforeZeroX", "+0x10", kInvalid},
    {"MinusAfterDollar", "$-1", kInvalid},
    {"HexMaximum", "$7FFFFFFF", 2147483647},
    {"HexSignBit", "$80000000", INT32_MIN},
    {"HexAllBits", "$FFFFFFFF", -1},
    {"HexLeadingZerosAllBits", "0X00000000FFFFFFFF", -1},
    {"HexNineDigits", "$100000000", kInvalid},
    {"ZeroXNineDigits", "0X100000000", kInvalid},
    {"HexLetterAfterF", "$fg", kInvalid},
    {"HexLetterG", "$G", kInvalid},
    {"Exponent", "1e3", kInvalid},
    {"DecimalPoint", "1.0", kInvalid},
    {"DecimalComma", "5,0", kInvalid},
    {"LettersAfterDigits", "12abc", kInvalid},

    // Nine hexadecimal digits: only leading zeros may make the ninth.
    {"HexNineDigitsFirstZero", "$000000001", 1},
    {"HexNineDigitsFirstNonZero", "$123456789", kInvalid},
    {"HexManyLeadingZeros", "0x" + Repeat('0', 40) + "7FFFFFFF", 2147483647},
    {"HexManyLeadingZerosThenNine", "0x" + Repeat('0', 40) + "100000000", kInvalid},
    {"HexOnlyZeros", "$000000000000", 0},
    {"HexSixteenDigitsWrapToSmall", "$100000000000001F", kInvalid},
    // Both 32-bit limits in both forms.
    {"ZeroXMaximumLower", "0x7fffffff", 2147483647},
    {"ZeroXSignBit", "0x80000000", INT32_MIN},
    {"DecimalAllBits", "4294967295", kInvalid},
    {"MinusHexSignBit", "-$80000000", kInvalid},
    {"DecimalWrapsUnsigned64", "18446744073709551658", kInvalid},  // 2^64 + 42
    {"DecimalMinusWrapsUnsigned64", "-18446744073709551658", kInvalid},
    // Signs after a prefix, and prefixes that are not at the start.
    {"MinusAfterZeroX", "0x-1F", kInvalid},
    {"PlusAfterZeroX", "0x+1F", kInvalid},
    {"PlusAfterDollar", "$+1", kInvalid},
    {"MinusAfterX", "x-1", kInvalid},
    {"PlusBeforeX", "+x1", kInvalid},
    {"SecondZeroBeforeX", "00x1", kInvalid},
    {"ZeroBeforeDollar", "0$1", kInvalid},
    {"DoublePrefix", "0x0x1", kInvalid},
    {"DollarSpaceDigits", "$ 1F", kInvalid},
    {"SpaceBeforeDollarAlone", "  $", kInvalid},
    {"DoubleSign", "+-5", kInvalid},
    {"SignAfterDigits", "5-", kInvalid},
    {"CarriageReturnAfterDigits", "42\r", kInvalid},
    {"LineFeedBeforeDigits", "\n42", kInvalid},
    // Bytes above 0x7F: a non-breaking space is no space, a superscript two no
    // digit, and none of them is a hexadecimal digit.
    {"NonBreakingSpaceBefore",
     "\xA0"
     "42",
     kInvalid},
    {"NonBreakingSpaceAfter", "42\xA0", kInvalid},
    {"SuperscriptTwo", "4\xB2", kInvalid},
    {"DigitWithHighBit", "\xB5", kInvalid},       // '5' | 0x80
    {"HexLetterWithHighBit", "$\xC1", kInvalid},  // 'A' | 0x80
    {"ByteFF", "\xFF", kInvalid},
    {"AccentedLetterAfterDollar", "$1\xE9", kInvalid},
    // The longest text the profile lookup delivers: 2047 characters.
    {"LongSpacesThenNumber", Repeat(' ', 2045) + "42", 42},
    {"LongZerosThenNumber", Repeat('0', 2045) + "42", 42},
    {"LongSignedZeros", "-" + Repeat('0', 2036) + "2147483648", INT32_MIN},
    {"LongHexZeros", "$" + Repeat('0', 2038) + "FFFFFFFF", -1},
    {"LongDigits", Repeat('9', 2047), kInvalid},
    {"LongSpaces", Repeat(' ', 2047), kInvalid},
};

}  // namespace StampTexts

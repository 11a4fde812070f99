#include "platform/json/json_number.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/json/json_text.h"

namespace kl::platform::json {

namespace {

// A number in decimal: its significant digits, without zeros at either end, and where the
// decimal point stands among them (3 for "123", -1 for "0.0123", 5 for "123e2").
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    long long point = 0;
};

Decimal decimalOf(std::string_view token) {
    Decimal decimal;
    std::size_t i = 0;
    decimal.negative = token[0] == '-';
    i += decimal.negative ? 1 : 0;
    long long wholeDigits = 0;
    for (; i < token.size() && isDigit(token[i]); ++i, ++wholeDigits)
        decimal.digits += token[i];
    if (i < token.size() && token[i] == '.')
        for (++i; i < token.size() && isDigit(token[i]); ++i)
            decimal.digits += token[i];
    long long exponent = 0;
    if (i < token.size()) { // 'e' or 'E'
        ++i;
        const bool negativeExponent = token[i] == '-';
        i += token[i] == '-' || token[i] == '+' ? 1 : 0;
        // Far past any double, and far from overflowing the point.
        constexpr long long Saturated = 1'000'000'000'000LL;
        for (; i < token.size(); ++i)
            exponent = std::min(Saturated, exponent * 10 + (token[i] - '0'));
        exponent = negativeExponent ? -exponent : exponent;
    }
    const std::size_t lead = decimal.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        decimal.digits.clear();
        return decimal;
    }
    decimal.digits.erase(0, lead);
    decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
    decimal.point = wholeDigits - static_cast<long long>(lead) + exponent;
    return decimal;
}

// The most digits before the point of a number a double holds (1.8e308 has 309).
constexpr long long DoubleDigits = 309;

bool beyondDouble(std::string_view token, const Decimal& decimal) {
    if (decimal.digits.empty() || decimal.point < DoubleDigits)
        return false;
    if (decimal.point > DoubleDigits)
        return true;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc::result_out_of_range || !std::isfinite(value);
}

} // namespace

std::string_view numberToken(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (isDigit(text[end]) || std::string_view("+-.eE").find(text[end]) !=
                                                           std::string_view::npos))
        ++end;
    return text.substr(at, end - at);
}

std::string ownDigits(std::string_view token) {
    if (token.find_first_of("eE") == std::string_view::npos)
        return std::string(token);
    const Decimal decimal = decimalOf(token);
    const std::string sign = decimal.negative ? "-" : "";
    if (decimal.digits.empty())
        return joined({sign, "0"});
    // A fraction is left as written, and so is a number no double holds.
    if (decimal.point < static_cast<long long>(decimal.digits.size()) ||
        decimal.point > DoubleDigits)
        return std::string(token);
    const std::string zeros(std::size_t(decimal.point) - decimal.digits.size(), '0');
    return joined({sign, decimal.digits, zeros});
}

std::optional<double> numberValue(std::string_view token) {
    if (beyondDouble(token))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Too small for a double is as good as zero.
    return error == std::errc() ? value : 0.0;
}

bool beyondDouble(std::string_view token) {
    return beyondDouble(token, decimalOf(token));
}

std::string libraryDigits(std::string_view token) {
    const nlohmann::json number = nlohmann::json::parse(token, nullptr, false);
    return number.is_discarded() ? std::string(token) : number.dump();
}

bool libraryWritesOtherwise(std::string_view token) {
    // Most numbers are integers of a few digits, which the library writes as they stand: an
    // int64 holds every integer of 18 digits.
    constexpr std::size_t PlainDigits = 18;
    const bool negative = token.starts_with('-');
    const std::string_view digits = token.substr(negative ? 1 : 0);
    const bool integer = digits.find_first_of(".eE") == std::string_view::npos;
    if (integer && digits.size() <= PlainDigits && !(negative && digits == "0"))
        return false;
    return libraryDigits(token) != ownDigits(token);
}

} // namespace kl::platform::json

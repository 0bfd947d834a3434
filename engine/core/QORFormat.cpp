/*
 * Formats messages in one pass over the format text. Plain characters are copied, and each
 * directive with its flags, width and precision goes to snprintf with one argument. Arguments are
 * used in order, and any left after the last directive are ignored. Any mismatch gives no result
 * rather than partial text.
 */
#include "engine/core/QORFormat.h"

#include <cstdio>

namespace {

// Appends one directive's output using the C library for the number formatting itself.
bool AppendDirective(std::string& out, const std::string& spec, char conv, const TQORFormatArg& arg) {
    // Numeric output must fit in 512 bytes with its terminator; longer output makes the directive
    // fail.
    char buf[512];
    const auto& v = arg.value();
    int n = -1;
    switch (conv) {
    case 'd':
    case 'u':
    case 'x':
    case 'X': {
        long long iv;
        if (const auto* s = std::get_if<std::int64_t>(&v))
            iv = *s;
        else if (const auto* u = std::get_if<std::uint64_t>(&v))
            iv = static_cast<long long>(*u);
        else
            return false;
        // Integers go through %lld, with u written as d, so a spec of ".5" and the value 42 give
        // "%.5lld" and "00042".
        const std::string f = "%" + spec + "ll" + (conv == 'u' ? 'd' : conv);
        n = std::snprintf(buf, sizeof buf, f.c_str(), iv);
        break;
    }
    case 'f':
    case 'e':
    case 'g': {
        double dv;
        // Integer arguments are accepted for float directives and converted to double.
        if (const auto* d = std::get_if<double>(&v))
            dv = *d;
        else if (const auto* s = std::get_if<std::int64_t>(&v))
            dv = static_cast<double>(*s);
        else if (const auto* u = std::get_if<std::uint64_t>(&v))
            dv = static_cast<double>(*u);
        else
            return false;
        const std::string f = "%" + spec + conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(), dv);
        break;
    }
    case 's': {
        const auto* s = std::get_if<std::string>(&v);
        if (!s) return false;
        if (spec.empty()) {
            out += *s;
            return true;
        }
        const std::string f = "%" + spec + "s";
        // Padded strings are measured first, so output of any length fits, unlike the fixed buffer
        // for numbers.
        const int len = std::snprintf(nullptr, 0, f.c_str(), s->c_str());
        if (len < 0) return false;
        std::string tmp(static_cast<size_t>(len) + 1, '\0');
        std::snprintf(tmp.data(), tmp.size(), f.c_str(), s->c_str());
        tmp.resize(static_cast<size_t>(len));
        out += tmp;
        return true;
    }
    default:
        return false;
    }
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
}

} // namespace

std::optional<std::string> QORTryFormat(std::string_view format, const std::vector<TQORFormatArg>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // flags, width and precision: [-0+ ]*[0-9]*(.[0-9]+)?
        size_t j = i + 1;
        while (j < format.size() &&
               (format[j] == '-' || format[j] == '0' || format[j] == '+' || format[j] == ' '))
            ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                ++j;
        }
        // A directive running to the end of the format, or a spec longer than 11 characters, fails
        // the whole format.
        if (j >= format.size() || j - i > 12) return std::nullopt;
        const std::string spec(format.substr(i + 1, j - i - 1));
        if (next >= args.size()) return std::nullopt;
        // The character after the spec is the conversion; i moves onto it so the loop resumes
        // after the directive.
        if (!AppendDirective(out, spec, format[j], args[next++])) return std::nullopt;
        i = j;
    }
    return out;
}

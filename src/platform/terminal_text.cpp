#include "platform/terminal_text.h"

#include <cerrno>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace kl::platform {

namespace {

// Converts the UTF-8 `utf8` into the character set `charset`; false when the C library has no
// conversion to it.
bool converted(const QByteArray& utf8, const QByteArray& charset, QByteArray& out) {
    const iconv_t conversion = ::iconv_open((charset + "//TRANSLIT").constData(), "UTF-8");
    if (conversion == iconv_t(-1))
        return false;
    // No character set this side of UTF-8 takes more than four bytes for a letter.
    out.resize(utf8.size() * 4 + 4);
    QByteArray in = utf8;
    char* from = in.data();
    std::size_t left = std::size_t(in.size());
    char* to = out.data();
    std::size_t room = std::size_t(out.size());
    while (left > 0) {
        if (::iconv(conversion, &from, &left, &to, &room) != std::size_t(-1))
            continue;
        if (errno != EILSEQ || room == 0)
            break;
        // A letter with no likeness in the set: one "?" for all its bytes.
        *to++ = '?';
        --room;
        ++from;
        --left;
        while (left > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80) {
            ++from;
            --left;
        }
    }
    ::iconv(conversion, nullptr, nullptr, &to, &room);
    ::iconv_close(conversion);
    out.resize(qsizetype(out.size()) - qsizetype(room));
    return true;
}

// The character set the environment's locale names. Qt sets a UTF-8 character type for the
// program itself where that one is not, so the environment is read, not the program's locale.
QByteArray environmentCharset() {
    const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (environment == locale_t(nullptr))
        return {};
    QByteArray charset(::nl_langinfo_l(CODESET, environment));
    ::freelocale(environment);
    return charset;
}

} // namespace

QByteArray terminalBytes(const QString& text) {
    static const QByteArray charset = environmentCharset();
    const QByteArray utf8 = text.toUtf8();
    if (charset.isEmpty() || charset == "UTF-8" || charset == "ANSI_X3.4-1968")
        return utf8;
    QByteArray out;
    return converted(utf8, charset, out) ? out : utf8;
}

void writeToTerminal(std::FILE* stream, const QString& text) {
    const QByteArray bytes = terminalBytes(text);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace kl::platform

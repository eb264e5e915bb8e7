/*
 * Converts between single-byte code-page text and Qt's UTF-16 strings or the editor's UTF-8,
 * always one byte per character, through the Cp1252ToUnicode and UnicodeToCp1252 mappings of
 * io/code_page.h. Going to bytes can fail: ToCodePage reports it with nullopt, FitsCodePage only
 * tests for it, and Utf8ToCodePage puts '?' in place of the character.
 */
#include "shell/widgets/code_page_text.h"

#include "io/code_page.h"

namespace tessaly {

QString FromCodePage(std::string_view text) {
    // The string is sized to the byte count first, because each byte becomes exactly one QChar and
    // is written straight into place.
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* data = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) data[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
    return out;
}

// Stops at the first character that has no byte, so no partial text is returned; an empty QString
// gives an empty string, not nullopt.
std::optional<std::string> ToCodePage(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const std::optional<unsigned char> byte = UnicodeToCp1252(c.unicode());
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

// Makes the same test as ToCodePage but builds no string.
bool FitsCodePage(const QString& text) {
    for (QChar c : text)
        if (!UnicodeToCp1252(c.unicode())) return false;
    return true;
}

QByteArray CodePageToUtf8(std::string_view text) {
    const std::string utf8 = Cp1252ToUtf8(text);
    return QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8ToCodePage(std::string_view utf8) {
    // The editor only ever holds characters of the code page, so each UTF-8
    // sequence is one to three bytes long and decodes to one of them.
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = lead;
        std::size_t length = 1;
        // The three-byte test comes first because any lead of 0xE0 or more also passes the 0xC0
        // test. When the text ends before the sequence does, the lead byte is taken alone. For
        // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if (lead >= 0xE0 && i + 2 < utf8.size()) {
            c = ((lead & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if (lead >= 0xC0 && i + 1 < utf8.size()) {
            c = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        const std::optional<unsigned char> byte = UnicodeToCp1252(c);
        // A character with no byte in the code page becomes '?', so the result always has one byte
        // per decoded character.
        out.push_back(static_cast<char>(byte ? *byte : '?'));
        i += length;
    }
    return out;
}

}  // namespace tessaly

/*
 * Turns a multipart/form-data body held whole in memory into a list of parts, or into one error
 * and no parts. readMultipart takes the boundary from the Content-Type header, then walks the body
 * from delimiter to delimiter, giving each part's head to readHead and copying out the bytes up to
 * the next delimiter. The header's value and a part's disposition go through the same parameter
 * parser. Nothing is kept between calls, and the first thing that breaks a rule ends the read.
 */
#include "MultipartForm.h"

#include <QStringDecoder>

namespace sonavell::web {
namespace {

using Error = MultipartRead::Error;

// RFC 2046's boundary: 1 to 70 of its characters, not ending in a blank.
bool isBoundary(const QByteArray& value)
{
    // The blank in this list is allowed inside a boundary; the check on the last character below
    // refuses it at the end.
    static const QByteArray allowed = "'()+_,-./:=? ";
    if (value.isEmpty() || value.size() > 70 || value.endsWith(' '))
        return false;
    for (char c : value) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && !allowed.contains(c))
            return false;
    }
    return true;
}

// The parameters after a header's first word: name=value or name="quoted value".
std::optional<QList<QPair<QByteArray, QByteArray>>> parametersOf(const QByteArray& text, qsizetype from)
{
    QList<QPair<QByteArray, QByteArray>> parameters;
    qsizetype at = from;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    while (at < text.size()) {
        skipBlanks();
        if (at >= text.size())
            break;
        if (text[at] != ';')
            return std::nullopt;
        ++at;
        skipBlanks();
        // One test covers two cases: no '=' gives -1, and an empty name gives eq == at. A trailing
        // ';' with nothing behind it is refused here too.
        const qsizetype eq = text.indexOf('=', at);
        if (eq <= at)
            return std::nullopt;
        const QByteArray name = text.mid(at, eq - at).trimmed().toLower();
        at = eq + 1;
        QByteArray value;
        if (at < text.size() && text[at] == '"') {
            ++at;
            bool closed = false;
            while (at < text.size()) {
                const char c = text[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next byte literal, so "a\"b" is read as a"b and the inner
                // quote does not close the value.
                if (c == '\\' && at < text.size())
                    value += text[at++];
                else
                    value += c;
            }
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype end = text.indexOf(';', at);
            value = text.mid(at, end < 0 ? -1 : end - at).trimmed();
            at = end < 0 ? text.size() : end;
        }
        if (name.isEmpty())
            return std::nullopt;
        parameters.append({name, value});
    }
    return parameters;
}

std::optional<QString> utf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call. The decoding happens when the result becomes a QString, so hasError() must
    // be asked after that line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> boundaryOf(const QByteArray& contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    if (semicolon < 0 || contentType.left(semicolon).trimmed().toLower() != "multipart/form-data")
        return std::nullopt;
    const auto parameters = parametersOf(contentType, semicolon);
    if (!parameters)
        return std::nullopt;
    std::optional<QByteArray> boundary;
    for (const auto& [name, value] : *parameters) {
        if (name != "boundary")
            continue;
        // A second boundary parameter is refused rather than one of the two being picked. The
        // value keeps its case, because the delimiters in the body are compared byte for byte.
        if (boundary || !isBoundary(value))
            return std::nullopt;
        boundary = value;
    }
    return boundary;
}

// One part's head: its form-data name, file name and content type.
Error readHead(const QByteArray& head, MultipartPart& part)
{
    bool disposed = false;
    // The head comes without its closing blank line, so an empty line here is an error, as it has
    // no colon. A '\r' left after the line's end is cut off is refused too.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0 || text.left(colon).contains(' ') || text.contains('\r'))
            return Error::badHeader;
        const QByteArray name = text.left(colon).toLower();
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (name == "content-type") {
            part.contentType = value;
        } else if (name == "content-disposition") {
            if (disposed)
                return Error::badHeader;
            const qsizetype semicolon = value.indexOf(';');
            if (semicolon < 0 || value.left(semicolon).trimmed().toLower() != "form-data")
                return Error::badHeader;
            const auto parameters = parametersOf(value, semicolon);
            if (!parameters)
                return Error::badHeader;
            bool named = false;
            for (const auto& [key, word] : *parameters) {
                const std::optional<QString> decoded = utf8(word);
                // A repeated name or filename is refused, so that a later value can't replace an
                // earlier one. Every parameter's value must be UTF-8, even one that is not used.
                if (!decoded || (key == "name" && named) || (key == "filename" && part.isFile))
                    return Error::badHeader;
                if (key == "name") {
                    part.name = *decoded;
                    named = true;
                } else if (key == "filename") {
                    part.fileName = *decoded;
                    // The presence of filename makes the part a file, even when its value is
                    // empty. That also decides which size bound readMultipart applies.
                    part.isFile = true;
                }
            }
            if (!named || part.name.isEmpty())
                return Error::badHeader;
            disposed = true;
        }
    }
    return disposed ? Error::none : Error::badHeader;
}

} // namespace

const MultipartPart* MultipartRead::part(const QString& name) const
{
    // The pointer leads into `parts`, so it holds only while this object lives and the list is
    // unchanged.
    for (const MultipartPart& each : parts) {
        if (each.name == name)
            return &each;
    }
    return nullptr;
}

MultipartRead readMultipart(const QByteArray& contentType, const QByteArray& body, const MultipartLimits& limits)
{
    MultipartRead result;
    const auto fail = [&result](Error error) {
        result.error = error;
        result.parts.clear();
        return result;
    };
    const std::optional<QByteArray> boundary = boundaryOf(contentType);
    if (!boundary)
        return fail(Error::notMultipart);
    const QByteArray delimiter = "--" + *boundary;
    if (!body.startsWith(delimiter))
        return fail(Error::malformed);
    qsizetype at = delimiter.size();
    // At the top of each round `at` stands just behind a delimiter. The two bytes there decide:
    // "--" ends the form, a line break starts another part, and anything else, the body's end
    // included, is malformed.
    for (;;) {
        if (body.mid(at, 2) == "--")
            return result; // what follows the last delimiter is ignored, as RFC 2046 says
        if (body.mid(at, 2) != "\r\n")
            return fail(Error::malformed);
        at += 2;
        // Checked before the next head is read: with maxParts 4, a fourth part is taken and the
        // start of a fifth fails.
        if (result.parts.size() == limits.maxParts)
            return fail(Error::tooManyParts);
        // Only as far as a head may reach is searched for its end.
        const qsizetype headEnd = body.left(at + limits.maxHeadBytes + 4).indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return fail(body.size() - at > limits.maxHeadBytes ? Error::tooLarge : Error::malformed);
        MultipartPart part;
        if (const Error error = readHead(body.mid(at, headEnd - at), part); error != Error::none)
            return fail(error);
        if (result.part(part.name))
            return fail(Error::repeatedName);
        // Searching from behind the blank line lets an empty value through: its "\r\n" and
        // delimiter follow at once, and next == start.
        const qsizetype start = headEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            return fail(Error::malformed);
        if (next - start > (part.isFile ? limits.maxFileBytes : limits.maxFieldBytes))
            return fail(Error::tooLarge);
        part.body = body.mid(start, next - start);
        result.parts.append(std::move(part));
        // Steps over the line break and the delimiter: with boundary "ab" the delimiter is 4
        // bytes, so next = 100 gives at = 106.
        at = next + 2 + delimiter.size();
    }
}

} // namespace sonavell::web

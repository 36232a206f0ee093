// The file upload's form reader against what a browser sends and what a hand-made body may hold.

#include "MultipartForm.h"

#include <gtest/gtest.h>

namespace sonavell::web {
namespace {

using Error = MultipartRead::Error;

// Builds multipart bodies from small helpers and hands them to readMultipart together with a
// content type. One test reads well-formed forms and looks parts up by name; the other goes
// through a table of broken or oversized input and expects a particular error for each entry. The
// helpers share one boundary, so a body must be closed by the test itself with the delimiter and
// two more hyphens.
const QByteArray kType = "multipart/form-data; boundary=----WebKitFormBoundaryAbc123";
// A delimiter line is two hyphens and then the boundary, so this has six leading hyphens where the
// boundary in kType has four.
const QByteArray kDash = "------WebKitFormBoundaryAbc123";

// An empty line separates head and body. The line break after the body belongs to the delimiter
// that follows, not to the content, so parts can be joined directly but need a closing delimiter
// after the last.
QByteArray part(const QByteArray& head, const QByteArray& body)
{
    return kDash + "\r\n" + head + "\r\n\r\n" + body + "\r\n";
}

QByteArray field(const QByteArray& name, const QByteArray& value)
{
    return part("Content-Disposition: form-data; name=\"" + name + "\"", value);
}

// The filename parameter is what makes a part a file; this one is sent as raw UTF-8, as the
// expected name below shows.
QByteArray file(const QByteArray& name, const QByteArray& bytes)
{
    return part("Content-Disposition: form-data; name=\"" + name + "\"; filename=\"日历.ics\"\r\nContent-Type: text/calendar",
                bytes);
}

TEST(MultipartFormTest, readsABrowsersFormWithAFile)
{
    // Holds an empty line, a line starting with two hyphens and a final line break of its own.
    // Only the line break added by part() may be cut off, so the body must come back byte for
    // byte.
    const QByteArray calendar = "BEGIN:VCALENDAR\r\n\r\n--not the boundary\r\nEND:VCALENDAR\r\n";
    const MultipartRead read = readMultipart(kType, field("csrf", "abc") + file("file", calendar) + kDash + "--\r\n");
    ASSERT_EQ(read.error, Error::none);
    ASSERT_EQ(read.parts.size(), 2);
    EXPECT_EQ(read.part("csrf")->body, "abc");
    EXPECT_FALSE(read.part("csrf")->isFile);
    const MultipartPart* uploaded = read.part("file");
    ASSERT_NE(uploaded, nullptr);
    EXPECT_TRUE(uploaded->isFile);
    EXPECT_EQ(uploaded->fileName, QStringLiteral("日历.ics"));
    EXPECT_EQ(uploaded->contentType, "text/calendar");
    EXPECT_EQ(uploaded->body, calendar) << "bytes that look like a boundary but are not stay the file's";
    // A quoted boundary, and no file chosen (a browser sends an empty file name and no bytes).
    const MultipartRead quoted = readMultipart("Multipart/Form-Data; charset=utf-8; boundary=\"----WebKitFormBoundaryAbc123\"",
                                               part("Content-Disposition: form-data; name=\"file\"; filename=\"\"", "")
                                                   + kDash + "--");
    // The type matches in any letter case, a parameter ahead of the boundary is passed over, and
    // the closing delimiter needs no line break after it.
    ASSERT_EQ(quoted.error, Error::none);
    // The part counts as a file although its name is empty, so a caller can tell "no file chosen"
    // from a plain text field.
    EXPECT_TRUE(quoted.part("file")->isFile);
    EXPECT_TRUE(quoted.part("file")->body.isEmpty());
}

TEST(MultipartFormTest, refusesHostileBodies)
{
    const QByteArray end = kDash + "--\r\n";
    // Small bounds let short bodies cross them: 101 bytes against 100 for a file, 11 against 10
    // for a field. The number of parts is not set here; five fields with different names exceed
    // it.
    MultipartLimits small;
    small.maxFileBytes = 100;
    small.maxFieldBytes = 10;
    small.maxHeadBytes = 200;
    struct Case {
        const char* what;
        QByteArray type;
        QByteArray body;
        Error error;
    };
    // The part cases otherwise end in a proper closing delimiter, so the named fault decides the
    // error and not a cut body. The boundary of 71 characters is one more than the standard's 70.
    const Case cases[] = {
        {"no boundary", "multipart/form-data", field("a", "b") + end, Error::notMultipart},
        {"an empty boundary", "multipart/form-data; boundary=", field("a", "b") + end, Error::notMultipart},
        {"two boundaries", kType + "; boundary=x", field("a", "b") + end, Error::notMultipart},
        {"a boundary too long", "multipart/form-data; boundary=" + QByteArray(71, 'b'), "", Error::notMultipart},
        {"another type", "application/x-www-form-urlencoded", "a=b", Error::notMultipart},
        {"a body of another boundary", kType, "--other\r\n", Error::malformed},
        {"no closing boundary", kType, field("a", "b"), Error::malformed},
        {"a part cut in its head", kType, kDash + "\r\nContent-Disposition: form-data; name=\"a\"", Error::malformed},
        {"a head line without a name", kType, part("Content-Disposition: form-data; name=\"a\"\r\nno colon", "b") + end,
         Error::badHeader},
        {"no disposition", kType, part("Content-Type: text/plain", "b") + end, Error::badHeader},
        {"a disposition of another kind", kType, part("Content-Disposition: attachment; name=\"a\"", "b") + end,
         Error::badHeader},
        {"a name left open", kType, part("Content-Disposition: form-data; name=\"a", "b") + end, Error::badHeader},
        {"a name that is not UTF-8", kType, part("Content-Disposition: form-data; name=\"\xff\"", "b") + end,
         Error::badHeader},
        {"two names", kType, part("Content-Disposition: form-data; name=\"a\"; name=\"b\"", "b") + end, Error::badHeader},
        {"several files in one field", kType, file("file", "1") + file("file", "2") + end, Error::repeatedName},
        {"a token given twice", kType, field("csrf", "1") + field("csrf", "2") + end, Error::repeatedName},
        {"too many parts", kType, field("a", "") + field("b", "") + field("c", "") + field("d", "") + field("e", "") + end,
         Error::tooManyParts},
        {"a file beyond its bound", kType, file("file", QByteArray(101, 'x')) + end, Error::tooLarge},
        {"a field beyond its bound", kType, field("csrf", QByteArray(11, 'x')) + end, Error::tooLarge},
        {"a head beyond its bound", kType, part("Content-Disposition: form-data; name=\"a\"\r\nX: " + QByteArray(300, 'x'), "")
                                               + end,
         Error::tooLarge},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to a failure message, since all entries share the same checks.
        SCOPED_TRACE(c.what);
        const MultipartRead read = readMultipart(c.type, c.body, small);
        EXPECT_EQ(read.error, c.error);
        // An error hands over no parts at all, not even complete ones read before it, such as the
        // first "csrf" of a repeated pair.
        EXPECT_TRUE(read.parts.isEmpty());
    }
    // Within the bounds, the same kind of body reads.
    EXPECT_EQ(readMultipart(kType, file("file", QByteArray(100, 'x')) + end, small).error, Error::none);
}

} // namespace
} // namespace sonavell::web
